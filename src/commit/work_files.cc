#include "commit/work_files.h"

#include <charconv>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>

#include "base/ascii_case.h"
#include "commit/checksum.h"
#include "files/confined_file_system.h"

namespace vortanelle {

const char kJournalName[] = "vortanelle.journal";
const char kJournalDraftName[] = "vortanelle.journal.new";
const char kStaleJournalName[] = "vortanelle.journal.stale";
const char kPendingName[] = "vortanelle.pending";
const char kPendingDraftName[] = "vortanelle.pending.new";
const char kStalePendingName[] = "vortanelle.pending.stale";
const char kChangesDraftName[] = "vortanelle-changes.new";
const char kManifestDraftName[] = "vortanelle-manifest.new";
const char kChangesName[] = "changes.txt";
const char kManifestName[] = "manifest.txt";
const char* const kKeptFileNames[4] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"};

namespace {

constexpr char kBackupPrefix[] = "vortanelle-backup-";
constexpr char kUndoCopyPrefix[] = "vortanelle-undo-";
constexpr char kManifestHeading[] = "VORTANELLE BACKUP 1";
constexpr size_t kDigestBlock = 1 << 20;

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// from_chars tells a number too large for 64 bits, which stoull throws
// for: a sealed file is only checksummed, so anyone may write one.
bool ParseDecimal(std::string_view word, uint64_t* value) {
  if (!AllDigits(word)) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return error == std::errc() && end == word.data() + word.size();
}

std::string UsualNameOf(std::string_view name) {
  const std::string upper = UpperCased(name);
  for (const char* usual : kKeptFileNames) {
    if (upper == usual) return usual;
  }
  return {};
}

std::string NewFileNameFor(const std::string& name) {
  std::string stem = name.substr(0, name.rfind('.'));
  bool lower = !name.empty() && name.back() >= 'a' && name.back() <= 'z';
  return stem + (lower ? ".tmp" : ".TMP");
}

std::string UndoCopyNameFor(const std::string& name) { return kUndoCopyPrefix + name; }

bool IsWorkFileName(std::string_view name) {
  if (name == kChangesDraftName || name == kManifestDraftName) return true;
  const std::string upper = UpperCased(name);
  for (const char* usual : kKeptFileNames) {
    if (upper == UpperCased(NewFileNameFor(usual)) || upper == UpperCased(UndoCopyNameFor(usual))) {
      return true;
    }
  }
  return false;
}

std::string BackupFolderName(const std::tm& when) {
  char name[64];
  std::strftime(name, sizeof name, "vortanelle-backup-%Y%m%d-%H%M%S", &when);
  return name;
}

bool ParseBackupFolderName(std::string_view name, std::string* stamp, int* n) {
  const std::string_view prefix = kBackupPrefix;
  if (name.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = name.substr(prefix.size());
  if (rest.size() < 15 || rest[8] != '-' || !AllDigits(rest.substr(0, 8)) ||
      !AllDigits(rest.substr(9, 6))) {
    return false;
  }
  *stamp = std::string(rest.substr(0, 15));
  *n = 1;
  if (rest.size() == 15) return true;
  std::string_view count = rest.substr(16);
  if (rest[15] != '-' || !AllDigits(count) || count.size() > 6) return false;
  *n = std::stoi(std::string(count));
  return true;
}

std::string ReadableStamp(const std::string& stamp) {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::string ReadableFolderTime(std::string_view name) {
  std::string stamp;
  int n = 0;
  return ParseBackupFolderName(name, &stamp, &n) ? ReadableStamp(stamp) : std::string(name);
}

Status ChooseBackupFolder(FileSystem& fs, const std::string& directory, const std::tm& when,
                          std::string* folder) {
  const std::string base = BackupFolderName(when);
  for (int n = 1;; ++n) {
    *folder = n == 1 ? base : base + "-" + std::to_string(n);
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(directory + *folder, &kind));
    if (kind == EntryKind::kMissing) return Status::Ok();
  }
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) <= ' ') return false;
  }
  return true;
}

std::string SealLines(std::string_view heading, const std::vector<std::string>& lines) {
  std::string body = std::string(heading) + "\n";
  for (const std::string& line : lines) body += line + "\n";
  return body + "end " + std::to_string(Checksum(body)) + "\n";
}

bool UnsealLines(std::string_view text, std::string_view heading, std::vector<std::string>* lines) {
  size_t end_at = text.rfind("end ");
  if (end_at == std::string_view::npos) return false;
  std::string_view body = text.substr(0, end_at);
  if (text.substr(end_at) != "end " + std::to_string(Checksum(body)) + "\n") return false;
  std::istringstream in{std::string(body)};
  std::string line;
  if (!std::getline(in, line) || line != heading) return false;
  lines->clear();
  while (std::getline(in, line)) lines->push_back(line);
  return true;
}

uint32_t PermissionsEveryFileHas(const std::vector<FileIdentity>& files) {
  uint32_t every = 07777;
  for (const FileIdentity& file : files) every &= file.permissions;
  return every;
}

Status PermissionsOfDatabase(FileSystem& fs, const std::string& directory, uint32_t* permissions) {
  std::vector<FileIdentity> files;
  for (size_t i = 0; i < kDatabaseFileCount; ++i) {
    std::string found;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, kKeptFileNames[i], &found));
    if (found.empty()) continue;
    files.emplace_back();
    VORTANELLE_RETURN_IF_ERROR(fs.Identify(directory + found, &files.back()));
  }
  *permissions = PermissionsEveryFileHas(files);
  return Status::Ok();
}

