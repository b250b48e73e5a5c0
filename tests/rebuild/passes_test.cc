// The passes run on the run's own thread; with more threads allowed the
// new files are flushed on others. Whatever the number of threads, a run
// must leave the same files and the same record of changes, and a file
// changed between the reads of one run must stop it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/file_system.h"
#include "files/memory_file_system.h"
#include "paf/records.h"
#include "rebuild/passes.h"
#include "rebuild/rebuild.h"
#include "support/as_user_posix.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/fault_file_system.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

// US places in every slot, several rounds of individuals, names equal but
// for case, and deleted records.
const Snapshot& GeneratedDatabase() {
  static const Snapshot files = [] {
    TempDir dir;
    BinaryResult made = GenerateDatabase(
        "--seed 7 --individuals 9000 --marriages 4200 --names 7000 --places us --no-alpha",
        dir.path() + "/db");
    EXPECT_EQ(made.exit_status, 0) << made.output;
    return DirectoryFiles(dir.path() + "/db");
  }();
  return files;
}

void SetFiles(MemoryFileSystem& fs, const Snapshot& files) {
  for (const auto& [name, bytes] : files) fs.SetFile(Db(name), bytes);
}

RunOptions OptionsOf(const RunChoices& c) {
  return OptionsOfKeys(std::string{c.county, c.state, c.usa} + c.countyLevels + c.stateLevels);
}

// The names of the files that differ, so that a failure shows which
// rather than megabytes of bytes.
std::vector<std::string> Differing(const Snapshot& a, const Snapshot& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a) {
    auto other = b.find(name);
    if (other == b.end() || other->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : b) {
    if (!a.count(name)) names.push_back(name);
  }
  return names;
}

struct RunResult {
  Snapshot files;  // the directory's top level and changes.txt
  std::string changes;
};

RunResult RunWithThreads(const Snapshot& database, const RunOptions& options, int threads) {
  MemoryFileSystem fs;
  SetFiles(fs, database);
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  RunSettings settings;
  settings.threads = threads;
  Status status = RebuildDatabase(console, fs, kDb, options, clock, &report, settings);
  EXPECT_TRUE(status.ok()) << status.Describe();
  const Snapshot all = fs.Snapshot();
  auto changes = all.find(Db(report.backupFolder) + "/changes.txt");
  return {TopLevel(all), changes == all.end() ? "" : changes->second};
}

TEST(PassesTest, AnyNumberOfThreadsGivesTheSameRun) {
  const Snapshot& database = GeneratedDatabase();
  ASSERT_GT(database.at("INDIV2.DAT").size(), 2 * kBlockRecords * kIndividualRecordSize);
  int with_merges = 0;
  for (const RunChoices& choices : SomeRunChoices()) {
    SCOPED_TRACE(Describe(choices));
    const RunOptions options = OptionsOf(choices);
    const RunResult alone = RunWithThreads(database, options, 1);
    // The run did change the records.
    EXPECT_TRUE(alone.files.at(Db("INDIV2.DAT")) != database.at("INDIV2.DAT"));
    EXPECT_NE(alone.changes.find("Names that became one: "), std::string::npos);
    if (alone.changes.find("Names that became one: 0 ") == std::string::npos) ++with_merges;
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const RunResult shared = RunWithThreads(database, options, threads);
      EXPECT_EQ(Differing(shared.files, alone.files), std::vector<std::string>{});
      EXPECT_EQ(shared.changes, alone.changes);
    }
  }
  // Some runs merged names, whose places the passes count apart.
  EXPECT_GT(with_merges, 0);
}

// On the real file system the new files are flushed on other threads
// while the run goes on, unless one thread is all the run may use; the
// files and the record of changes are the same either way. (The
// sanitizers' build of the threads runs this test.)
TEST(PassesTest, FlushingOnOtherThreadsGivesTheSameRun) {
  const Snapshot& database = GeneratedDatabase();
  const RunOptions options = OptionsOf({'1', "232", '3', "434", '5'});
  TempDir dir;
  std::map<int, Snapshot> made;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    const std::string db = dir.path() + "/" + std::to_string(threads);
    ASSERT_EQ(::mkdir(db.c_str(), 0700), 0);
    for (const auto& [name, bytes] : database) WriteFileBytes(db + "/" + name, bytes);
    VirtualConsole console;
    TestClock clock;
    RebuildReport report;
    RunSettings settings;
    settings.threads = threads;
    Status status =
        RebuildDatabase(console, PlatformFileSystem(), db + "/", options, clock, &report, settings);
    ASSERT_TRUE(status.ok()) << status.Describe();
    made[threads] = DirectoryFiles(db);
    // Which names the directory, which differs.
    std::string changes = ReadFileBytes(db + "/" + report.backupFolder + "/changes.txt");
    for (size_t at; (at = changes.find(db)) != std::string::npos;)
      changes.replace(at, db.size(), "DB");
    made[threads]["changes.txt"] = changes;
  }
  EXPECT_EQ(Differing(made[1], made[4]), std::vector<std::string>{});
  EXPECT_FALSE(made[1]["changes.txt"].empty());
}

