// rebuild-fuzzer: the whole rebuild of one database image, in memory,
// with the menu choices and level answers the input gives, checked for
// what a run must never do.
//
// An input is byte 0 the choices, byte 1 the level answers, bytes 2-5 the
// lengths of NAME2.DAT and INDIV2.DAT (two bytes each, little-endian),
// then NAME2.DAT, INDIV2.DAT and, all that remains, MARR2.DAT; the bits
// are in fuzz_input.h.
//
// One run per input keeps the fuzzer fast: a run's fixed cost (the tables
// of the name tree) is far above that of the rebuild of a small database.
// With VORTANELLE_FUZZ_EVERY_CHOICE=1 in the environment every input runs
// 27 times instead, once for each combination of the county, state and
// USA choices (none or either digit), whatever its own choices are; the
// regression run over the seed corpus works that way.
//
// After every run, on success:
//   - the commit finished: the directory holds exactly the new NAME2.DAT,
//     INDIV2.DAT and MARR2.DAT, by the names the old ones had, and the
//     backup folder, which holds the old files (ALPHA.DAT included) byte
//     for byte and changes.txt;
//   - the report's counts are the record counts of the old and new
//     NAME2.DAT, and the new one is whole records;
//   - the new NAME2.DAT passes CheckNameFile and every record of the new
//     INDIV2.DAT and MARR2.DAT passes CheckRecordSlots;
//   - the record files keep their size, and every byte outside the name
//     slots of live records, record 0 and a marriage file too short for
//     its pass included, is as it was;
//   - a slot that no edit touches (every slot of a plain run) names a text
//     that equals its old one but for the case of a to z.
// On failure: every file is byte for byte as before, and the failure is
// one that the database explains (a short read, a full name file); the
// self-check refusing the program's own files is a finding too.
// A violated property aborts with a message, which libFuzzer reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "fuzz/fuzz_input.h"
#include "paf/database_check.h"
#include "paf/name_field.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "rebuild/rebuild.h"
#include "rebuild/run_clock.h"
#include "rebuild/run_options.h"

