// baseline-rebuild: the benchmark's baseline, a measuring tool and not part
// of the product. It does the plain rebuild (no place edits, no dialogue)
// the direct way the file layouts invite: every record access is a seek
// and one small read or write on an unbuffered file descriptor, and the new
// name tree is walked on disk one node read per step, nothing cached. The
// benchmark times the program against it; a test checks that both leave
// the same bytes.
//
// It keeps its own copy of the record and node layouts and of the name
// rules, and includes nothing of the program, on purpose: a yardstick
// built from the program's tables would share their faults, and the test
// comparing the two outputs could no longer catch them.
//
// Usage: baseline-rebuild DIRECTORY
//
// DIRECTORY holds INDIV2.DAT, MARR2.DAT and NAME2.DAT (upper-case names,
// as paf-gen writes them). INDIV2.DAT and MARR2.DAT are rewritten in place
// and NAME2.DAT replaced, with no way back: run it on a copy. On SIGTERM or
// SIGINT it stops after the record in hand and reports on standard error
// the record it reached, leaving the files half done.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <span>
#include <string>

namespace {

constexpr int kNodeSize = 21;
constexpr int kTextOffset = 2;
constexpr int kLeftOffset = 0;
constexpr int kRightOffset = 19;
constexpr int kTextLength = 17;
constexpr int kStoredLength = 16;
constexpr int32_t kMaxRecord = 65535;
constexpr int kIndividualSize = 92;
constexpr int kMarriageSize = 28;

// The low byte offset of each name slot, in slot order.
constexpr int kIndividualSlots[] = {0,  2,  4,  6,  8,  15, 17, 19, 21, 27, 29, 31,
                                    33, 39, 41, 43, 45, 51, 53, 55, 57, 62, 67, 72};
constexpr int kMarriageSlots[] = {10, 12, 14, 16, 21};

struct RecordKind {
  const char* label;  // "RIN" or "MRIN"
  int size;
  int flagOffset;
  std::span<const int> slots;
};
constexpr RecordKind kIndividual = {"RIN", kIndividualSize, 10, kIndividualSlots};
constexpr RecordKind kMarriage = {"MRIN", kMarriageSize, 27, kMarriageSlots};

using Text = std::array<uint8_t, kTextLength>;
using Node = std::array<uint8_t, kNodeSize>;

volatile std::sig_atomic_t stop_signal = 0;

void RequestStop(int signal) { stop_signal = signal; }

// Ends the run at once, as every failed file operation does; `reason`
// defaults to the system's error, or a short transfer when there is none.
[[noreturn]] void Fail(const std::string& what, const std::string& file,
                       const char* reason = nullptr) {
  if (reason == nullptr) reason = errno != 0 ? std::strerror(errno) : "short read or write";
  std::cerr << "baseline-rebuild: " << what << " " << file << ": " << reason << "\n";
  std::exit(1);
}

int OpenFile(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) Fail("cannot open", path);
  return fd;
}

void CloseFile(int fd, const std::string& path) {
  if (close(fd) != 0) Fail("cannot close", path);
}

// A record file: one descriptor, records of one size, by record number.
struct RecordFile {
  std::string path;
  int fd;
  int size;

  void Seek(int32_t record) const {
    errno = 0;
    if (lseek(fd, static_cast<off_t>(record) * size, SEEK_SET) < 0) Fail("cannot seek in", path);
  }
  void Read(int32_t record, uint8_t* bytes) const {
    Seek(record);
    errno = 0;
    if (read(fd, bytes, size) != size) Fail("cannot read", path);
  }
  void Write(int32_t record, const uint8_t* bytes) const {
    Seek(record);
    errno = 0;
    if (write(fd, bytes, size) != size) Fail("cannot write", path);
  }
  int32_t Count() const {
    struct stat st;
    if (fstat(fd, &st) != 0) Fail("cannot stat", path);
    return static_cast<int32_t>(st.st_size / size);
  }
  // Whether the position the last access left stands at or past the end.
  bool AtEnd() const {
    struct stat st;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || fstat(fd, &st) != 0) Fail("cannot test the end of", path);
    return at >= st.st_size;
  }
};

struct Run {
  RecordFile oldNames, individuals, marriages, newNames;
  int32_t nextFree = 2;
};

int Word(const uint8_t* at) { return at[0] + 256 * at[1]; }