// What a run left when INDIV2.DAT changed to `changed` as the marriages
// were first read, and whether it drafted its record of changes.
struct ChangedRun {
  Status status;
  bool drafted = false;
  Snapshot left;      // the top level of the directory
  Snapshot expected;  // the database as it was, the change included
};

ChangedRun RunChangingIndividuals(const Snapshot& database, const std::string& changed,
                                  const RunOptions& options, bool keep_time = false) {
  MemoryFileSystem memory;
  SetFiles(memory, database);
  FaultFileSystem fs(memory);
  ChangedRun run;
  bool done = false;
  fs.BeforeEach([&](int) {
    run.drafted = run.drafted || (fs.current_operation() == FileOperation::kCreate &&
                                  fs.current_path().find(kChangesDraftName) != std::string::npos);
    const bool marriages = fs.current_path().find("MARR2.DAT") != std::string::npos;
    if (!done && marriages && fs.current_operation() == FileOperation::kRead) {
      if (keep_time) {
        memory.SetFileKeepingTime(Db("INDIV2.DAT"), changed);
      } else {
        memory.SetFile(Db("INDIV2.DAT"), changed);
      }
      done = true;
    }
  });
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  run.status = RebuildDatabase(console, fs, kDb, options, clock, &report);
  EXPECT_TRUE(done);
  run.left = TopLevel(memory.Snapshot());
  for (const auto& [name, bytes] : database) run.expected[Db(name)] = bytes;
  run.expected[Db("INDIV2.DAT")] = changed;
  return run;
}

// The places of merged names count only for the files the passes read;
// a change after the read stops the run with every file as it was, the
// change included.
TEST(PassesTest, AFileChangedBetweenTheReadsStopsTheRun) {
  const Snapshot& database = GeneratedDatabase();
  std::string changed = database.at("INDIV2.DAT");
  changed[kIndividualRecordSize + 30] ^= 1;  // a byte of a date, in record 1
  // County terms added: this database then has names merged.
  const ChangedRun run = RunChangingIndividuals(database, changed, OptionsOf({'1', "222"}));
  // Found by the passes, before the record of changes is drafted.
  EXPECT_FALSE(run.drafted);
  EXPECT_EQ(run.status.code(), kChangedUnderneath) << run.status.Describe();
  EXPECT_EQ(Differing(run.left, run.expected), std::vector<std::string>{});
}

// An edit of the same size whose last write was put back (touch -r): the
// size and the time say nothing, but the status change time does. The
// run stops as for any other change, and the edit stays in place.
TEST(PassesTest, AnEditWithItsTimePutBackStopsTheRun) {
  const Snapshot& database = GeneratedDatabase();
  std::string changed = database.at("INDIV2.DAT");
  changed[kIndividualRecordSize + 30] ^= 1;
  const ChangedRun run =
      RunChangingIndividuals(database, changed, OptionsOf({'1', "222"}), /*keep_time=*/true);
  EXPECT_EQ(run.status.code(), kChangedUnderneath) << run.status.Describe();
  EXPECT_EQ(Differing(run.left, run.expected), std::vector<std::string>{});
}

// A change after the read may make a record the passes did not meet:
// here the file read had no county slot at all, so the county slots'
// outcomes were never worked out, and the file changed so that one is
// used. The change stops the run as any other, with every file as it was.
TEST(PassesTest, ARecordTheFirstReadDidNotHoldStopsTheRun) {
  const Snapshot database = {
      {"NAME2.DAT", OldNameFile({"Smith", "SMITH", "Cook"})},
      {"INDIV2.DAT",
       Records({IndividualHeader(), Individual({{1, 2}}), Individual({{1, 3}, {2, 4}})})},
      {"MARR2.DAT", Records({MarriageHeader(), Marriage({{5, 4}})})},
  };
  std::string changed = database.at("INDIV2.DAT");
  // Record 1 now holds Smith in slot 7, the county of its birth place.
  changed[kIndividualRecordSize + kIndividualSlotOffsets[6]] = 2;
  const ChangedRun run = RunChangingIndividuals(database, changed, OptionsOf({'1', "222"}));
  EXPECT_EQ(run.status.code(), kChangedUnderneath) << run.status.Describe();
  EXPECT_EQ(Differing(run.left, run.expected), std::vector<std::string>{});
}

