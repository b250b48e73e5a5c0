#include "run/program.h"

#include <cerrno>
#include <new>
#include <string>

#include "console/text_wrap.h"
#include "run/commit.h"
#include "run/option_menu.h"
#include "run/run_options.h"
#include "run/start_screens.h"
#include "run/work_files.h"

namespace vortanelle {
namespace {

constexpr char kNothingChanged[] = "No file was changed.";
constexpr char kChangeDone[] = "The new files are in place.";
constexpr char kUnfinishedCommit[] =
    "The new files are in place, but vortanelle.journal could not be removed; "
    "the next start on this directory removes it.";

}  // namespace

// A quit at the request for a larger terminal is no failure: it ends
// the program as a quit at the menu does.
int ReportFailure(Console& console, const Status& status, std::string_view outcome) {
  const std::string what = status.Describe() + ".";
  (void)console.EndLine();
  (void)console.EndLine();
  (void)WriteWrapped(console, what);
  (void)WriteWrapped(console, outcome);
  (void)console.Flush();
  (void)console.ReportError(what + " " + std::string(outcome));
  int code = status.code();
  if (code == kUserQuit) return 0;
  return (code > 0 && code < 256) ? code : 1;
}

Status LockDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock) {
  Status status = fs.LockDirectory(directory, LockMode::kExclusive, lock);
  if (status.code() != kDirectoryBusy) return status;
  return Status::Said(kDirectoryBusy, directory, "VORTANELLE is already working on " + directory);
}

Status CheckDatabaseFiles(FileSystem& fs, const std::string& directory) {
  for (const char* usual : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    std::string found;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, usual, &found));
    if (found.empty()) continue;
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(directory + found, &kind));
    if (kind == EntryKind::kLink) {
      return Status::Said(ELOOP, found,
                          found + " is a symbolic link; run VORTANELLE on the directory that "
                                  "holds the file itself");
    }
    bool can = true;
    std::string owner;
    VORTANELLE_RETURN_IF_ERROR(fs.CanKeepOwner(directory + found, &can, &owner));
    if (!can) {
      return Status::Said(EPERM, found,
                          found + " belongs to the user " + owner + "; run VORTANELLE as " +
                              owner + ", or as root, which keeps the owner");
    }
  }
  return Status::Ok();
}

namespace {

// A directory holds the database when its INDIV2.DAT opens for reading
// and writing.
bool HasDataFiles(FileSystem& fs, const std::string& directory) {
  std::string found;
  if (!FindEntry(fs, directory, "INDIV2.DAT", &found).ok() || found.empty()) {
    return false;
  }
  std::unique_ptr<File> file;
  if (!fs.Open(directory + found, OpenMode::kReadWrite, &file).ok()) return false;
  (void)file->Close();
  return true;
}

Status ShowNotFound(Console& console, const std::string& data_path) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 22, 12, "Data Files not found in "));
  VORTANELLE_RETURN_IF_ERROR(console.Write(data_path));
  return console.EndLine();
}

Status ShowReport(Console& console, const RebuildReport& report) {
  int64_t removed = report.oldCount - report.newCount;
  bool deleted = removed >= 1;
  std::string verb = deleted ? "deleted" : "added";
  std::string preposition = deleted ? "from" : "to";
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(WriteRightAligned(console, "FINISHED", 38));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.Write("          You " + verb + " "));
  VORTANELLE_RETURN_IF_ERROR(WriteNumber(console, deleted ? removed : -removed, 4));
  VORTANELLE_RETURN_IF_ERROR(
      console.Write("  records " + preposition + " your NAME2.DAT file."));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(
      WriteRightAligned(console, "Your new files are now ready to use", 50));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.Write(
      "Run FRCHK.EXE to insure they are good before deleting your old files."));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  if (report.swapFailed) {
    VORTANELLE_RETURN_IF_ERROR(console.Write("Error in either erasing or killing"));
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
    VORTANELLE_RETURN_IF_ERROR(WriteWrapped(console, kUnfinishedCommit));
  }
  return WriteWrapped(console, "Your old files are kept in " + report.backupFolder);
}

// The closing prompt. Input that ends here ends the program as Enter does:
// the run is over and nothing is left to lose.
Status ShowClosing(Console& console, bool quit) {
  if (quit) {
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
    VORTANELLE_RETURN_IF_ERROR(WriteRightAligned(console, "User Terminated ", 43));
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  }
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(
      WriteRightAligned(console, "Press <ENTER> to exit to DOS", 48));
  std::string ignored;
  Status status = console.ReadLine(&ignored);
  return status.code() == kInputEnded ? Status::Ok() : status;
}

// The start screens until a directory with the data files is given or
// the user quits. The directory is locked for the rest of the run as soon
// as it is known, and a commit that a crash left unfinished in it is
// finished before anything else looks at its files.
Status AskForDataDirectory(Console& console, FileSystem& fs, std::string* data_path,
                           bool* quit, std::unique_ptr<DirectoryLock>* lock,
                           std::string* outcome) {
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(ShowStartScreens(console, data_path, quit));
    if (*quit) return Status::Ok();
    Status status = LockDataDirectory(fs, *data_path, lock);
    if (status.code() == kDirectoryBusy) return status;
    if (status.ok()) {
      // Before the presence test: a crash may have left INDIV2.DAT in the
      // backup folder with its successor not yet in place.
      Recovery recovery;
      status = RecoverDirectory(fs, *data_path, &recovery);
      if (!status.ok()) {
        if (!recovery.message.empty()) *outcome = recovery.message;
        return status;
      }
      VORTANELLE_RETURN_IF_ERROR(CheckDatabaseFiles(fs, *data_path));
      if (HasDataFiles(fs, *data_path)) return Status::Ok();
    }
    lock->reset();
    VORTANELLE_RETURN_IF_ERROR(ShowNotFound(console, *data_path));
  }
}

// Out of memory, or anything else unforeseen, ends the run like any other
// failure: the rebuild's own clean-up has removed its work files.
Status RebuildGuarded(Console& console, FileSystem& fs, const std::string& data_path,
                      const RunOptions& options, StopCheck stop, RebuildReport* report,
                      LocalTime clock, const RunSettings& settings) {
  try {
    return RebuildDatabase(console, fs, data_path, options, stop, report, clock, settings);
  } catch (const std::bad_alloc&) {
    return Status::Error(ENOMEM, data_path);
  } catch (...) {
    return Status::Error(EIO, data_path, "an unexpected fault");
  }
}

}  // namespace

int RunProgram(Console& console, FileSystem& fs, StopCheck stop, LocalTime clock,
               const RunSettings& settings) {
  Status status = console.Clear();
  std::string data_path;
  bool quit = false;
  std::unique_ptr<DirectoryLock> lock;
  std::string outcome = kNothingChanged;
  if (status.ok()) {
    status = AskForDataDirectory(console, fs, &data_path, &quit, &lock, &outcome);
  }
  if (!status.ok()) return ReportFailure(console, status, outcome);
  RunOptions options;
  if (!quit) {
    status = ShowOptionMenu(console, &options);
    quit = options.quitRequested;
  }
  bool committed = false;
  if (status.ok() && !quit) {
    RebuildReport report;
    status = RebuildGuarded(console, fs, data_path, options, stop, &report, clock, settings);
    committed = status.ok();
    if (!report.stuck.empty()) outcome = report.stuck;
    if (status.ok()) status = ShowReport(console, report);
  }
  if (status.ok()) status = ShowClosing(console, quit);
  if (!status.ok()) return ReportFailure(console, status, committed ? kChangeDone : outcome);
  return 0;
}

}  // namespace vortanelle