Status CreatePrivateFile(FileSystem& fs, const std::string& path, const WorkFileRights& rights,
                         const std::string& text, std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(
      fs.CreateExclusiveWithin(path, rights.likePath, rights.permissions, file));
  return (*file)->WriteAt(0, text.data(), text.size());
}

Status WritePrivateFile(FileSystem& fs, const std::string& path, const WorkFileRights& rights,
                        const std::string& text) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(CreatePrivateFile(fs, path, rights, text, &file));
  VORTANELLE_RETURN_IF_ERROR(file->Sync());
  return file->Close();
}

Status UntrustedEntry(const std::string& directory, const std::string& name,
                      const std::string& why) {
  return Status::Error(kJournal, directory + name,
                       why +
                           "; VORTANELLE touched nothing. Look at it, and remove it "
                           "by hand if no run of VORTANELLE is at work on this directory");
}

Status ReadOwnFile(FileSystem& fs, const std::string& directory, const std::string& name,
                   std::string* text, uint64_t most) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(directory + name, &kind));
  switch (kind) {
    case EntryKind::kFile:
      return ReadFileStart(fs, directory + name, most, text);
    case EntryKind::kMissing:
      return Status::Error(ENOENT, directory + name);
    case EntryKind::kLink:
      return UntrustedEntry(directory, name, "it is a symbolic link");
    case EntryKind::kDirectory:
      return UntrustedEntry(directory, name, "it is a directory");
    case EntryKind::kOther:
      break;
  }
  return UntrustedEntry(directory, name, "it is not a regular file");
}

Status DigestFile(FileSystem& fs, const std::string& path, FileDigest* digest) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(fs.Open(path, OpenMode::kRead, &file));
  VORTANELLE_RETURN_IF_ERROR(DigestOpenFile(*file, path, digest));
  return file->Close();
}

Status DigestOpenFile(File& file, const std::string& name, FileDigest* digest) {
  VORTANELLE_RETURN_IF_ERROR(file.Size(&digest->size));
  ChecksumStream sum;
  std::string block;
  for (uint64_t at = 0; at < digest->size; at += block.size()) {
    block.resize(static_cast<size_t>(std::min<uint64_t>(kDigestBlock, digest->size - at)));
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(file.ReadAt(at, block.data(), block.size(), &got));
    if (got < block.size()) return Status::Error(kShortRead, name);
    sum.Add(block);
  }
  digest->checksum = sum.Value();
  return Status::Ok();
}

std::string FormatManifest(const std::vector<ManifestEntry>& entries) {
  std::vector<std::string> lines;
  for (const ManifestEntry& e : entries) {
    lines.push_back(e.name + " " + std::to_string(e.digest.size) + " " +
                    std::to_string(e.digest.checksum));
  }
  return SealLines(kManifestHeading, lines);
}

Status DigestFiles(FileSystem& fs, const std::string& directory,
                   const std::vector<std::string>& names, std::vector<ManifestEntry>* entries) {
  for (const std::string& name : names) {
    entries->push_back({name, {}});
    VORTANELLE_RETURN_IF_ERROR(DigestFile(fs, directory + name, &entries->back().digest));
  }
  return Status::Ok();
}

Status WriteManifestDraft(FileSystem& fs, const std::string& directory,
                          const std::vector<ManifestEntry>& entries, const WorkFileRights& rights) {
  return WritePrivateFile(fs, directory + kManifestDraftName, rights, FormatManifest(entries));
}

// Only files a run keeps, each once, and nothing else.
bool ParseManifest(std::string_view text, std::vector<ManifestEntry>* entries) {
  std::vector<std::string> lines;
  if (!UnsealLines(text, kManifestHeading, &lines)) return false;
  entries->clear();
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string name, size, checksum, extra;
    words >> name >> size >> checksum >> extra;
    ManifestEntry entry;
    entry.name = name;
    if (UsualNameOf(name).empty() || !extra.empty() || !ParseDecimal(size, &entry.digest.size) ||
        !ParseDecimal(checksum, &entry.digest.checksum)) {
      return false;
    }
    for (const ManifestEntry& seen : *entries) {
      if (UsualNameOf(seen.name) == UsualNameOf(name)) return false;
    }
    entries->push_back(entry);
  }
  return true;
}

std::string FirstUnnamedDatabaseFile(const std::vector<ManifestEntry>& entries) {
  for (size_t i = 0; i < kDatabaseFileCount; ++i) {
    const char* usual = kKeptFileNames[i];
    const bool named = std::any_of(entries.begin(), entries.end(), [&](const ManifestEntry& e) {
      return UsualNameOf(e.name) == usual;
    });
    if (!named) return usual;
  }
  return {};
}

WorkFileGuard::~WorkFileGuard() {
  if (decided_ || !pending_) return;
  static_cast<void>(InConfinement(fs_, directory_, [this](FileSystem& held) {
    for (const std::string& name : names_) static_cast<void>(held.Remove(directory_ + name));
    static_cast<void>(held.Remove(directory_ + kPendingName));
    return held.SyncDirectory(directory_);
  }));
}

void WorkFileGuard::Note(const std::string& name) { names_.push_back(name); }

void WorkFileGuard::Forget(const std::string& name) { std::erase(names_, name); }

}  // namespace vortanelle