namespace vortanelle {
namespace {

constexpr char kDir[] = "/db/";
constexpr char kAlphaBytes[] = "index";
// By the code FuzzChoice gives.
constexpr CountyChoice kCountyChoices[] = {CountyChoice::kNone, CountyChoice::kAddTerm,
                                           CountyChoice::kDeleteTerm};
constexpr StateChoice kStateChoices[] = {StateChoice::kNone, StateChoice::kNamesToCodes,
                                         StateChoice::kCodesToNames};
constexpr UsaChoice kUsaChoices[] = {UsaChoice::kNone, UsaChoice::kPut, UsaChoice::kRemove};

// Slots outside every place, and level one of each place: no edit and no
// "USA" choice ever changes the name they point to.
constexpr int kFixedIndividualSlots[] = {1, 2, 3, 4, 5, 6, 10, 14, 18, 22, 23, 24};
constexpr int kFixedMarriageSlots[] = {1, 5};

[[noreturn]] void Fail(const char* what, const Status& status = Status::Ok()) {
  std::fprintf(stderr, "rebuild-fuzzer: %s%s%s\n", what, status.ok() ? "" : ": ",
               status.ok() ? "" : status.Describe().c_str());
  std::abort();
}

void Expect(bool holds, const char* what) {
  if (!holds) Fail(what);
}

void ExpectOk(const Status& status, const char* what) {
  if (!status.ok()) Fail(what, status);
}

struct FileNames {
  std::string names, individuals, marriages, alpha;
};

FileNames NamesFor(uint8_t choices) {
  if (choices & kFuzzLowerCaseNames) {
    return {"name2.dat", "indiv2.dat", "marr2.dat", "alpha.dat"};
  }
  return {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"};
}

RunOptions OptionsFor(CountyChoice county, StateChoice state, UsaChoice usa, uint8_t levels) {
  RunOptions options;
  options.countyChoice = county;
  options.stateChoice = state;
  options.usaChoice = usa;
  options.countyLevelBirthDeath = FuzzLevelAnswer(levels, 0);
  options.countyLevelChristening = FuzzLevelAnswer(levels, 1);
  options.countyLevelBurial = FuzzLevelAnswer(levels, 2);
  options.stateLevelBirthDeath = FuzzLevelAnswer(levels, 3);
  options.stateLevelChristening = FuzzLevelAnswer(levels, 4);
  options.stateLevelBurial = FuzzLevelAnswer(levels, 5);
  return options;
}

bool EveryChoice() {
  static const bool every = [] {
    const char* value = std::getenv("VORTANELLE_FUZZ_EVERY_CHOICE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return every;
}

// The clock of every run, so that an input always runs the same way: a
// fixed local time, a steady clock that moves a second a reading, no stop.
class FixedClock : public RunClock {
 public:
  int64_t NowMillis() override { return now_ += 1000; }
  std::tm LocalNow() override {
    std::tm when{};
    when.tm_year = 2000 - 1900;
    when.tm_mday = 1;
    return when;
  }
  int StopSignal() override { return 0; }

 private:
  int64_t now_ = 0;
};

bool IsPlain(const RunOptions& o) {
  return o.countyChoice == CountyChoice::kNone && o.stateChoice == StateChoice::kNone &&
         o.usaChoice == UsaChoice::kNone;
}

// What both record kinds need for the checks.
template <class Record>
struct Kind;

template <>
struct Kind<IndividualRecord> {
  static constexpr int kSlots = kIndividualSlotCount;
  static const auto& Fixed() { return kFixedIndividualSlots; }
};

template <>
struct Kind<MarriageRecord> {
  static constexpr int kSlots = kMarriageSlotCount;
  static const auto& Fixed() { return kFixedMarriageSlots; }
};

template <class Record>
Record RecordAt(const std::string& file, size_t at) {
  Record record;
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    record.bytes[i] = static_cast<uint8_t>(file[at + i]);
  }
  return record;
}

// The record with its name slots zeroed, to compare everything else.
template <class Record>
Record WithoutSlots(Record record) {
  for (int k = 1; k <= Kind<Record>::kSlots; ++k) {
    NameSlot slot = GetNameSlot(k, record);
    PutSlotValue(record.bytes, 0, slot.lowOffset, slot.highOffset);
  }
  return record;
}

// The text a name file node holds, in the form names are compared in.
std::string NodeKey(const std::string& name_file, int32_t record) {
  return UpperCased(name_file.substr(record * kNameNodeSize + 2, kNameFieldLength));
}

// Slot k of the new record names the old record's text, but for case.
template <class Record>
void ExpectCarried(const Record& before, const Record& after, int k, const OldNameFile& old_names,
                   const std::string& new_names) {
  int32_t old_value = GetNameSlot(k, before).value;
  int32_t new_value = GetNameSlot(k, after).value;
  if (old_value == 0) {
    Expect(new_value == 0, "an empty slot was given a name");
    return;
  }
  NameField old_text;
  ExpectOk(old_names.ReadName(old_value, &old_text), "an old name read on success failed");
  Expect(new_value > 0 && static_cast<size_t>(new_value) < new_names.size() / kNameNodeSize,
         "a slot names no record of the new name file");
  Expect(NodeKey(new_names, new_value) == UpperCased(StoredNameForm(old_text)),
         "a slot no edit touches names another text");
}

// The new record file against the old one: `handled` tells whether the
// pass over it ran.
template <class Record>
void ExpectRecordsKept(const std::string& before, const std::string& after, bool handled,
                       bool plain, const OldNameFile& old_names, const std::string& new_names) {
  constexpr size_t kSize = sizeof(Record{}.bytes);
  Expect(after.size() == before.size(), "a record file changed its size");
  if (!handled) {
    Expect(after == before, "a file without a pass was changed");
    return;
  }
  Expect(after.compare(0, kSize, before, 0, kSize) == 0, "record 0 was changed");
  for (size_t at = kSize; at + kSize <= before.size(); at += kSize) {
    Record old_record = RecordAt<Record>(before, at);
    Record new_record = RecordAt<Record>(after, at);
    if (IsDeleted(old_record)) {
      Expect(new_record.bytes == old_record.bytes, "a deleted record was changed");
      continue;
    }
    Expect(WithoutSlots(new_record).bytes == WithoutSlots(old_record).bytes,
           "a byte outside the name slots was changed");
    if (plain) {
      for (int k = 1; k <= Kind<Record>::kSlots; ++k) {
        ExpectCarried(old_record, new_record, k, old_names, new_names);
      }
    } else {
      for (int k : Kind<Record>::Fixed()) {
        ExpectCarried(old_record, new_record, k, old_names, new_names);
      }
    }
  }
}

// After a commit the directory holds the three new files by the names the
// old ones had, and the backup folder the old files as they were (and
// ALPHA.DAT when there was one) with the record of the changes and the
// manifest.
void ExpectCommittedLayout(const FuzzDatabase& db, const FileNames& names,
                           const std::string& folder,
                           const std::map<std::string, std::string>& after) {
  Expect(!folder.empty() && folder.find('/') == std::string::npos,
         "the report names no backup folder");
  const std::string dir(kDir);
  const std::string kept = dir + folder + "/";
  std::map<std::string, std::string> backup = {{kept + names.names, db.names},
                                               {kept + names.individuals, db.individuals},
                                               {kept + names.marriages, db.marriages}};
  if (db.choices & kFuzzWithAlpha) backup[kept + names.alpha] = kAlphaBytes;
  size_t new_files = 0;
  size_t old_files = 0;
  for (const auto& [path, bytes] : after) {
    if (path == kept + "changes.txt" || path == kept + "manifest.txt") continue;
    if (path.compare(0, kept.size(), kept) == 0) {
      auto it = backup.find(path);
      Expect(it != backup.end() && it->second == bytes,
             "the backup folder does not hold the old files as they were");
      ++old_files;
      continue;
    }
    Expect(path == dir + names.names || path == dir + names.individuals ||
               path == dir + names.marriages,
           "the directory holds a file besides the three");
    ++new_files;
  }
  Expect(new_files == 3, "a file of the database is missing");
  Expect(old_files == backup.size() && after.count(kept + "changes.txt") &&
             after.count(kept + "manifest.txt"),
         "the backup folder is not complete");
}

void ExpectSuccessHolds(const FuzzDatabase& db, const FileNames& names, const RunOptions& options,
                        const RebuildReport& report, const MemoryFileSystem& fs) {
  Expect(!report.swapFailed, "the commit did not finish");
  std::map<std::string, std::string> after = fs.Snapshot();
  ExpectCommittedLayout(db, names, report.backupFolder, after);
  const std::string dir(kDir);
  const std::string& new_names = after[dir + names.names];
  const std::string& new_individuals = after[dir + names.individuals];
  const std::string& new_marriages = after[dir + names.marriages];

  const int64_t old_count = static_cast<int64_t>(db.names.size() / kNameNodeSize);
  Expect(report.oldCount == old_count, "the old count is not the old file's");
  Expect(new_names.size() % kNameNodeSize == 0 &&
             report.newCount == static_cast<int64_t>(new_names.size() / kNameNodeSize),
         "the new count is not the new file's");

  ExpectOk(CheckNameFile(new_names, names.names), "the new name file");
  const auto count = static_cast<int32_t>(report.newCount);
  ExpectOk(CheckRecordSlots(new_individuals, kIndividualRecordSize, 0, count, names.individuals),
           "the new individual file");
  ExpectOk(CheckRecordSlots(new_marriages, kMarriageRecordSize, 0, count, names.marriages),
           "the new marriage file");

  const OldNameFile old_names(db.names, names.names, old_count);
  const bool plain = IsPlain(options);
  ExpectRecordsKept<IndividualRecord>(db.individuals, new_individuals, true, plain, old_names,
                                      new_names);
  const bool marriage_pass = db.marriages.size() / kMarriageRecordSize >= 2;
  ExpectRecordsKept<MarriageRecord>(db.marriages, new_marriages, marriage_pass, plain, old_names,
                                    new_names);
}

// Failures that a database can cause; any other is the program's fault.
bool ExplainedByDatabase(const Status& status) {
  return status.code() == kShortRead || status.code() == kNameFileFull;
}

void RunOnce(const FuzzDatabase& db, const FileNames& names, const RunOptions& options) {
  MemoryFileSystem fs;
  fs.SetFile(kDir + names.names, db.names);
  fs.SetFile(kDir + names.individuals, db.individuals);
  fs.SetFile(kDir + names.marriages, db.marriages);
  if (db.choices & kFuzzWithAlpha) fs.SetFile(kDir + names.alpha, kAlphaBytes);
  const std::map<std::string, std::string> before = fs.Snapshot();

  VirtualConsole console;
  FixedClock clock;
  RebuildReport report;
  Status status = RebuildDatabase(console, fs, kDir, options, clock, &report);
  if (status.ok()) {
    ExpectSuccessHolds(db, names, options, report, fs);
    return;
  }
  if (!ExplainedByDatabase(status)) {
    Fail("the run failed for no fault of the database", status);
  }
  Expect(fs.Snapshot() == before, "a failed run changed the directory");
}

}  // namespace
}  // namespace vortanelle

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vortanelle;
  FuzzDatabase db;
  if (!UnpackFuzzInput(data, size, &db)) return 0;
  const FileNames names = NamesFor(db.choices);
  if (!EveryChoice()) {
    RunOnce(db, names,
            OptionsFor(kCountyChoices[FuzzChoice(db.choices, 0)],
                       kStateChoices[FuzzChoice(db.choices, 1)],
                       kUsaChoices[FuzzChoice(db.choices, 2)], db.levels));
    return 0;
  }
  for (CountyChoice county : kCountyChoices) {
    for (StateChoice state : kStateChoices) {
      for (UsaChoice usa : kUsaChoices) {
        RunOnce(db, names, OptionsFor(county, state, usa, db.levels));
      }
    }
  }
  return 0;
}