void PutWord(uint8_t* at, int32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The 17 text positions of an old name record, trailing blanks turned into
// NUL; control characters are passed over, the first character above a
// blank ends the scan.
Text ReadName(const Run& run, int32_t record) {
  Node node;
  run.oldNames.Read(record, node.data());
  Text text;
  std::memcpy(text.data(), node.data() + kTextOffset, kTextLength);
  for (int i = kTextLength - 1; i >= 0; --i) {
    if (text[i] == ' ') text[i] = 0;
    if (text[i] > 0x20) break;
  }
  return text;
}

// The form a node holds a text in: the characters before the first NUL, at
// most 16, padded with NUL.
Text StoredForm(const Text& text) {
  Text stored{};
  for (int i = 0; i < kStoredLength && text[i] != 0; ++i) stored[i] = text[i];
  return stored;
}

Text UpperCased(const uint8_t* text) {
  Text upper;
  for (int i = 0; i < kTextLength; ++i) {
    uint8_t c = text[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  }
  return upper;
}

// Writes the parent, already carrying its new link, then the new node.
void LinkNewNode(const Run& run, const Text& stored, int32_t parent, const Node& parentNode,
                 int32_t record) {
  run.newNames.Write(parent, parentNode.data());
  Node fresh{};
  std::memcpy(fresh.data() + kTextOffset, stored.data(), kStoredLength);
  run.newNames.Write(record, fresh.data());
}

// Walks the new tree from the root, one node read per step, and gives the
// record of the node equal to the text (upper-cased), adding it as a leaf
// when there is none.
int32_t InsertName(Run& run, const Text& text) {
  const Text stored = StoredForm(text);
  const Text key = UpperCased(stored.data());
  int32_t current = 1;
  for (;;) {
    Node node;
    run.newNames.Read(current, node.data());
    const Text nodeKey = UpperCased(node.data() + kTextOffset);
    int order = std::memcmp(key.data(), nodeKey.data(), kTextLength);
    if (order == 0) return current;
    uint8_t* link = node.data() + (order < 0 ? kLeftOffset : kRightOffset);
    if (Word(link) != 0) {
      current = Word(link);
      continue;
    }
    if (run.nextFree > kMaxRecord)
      Fail("cannot add a name to", run.newNames.path, "65535 records full");
    int32_t added = run.nextFree++;
    PutWord(link, added);
    LinkNewNode(run, stored, current, node, added);
    return added;
  }
}

void PresetNewNames(Run& run) {
  Node header;
  header.fill(' ');
  header[1] = 0x02;
  header[11] = '0';
  Node root{};
  std::memcpy(root.data() + kTextOffset, "NAME", 4);
  run.newNames.Write(0, header.data());
  run.newNames.Write(1, root.data());
  run.nextFree = 2;
}

// Says how far a stopped run got: the record it would have done next.
[[noreturn]] void ReportStop(const RecordKind& kind, int32_t next, int32_t count) {
  std::cerr << "baseline-rebuild: stopped by signal " << stop_signal << " before " << kind.label
            << " " << next << " of " << count - 1 << "\n";
  std::exit(128 + stop_signal);
}

// Every record from 1 until the position stands at the end; deleted ones
// are read and left alone, the others rewritten in place.
void RunPass(Run& run, const RecordFile& file, const RecordKind& kind) {
  std::array<uint8_t, kIndividualSize> bytes;  // the larger record kind
  uint8_t* record = bytes.data();
  for (int32_t number = 1; !file.AtEnd(); ++number) {
    if (stop_signal != 0) ReportStop(kind, number, file.Count());
    file.Read(number, record);
    if (record[kind.flagOffset] == 'D') continue;
    for (int low : kind.slots) {
      int32_t old = Word(record + low);
      if (old == 0) continue;
      PutWord(record + low, InsertName(run, ReadName(run, old)));
    }
    file.Write(number, record);
  }
}

// Reopens the new name file and writes record 0 for `count` records.
void WriteTreeHeader(Run& run, int32_t count) {
  CloseFile(run.newNames.fd, run.newNames.path);
  run.newNames.fd = OpenFile(run.newNames.path, O_RDWR);
  Node header;
  header.fill(' ');
  std::string digits = std::to_string(count - 1);
  std::memcpy(header.data() + 1, digits.data(), digits.size());
  header[11] = '0';
  run.newNames.Write(0, header.data());
}

void SwapNameFiles(const Run& run, const std::string& dir) {
  for (const RecordFile* f : {&run.oldNames, &run.individuals, &run.marriages, &run.newNames}) {
    CloseFile(f->fd, f->path);
  }
  if (unlink(run.oldNames.path.c_str()) != 0 ||
      rename(run.newNames.path.c_str(), run.oldNames.path.c_str()) != 0) {
    Fail("cannot put in place", run.newNames.path);
  }
  const std::string alpha = dir + "ALPHA.DAT";
  int fd = open(alpha.c_str(), O_RDONLY);
  if (fd >= 0) {
    close(fd);
    if (unlink(alpha.c_str()) != 0) Fail("cannot erase", alpha);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: baseline-rebuild DIRECTORY\n";
    return 2;
  }
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  const std::string dir = std::string(argv[1]) + "/";
  auto open_records = [&](const char* name, int size, int flags) {
    std::string path = dir + name;
    return RecordFile{path, OpenFile(path, flags), size};
  };
  Run run;
  run.oldNames = open_records("NAME2.DAT", kNodeSize, O_RDWR);
  run.individuals = open_records("INDIV2.DAT", kIndividual.size, O_RDWR);
  run.marriages = open_records("MARR2.DAT", kMarriage.size, O_RDWR);
  run.newNames = open_records("NAME2.TMP", kNodeSize, O_RDWR | O_CREAT | O_TRUNC);
  PresetNewNames(run);
  RunPass(run, run.individuals, kIndividual);
  if (run.marriages.Count() >= 2) RunPass(run, run.marriages, kMarriage);
  WriteTreeHeader(run, run.newNames.Count());
  SwapNameFiles(run, dir);
  return 0;
}
