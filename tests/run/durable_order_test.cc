// The order in which a run makes its files durable, against the crash
// each flush answers. A file system in memory notes every sync, flush,
// rename and removal of a whole run in the order the disk would see them,
// and lets directory flushes run on a thread of their own; such a flush
// is held back as long as the run goes on without waiting for the disk,
// so that it counts as done as late as the run allows. Each rule then
// says which flush must be done between which two events: a run that
// broke one could, after a crash at that point, leave a work file no list
// names, a list or journal that is not whole, or a journal without the
// files it names.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/virtual_console.h"
#include "files/forwarding_file_system.h"
#include "files/memory_file_system.h"
#include "run/program.h"
#include "support/paf_fixture.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

enum class What { kSyncBegun, kSynced, kFlushed, kRenamed, kRemoved, kMadeFolder };

struct Event {
  What what;
  std::string path;
};

class OrderedFileSystem : public MemoryFileSystem {
 public:
  bool SyncsOnAnyThread() const override { return true; }

  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t permissions, std::unique_ptr<File>* file) override {
    Status status = MemoryFileSystem::CreateExclusiveWithin(path, like_path, permissions, file);
    if (status.ok()) *file = std::make_unique<NotedFile>(*this, path, std::move(*file));
    return status;
  }
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    Status status = MemoryFileSystem::CreateExclusive(path, like_path, file);
    if (status.ok()) *file = std::make_unique<NotedFile>(*this, path, std::move(*file));
    return status;
  }
  Status Rename(const std::string& from, const std::string& to) override {
    Note(What::kRenamed, from);
    return MemoryFileSystem::Rename(from, to);
  }
  Status Remove(const std::string& path) override {
    Note(What::kRemoved, path);
    return MemoryFileSystem::Remove(path);
  }
  Status MakeDirectory(const std::string& path, const std::string& like_path) override {
    Note(What::kMadeFolder, path);
    return MemoryFileSystem::MakeDirectory(path, like_path);
  }
  // A flush on another thread waits until the run next turns to the disk
  // (or, when it ends the work without doing so, for a moment).
  Status SyncDirectory(const std::string& directory) override {
    if (std::this_thread::get_id() != run_thread_) {
      std::unique_lock lock(mutex_);
      const size_t seen = disk_calls_;
      turned_.wait_for(lock, std::chrono::milliseconds(200), [&] { return disk_calls_ > seen; });
    }
    Status status = MemoryFileSystem::SyncDirectory(directory);
    if (status.ok()) Note(What::kFlushed, directory);
    return status;
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  class NotedFile : public ForwardingFile {
   public:
    NotedFile(OrderedFileSystem& fs, std::string path, std::unique_ptr<File> file)
        : ForwardingFile(std::move(file)), fs_(fs), path_(std::move(path)) {}
    Status Sync() override {
      Status status = ForwardingFile::Sync();
      if (status.ok()) fs_.Note(What::kSynced, path_);
      return status;
    }
    void SyncInBackground() override {
      fs_.Note(What::kSyncBegun, path_);
      ForwardingFile::SyncInBackground();
    }

   private:
    OrderedFileSystem& fs_;
    std::string path_;
  };

  void Note(What what, const std::string& path) {
    std::lock_guard lock(mutex_);
    events_.push_back({what, path});
    if (std::this_thread::get_id() == run_thread_) ++disk_calls_;
    turned_.notify_all();
  }

  const std::thread::id run_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable turned_;
  size_t disk_calls_ = 0;
  std::vector<Event> events_;
};

// Enough for every file a run makes, the record of changes among them.
void SetDatabase(MemoryFileSystem& fs) {
  fs.SetFile("/db/NAME2.DAT", OldNameFile({"Cook", "Ill", "USA"}));
  fs.SetFile("/db/INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 3}, {7, 2}})}));
  fs.SetFile("/db/MARR2.DAT", Records({MarriageHeader(), Marriage({{2, 2}})}));
  fs.SetFile("/db/ALPHA.DAT", "index");
}

struct Mark {
  std::vector<What> whats;
  // The end of the path, or its part before a stamp when it ends in "-".
  std::string path;
};

bool Matches(const Event& event, const Mark& mark) {
  std::string path = event.path;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!mark.path.empty() && mark.path.back() == '-') {
    return path.find(mark.path) != std::string::npos;
  }
  return path.size() >= mark.path.size() &&
         path.compare(path.size() - mark.path.size(), mark.path.size(), mark.path) == 0;
}

// The first event from `from` on that `mark` matches, or events.size().
size_t Find(const std::vector<Event>& events, const Mark& mark, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i) {
    for (What what : mark.whats) {
      if (events[i].what == what && Matches(events[i], mark)) return i;
    }
  }
  return events.size();
}

const std::vector<std::string> kNewFiles = {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP",
                                            "vortanelle-changes.new", "vortanelle-manifest.new"};

TEST(DurableOrderTest, EachFlushIsDoneBeforeWhatReliesOnIt) {
  OrderedFileSystem fs;
  SetDatabase(fs);
  VirtualConsole console(
      "\n\x10/db\n12223333"
      "57\n");
  TestClock clock;
  ASSERT_EQ(RunProgram(console, fs, clock), 0);
  const std::vector<Event> events = fs.events();

  struct Rule {
    std::string crash;  // what a crash between `since` and `by` could do without `must`
    Mark must, since, by;
  };
  std::vector<Rule> rules = {
      {"a list in place that is not whole",
       {{What::kSynced}, "vortanelle.pending.new"},
       {{}, ""},
       {{What::kRenamed}, "vortanelle.pending.new"}},
      {"a journal in place that is not whole",
       {{What::kSynced}, "vortanelle.journal.new"},
       {{}, ""},
       {{What::kRenamed}, "vortanelle.journal.new"}},
      {"the old files moved with no journal to take them back",
       {{What::kFlushed}, "/db"},
       {{What::kRenamed}, "vortanelle.journal.new"},
       {{What::kMadeFolder}, "vortanelle-backup-"}},
      {"a journal gone while a move is not on the disk",
       {{What::kFlushed}, "/db"},
       {{What::kRemoved}, "vortanelle.pending"},
       {{What::kRemoved}, "vortanelle.journal"}},
      {"a journal gone while a move into the folder is not on the disk",
       {{What::kFlushed}, "vortanelle-backup-"},
       {{What::kRemoved}, "vortanelle.pending"},
       {{What::kRemoved}, "vortanelle.journal"}},
  };
  for (const std::string& file : kNewFiles) {
    rules.push_back({"a journal naming " + file + " before it holds its bytes",
                     {{What::kSynced}, file},
                     {{}, ""},
                     {{What::kRenamed}, "vortanelle.journal.new"}});
    rules.push_back({file + " on the disk with no list that names it",
                     {{What::kFlushed}, "/db"},
                     {{What::kRenamed}, "vortanelle.pending.new"},
                     {{What::kSyncBegun, What::kSynced}, file}});
  }
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.crash);
    const size_t since = rule.since.whats.empty() ? 0 : Find(events, rule.since);
    const size_t by = Find(events, rule.by, since);
    ASSERT_LT(since, events.size());
    ASSERT_LT(by, events.size());
    EXPECT_LT(Find(events, rule.must, since), by);
  }
}

}  // namespace
}  // namespace vortanelle
