#include "run/undo.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "console/text_wrap.h"
#include "run/commit.h"
#include "run/data_path.h"
#include "run/program.h"

namespace vortanelle {
namespace {

constexpr char kPrefix[] = "vortanelle-backup-";
constexpr char kChangesFile[] = "changes.txt";

// (stamp, N) of a backup folder's name, or false when it is none.
bool ParseBackupName(const std::string& name, std::string* stamp, int* n) {
  const std::string prefix = kPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rest = name.substr(prefix.size());
  if (rest.size() < 15 || rest[8] != '-') return false;
  for (size_t i = 0; i < 15; ++i) {
    if (i != 8 && !std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
  }
  *stamp = rest.substr(0, 15);
  *n = 1;
  if (rest.size() == 15) return true;
  if (rest[15] != '-' || rest.size() == 16 || rest.size() > 22) return false;
  for (size_t i = 16; i < rest.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
  }
  *n = std::stoi(rest.substr(16));
  return true;
}

// "20261222-021509" as "2026-12-22 02:15:09".
std::string ReadableStamp(const std::string& stamp) {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// Wrapped between words: directory and folder names make the lines long.
Status WriteLine(Console& console, const std::string& text = {}) {
  return WriteWrapped(console, text);
}

class Undo {
 public:
  Undo(Console& console, FileSystem& fs, std::string directory)
      : console_(console), fs_(fs), dir_(std::move(directory)) {}

  int Run() {
    Status status = FindBackup();
    if (status.ok() && folder_.empty()) {
      status = WriteLine(console_, "No backup of a VORTANELLE run was found in " + dir_ +
                                       "; nothing was changed.");
      return status.ok() ? kNoBackup : Fail(status);
    }
    bool confirmed = false;
    if (status.ok()) status = ShowPlan();
    if (status.ok()) status = AskConfirmation(&confirmed);
    if (status.ok() && !confirmed) {
      status = WriteLine(console_, "Nothing was changed.");
      return status.ok() ? 0 : Fail(status);
    }
    if (status.ok()) status = Restore();
    if (!status.ok()) return Fail(status);
    status = WriteLine(console_, "The files of " + folder_ + " are back in place. The backup "
                                 "folder stays; delete it when you no longer need it.");
    return status.ok() ? 0 : Fail(status);
  }

 private:
  Status FindBackup() {
    bool finished = false;
    VORTANELLE_RETURN_IF_ERROR(RecoverDirectory(fs_, dir_, &finished));
    std::vector<std::string> names;
    VORTANELLE_RETURN_IF_ERROR(fs_.List(dir_, &names));
    folder_ = NewestBackupFolder(names);
    if (folder_.empty()) return Status::Ok();
    std::vector<std::string> kept;
    VORTANELLE_RETURN_IF_ERROR(fs_.List(dir_ + folder_, &kept));
    for (const std::string& name : kept) {
      if (name != kChangesFile) files_.push_back(name);
    }
    std::sort(files_.begin(), files_.end());
    return Status::Ok();
  }

  Status ShowPlan() {
    std::string stamp;
    int n = 0;
    ParseBackupName(folder_, &stamp, &n);
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_, "VORTANELLE undo"));
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_));
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_, "The newest backup in " + dir_ + " is " +
                                                       folder_ + ", kept by the run of " +
                                                       ReadableStamp(stamp) + ". It puts back:"));
    for (const std::string& name : files_) {
      VORTANELLE_RETURN_IF_ERROR(WriteLine(console_, "  " + name));
    }
    VORTANELLE_RETURN_IF_ERROR(WriteLine(
        console_, "The files now in their place are replaced: changes made to the database "
                  "since that run are lost. The backup folder stays."));
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_));
    return console_.Write("Put these files back? (y/n) ");
  }

  Status AskConfirmation(bool* confirmed) {
    for (;;) {
      int key = 0;
      VORTANELLE_RETURN_IF_ERROR(console_.ReadKey(&key));
      key = UpperCaseKey(key);
      if (key == 'Y' || key == 'N') {
        *confirmed = key == 'Y';
        VORTANELLE_RETURN_IF_ERROR(console_.Write(std::string(1, static_cast<char>(key))));
        return console_.EndLine();
      }
    }
  }

  // Copies of the kept files are made beside the database first; the
  // journal then puts them over the files now in place.
  Status Restore() {
    CommitPlan plan;
    plan.directory = dir_;
    Status status = MakeCopies(&plan);
    if (status.ok()) status = PlanAlphaRemoval(&plan);
    plan.steps.push_back(PendingRemovalStep());
    if (status.ok()) status = WriteJournal(fs_, plan);
    if (!status.ok()) {
      for (const std::string& copy : copies_) (void)fs_.Remove(dir_ + copy);
      if (pending_written_) (void)fs_.Remove(dir_ + kPendingName);
      return status;
    }
    if (ApplyJournal(fs_, plan).ok()) return Status::Ok();
    status = ApplyJournal(fs_, plan);
    if (!status.ok()) finish_later_ = true;
    return status;
  }

  Status MakeCopies(CommitPlan* plan) {
    std::vector<std::string> copies;
    for (const std::string& name : files_) copies.push_back(NewFileNameFor(name));
    pending_written_ = true;
    VORTANELLE_RETURN_IF_ERROR(WritePendingList(fs_, dir_, copies));
    for (const std::string& name : files_) {
      std::string bytes;
      VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs_, dir_ + folder_ + "/" + name, &bytes));
      const std::string copy = NewFileNameFor(name);
      VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, copy));
      copies_.push_back(copy);
      VORTANELLE_RETURN_IF_ERROR(WriteNewFile(fs_, dir_ + copy, bytes));
      std::string target;
      VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, name, &target));
      plan->steps.push_back({CommitStep::Kind::kReplace, copy, target.empty() ? name : target});
    }
    return Status::Ok();
  }

  // An ALPHA.DAT that PAF made after the run indexes the newer files; when
  // the run found none, none is put back and that one goes too.
  Status PlanAlphaRemoval(CommitPlan* plan) {
    for (const std::string& name : files_) {
      if (name == "ALPHA.DAT" || name == "alpha.dat") return Status::Ok();
    }
    std::string alpha;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, "ALPHA.DAT", &alpha));
    if (!alpha.empty()) plan->steps.push_back({CommitStep::Kind::kRemove, alpha, {}});
    return Status::Ok();
  }

  int Fail(const Status& status) {
    return ReportFailure(console_, status,
                         finish_later_
                             ? "The next start on this directory finishes putting the files back."
                             : "Nothing was changed.");
  }

  Console& console_;
  FileSystem& fs_;
  const std::string dir_;
  std::string folder_;
  std::vector<std::string> files_;
  std::vector<std::string> copies_;
  bool finish_later_ = false;
  bool pending_written_ = false;
};

}  // namespace

std::string NewestBackupFolder(const std::vector<std::string>& names) {
  std::string newest;
  std::tuple<std::string, int> best;
  for (const std::string& name : names) {
    std::string stamp;
    int n = 0;
    if (!ParseBackupName(name, &stamp, &n)) continue;
    if (newest.empty() || std::make_tuple(stamp, n) > best) {
      best = {stamp, n};
      newest = name;
    }
  }
  return newest;
}

int RunUndo(Console& console, FileSystem& fs, const std::string& typed_directory) {
  return Undo(console, fs, NormalisePlatformDataPath(typed_directory)).Run();
}

}  // namespace vortanelle