// The tables of a pass hold only the old records the name file has. A
// slot naming one past them, in any kind of slot and after the tables
// are made, stops the run at that record with every file as it was; so
// does the slot after a county slot, whose verdict the edit reads.
TEST(PassesTest, ASlotPastTheOldNamesStopsTheRunAtThatRecord) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> slots;  // of record 2; record 1 names Smith
    int32_t record;
  };
  const std::vector<Case> cases = {
      {"a name slot", {{1, 9}}, 9},
      {"a county slot", {{7, 9}}, 9},
      {"the slot after a county slot", {{7, 3}, {8, 9}}, 9},
      {"a state slot that can set the USA mark", {{8, 5}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot database = {
        {"NAME2.DAT", OldNameFile({"Smith", "SMITH", "Cook"})},
        {"INDIV2.DAT",
         Records({IndividualHeader(), Individual({{1, 2}, {7, 3}, {8, 3}}), Individual(c.slots)})},
        {"MARR2.DAT", Records({MarriageHeader(), Marriage({{1, 3}})})},
    };
    MemoryFileSystem fs;
    SetFiles(fs, database);
    VirtualConsole console;
    TestClock clock;
    RebuildReport report;
    RunChoices choices;
    choices.county = '1';
    choices.state = '3';
    choices.usa = '5';
    const Status status = RebuildDatabase(console, fs, kDb, OptionsOf(choices), clock, &report);
    EXPECT_EQ(status.code(), kShortRead) << status.Describe();
    EXPECT_EQ(status.file(), "NAME2.DAT");
    EXPECT_EQ(status.record(), c.record);
    Snapshot expected;
    for (const auto& [name, bytes] : database) expected[Db(name)] = bytes;
    EXPECT_EQ(Differing(TopLevel(fs.Snapshot()), expected), std::vector<std::string>{});
  }
}

// A clock whose stop check throws once it is armed, as any call in the
// passes might (an allocation that fails throws too).
class ThrowingClock : public TestClock {
 public:
  int StopSignal() override {
    if (armed.load()) throw std::runtime_error("thrown by the clock");
    return TestClock::StopSignal();
  }
  std::atomic<bool> armed = false;
};

// An exception that leaves the passes while a read of the records is
// under way on another thread: the read must not end by writing into the
// passes' memory, which is gone by then. (The sanitizers' build and
// valgrind see such a write; a plain build may crash or may not.)
TEST(PassesTest, AnExceptionWhileAReadIsUnderWayTouchesNoFreedMemory) {
  const Snapshot& database = GeneratedDatabase();
  ASSERT_GT(database.at("INDIV2.DAT").size(), 2 * kBlockRecords * kIndividualRecordSize);
  MemoryFileSystem memory;
  SetFiles(memory, database);
  FaultFileSystem fs(memory);
  ThrowingClock clock;
  const std::thread::id run_thread = std::this_thread::get_id();
  int reads = 0;
  fs.BeforeEach([&](int) {
    const bool individuals = fs.current_path().find("INDIV2.DAT") != std::string::npos;
    if (!individuals || fs.current_operation() != FileOperation::kRead) return;
    // From the second read of the records on, the run throws at its next
    // stop check; a read on another thread is then kept under way.
    if (++reads < 2) return;
    clock.armed = true;
    if (std::this_thread::get_id() != run_thread) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  VirtualConsole console;
  RebuildReport report;
  EXPECT_THROW(
      static_cast<void>(RebuildDatabase(console, fs, kDb, OptionsOf({'1', "222"}), clock, &report)),
      std::runtime_error);
  EXPECT_TRUE(clock.armed.load());
}

// A user at its limit of processes can have no thread at all: the
// flushes the run would make on other threads are made on its own, and
// the run leaves the same files.
TEST(PassesTest, ARunWithoutThreadsLeavesTheSameFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const Snapshot& database = GeneratedDatabase();
  const RunOptions options = OptionsOf({'1', "232", '3', "434", '5'});
  TempDir dir;
  const TestUser user{4613, 4613, {4613}};
  ASSERT_EQ(::chown(dir.path().c_str(), user.uid, user.gid), 0);
  for (const auto& [name, bytes] : database) WriteFileBytes(dir.path() + "/" + name, bytes);
  for (const auto& [name, bytes] : database) {
    ASSERT_EQ(::chown((dir.path() + "/" + name).c_str(), user.uid, user.gid), 0);
  }
  EXPECT_EQ(RunAs(user,
                  [&] {
                    const rlimit one = {1, 1};
                    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return 10;
                    VirtualConsole console;
                    TestClock clock;
                    RebuildReport report;
                    Status status = RebuildDatabase(console, PlatformFileSystem(), dir.path() + "/",
                                                    options, clock, &report);
                    return status.ok() ? 0 : 11;
                  }),
            0);
  const Snapshot alone = RunWithThreads(database, options, 1).files;
  const Snapshot made = DirectoryFiles(dir.path());
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(made.at(name) == alone.at(Db(name)));
  }
}

}  // namespace
}  // namespace vortanelle
