#include "run/program.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "base/run_platform.h"
#include "commit/recovery.h"
#include "commit/work_files.h"
#include "console/text_wrap.h"
#include "dialogue/data_path.h"
#include "dialogue/option_menu.h"
#include "dialogue/start_screens.h"
#include "rebuild/run_options.h"
#include "rebuild/start_checks.h"
#include "run/dry_run.h"
#include "run/look_first.h"

namespace vortanelle {
namespace {

// Two rows below the prompt for the directory.
constexpr int kRecoveryNoticeRow = 7;

// Shown for a run that otherwise succeeded: ShowReport carries on after it and the exit status is
// still 0.
constexpr char kUnfinishedCommit[] =
    "The new files are in place, but vortanelle.journal could not be removed; "
    "the next start on this directory removes it.";

}  // namespace

// A quit at the request for a larger terminal is no failure: it ends
// the program as a quit at the menu does.
int ReportFailure(Console& console, const Status& status, std::string_view outcome) {
  // The full stop is added here, so sentences given to Status::Said must end without one.
  const std::string what = status.Describe() + ".";
  // Results are dropped from here on because the console itself may be what failed; the exit
  // status has to be returned all the same.
  static_cast<void>(console.EndLine());
  static_cast<void>(console.EndLine());
  static_cast<void>(WriteWrapped(console, what));
  static_cast<void>(WriteWrapped(console, outcome));
  static_cast<void>(console.Flush());
  static_cast<void>(console.ReportError(what + " " + std::string(outcome)));
  return ExitStatusOf(status);
}

// A short read, code 100, exits with 100. Zero, negative codes and those from 256 up give 1: a
// POSIX parent sees only the low eight bits, so 256 would look like success.
int ExitStatusOf(const Status& status) {
  int code = status.code();
  if (code == kUserQuit) return 0;
  return (code > 0 && code < 256) ? code : 1;
}

Status LockDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock) {
  Status status = fs.LockDirectory(directory, LockMode::kExclusive, lock);
  if (status.code() != kDirectoryBusy) return status;
  const std::string& holder = status.detail();
  return Status::Said(kDirectoryBusy, directory,
                      "VORTANELLE is already working on " + directory + ". " +
                          (holder.empty() ? "Wait until that run ends"
                                          : "Its lock is held by " + holder +
                                                ": wait until that ends, or ask its user to "
                                                "end it") +
                          ", then start again");
}

Status CheckDatabaseFiles(FileSystem& fs, const std::string& directory) {
  for (const char* usual : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
    std::string found;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, usual, &found));
    if (found.empty()) continue;
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(directory + found, &kind));
    if (kind == EntryKind::kLink) {
      return Status::Said(ELOOP, found,
                          found +
                              " is a symbolic link; run VORTANELLE on the directory that "
                              "holds the file itself");
    }
    // The index goes into the backup folder with the database, by a move
    // that takes only a file; it is PAF's to make again.
    if (std::string_view(usual) == "ALPHA.DAT") {
      if (kind == EntryKind::kFile) continue;
      const bool folder = kind == EntryKind::kDirectory;
      return Status::Said(folder ? EISDIR : EINVAL, found,
                          found + (folder ? " is a directory" : " is not a regular file") +
                              ", not PAF's index file, which a run takes away. Move it out of " +
                              directory + " (PAF makes its index again) and start again");
    }
    VORTANELLE_RETURN_IF_ERROR(CheckOwnerKept(fs, directory + found, found));
  }
  return Status::Ok();
}

Status CheckOwnerKept(FileSystem& fs, const std::string& path, const std::string& shown) {
  bool can = true;
  std::string owner;
  VORTANELLE_RETURN_IF_ERROR(fs.CanKeepOwner(path, &can, &owner));
  if (can) return Status::Ok();
  // The owner may be root itself, who is then the only one to name.
  const std::string or_root = owner == "root" ? "" : ", or as root";
  return Status::Said(EPERM, shown,
                      shown + " belongs to the user " + owner + "; run VORTANELLE as " + owner +
                          or_root + ", which keeps the owner");
}

namespace {

// Why the data files were not found goes below the title screen, which
// is drawn over the message and leaves these rows free.
constexpr int kNotFoundReasonRow = 16;

// After a start that finished or took back an interrupted run, files did
// change: `told` says how, in place of "No file was changed."
Status ShowNotFound(Console& console, const std::string& data_path, const Status& reason,
                    const std::string& told) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 22, 12, "Data Files not found in "));
  VORTANELLE_RETURN_IF_ERROR(console.Write(data_path));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.MoveTo(1, kNotFoundReasonRow));
  return WriteWrapped(console, reason.Describe() + ". " + (told.empty() ? kNothingChanged : told));
}

// The report's rows down to its two closing lines: two blank rows,
// FINISHED, a blank row, the count, a blank row and the two lines.
constexpr int kReportRows = 8;

// A dry run keeps the layout of the closing lines with its own two.
Status WriteOutcomeLines(Console& console, const RunSettings& settings) {
  // The number is the column where the text ends: the 35 characters of the usual line get 15
  // blanks before them.
  VORTANELLE_RETURN_IF_ERROR(WriteRightAligned(
      console,
      settings.dryRun ? "Dry run: no file was changed." : "Your new files are now ready to use",
      50));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.Write(
      settings.dryRun ? "The changes are listed in " + ReportPlace(settings) + "."
                      : "Run FRCHK.EXE to insure they are good before deleting your old files."));
  return console.EndLine();
}

// The rows of the closing screen that a text may take: the blank row and
// the closing prompt come after them, within the screen.
constexpr int kLastTextRow = kScreenRows - 2;

int RowsOf(std::string_view text) { return static_cast<int>(WrapWords(text, kTextWidth).size()); }

// What a user may do next, after the lines above: check the new files,
// undo the run, read what it changed. Each line goes where it fits whole
// above the closing prompt, so a long directory may leave one out.
Status WriteNextSteps(Console& console, const std::string& data_path, const std::string& folder,
                      int row) {
  const std::string lines[] = {
      "To check the new files: " + CommandFor("--check", data_path),
      "To undo this run:       " + CommandFor("--undo", data_path),
      "The changes are listed in " + folder + SeparatorOf(data_path) + kChangesName + ".",
  };
  for (const std::string& line : lines) {
    if (row + RowsOf(line) - 1 > kLastTextRow) continue;
    VORTANELLE_RETURN_IF_ERROR(WriteWrapped(console, line));
    row += RowsOf(line);
  }
  return Status::Ok();
}

// `row` is the cursor's when the report begins.
Status ShowReport(Console& console, const RebuildReport& report, const RunSettings& settings,
                  const std::string& data_path, int row) {
  int64_t removed = report.oldCount - report.newCount;
  bool deleted = removed >= 1;
  // A dry run tells what the run would do, in the same layout.
  std::string verb =
      settings.dryRun ? (deleted ? "would delete" : "would add") : (deleted ? "deleted" : "added");
  std::string preposition = deleted ? "from" : "to";
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(WriteRightAligned(console, "FINISHED", 38));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.Write("          You " + verb + " "));
  VORTANELLE_RETURN_IF_ERROR(WriteNumber(console, deleted ? removed : -removed, 4));
  VORTANELLE_RETURN_IF_ERROR(console.Write("  records " + preposition + " your NAME2.DAT file."));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(WriteOutcomeLines(console, settings));
  if (settings.dryRun) return Status::Ok();
  row += kReportRows;
  if (report.swapFailed) {
    VORTANELLE_RETURN_IF_ERROR(console.Write("Error in either erasing or killing"));
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
    VORTANELLE_RETURN_IF_ERROR(WriteWrapped(console, kUnfinishedCommit));
    row += 1 + RowsOf(kUnfinishedCommit);
  }
  const std::string kept = "Your old files are kept in " + report.backupFolder;
  VORTANELLE_RETURN_IF_ERROR(WriteWrapped(console, kept));
  return WriteNextSteps(console, data_path, report.backupFolder, row + RowsOf(kept));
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
  VORTANELLE_RETURN_IF_ERROR(WriteRightAligned(console, "Press <ENTER> to exit to DOS", 48));
  std::string ignored;
  Status status = console.ReadLine(&ignored);
  // Only the end of input is forgiven. Another console failure goes back to RunProgram, which
  // reports it with the outcome of the run.
  return status.code() == kInputEnded ? Status::Ok() : status;
}

// Below the directory as typed: what the start did to an interrupted run,
// the first thing it tells (plain lines give it before the menu).
Status ShowRecoveryNotice(Console& console, const std::string& told) {
  int row = kRecoveryNoticeRow;
  for (const std::string& line : WrapWords(told, kTextWidth)) {
    VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 1, row++, line));
  }
  return console.Flush();
}

// The start screens until a directory with the data files is given or
// the user quits. The directory is locked for the run's work as soon
// as it is known.
Status AskForDataDirectory(Console& console, FileSystem& fs, std::string* data_path, bool* quit,
                           std::unique_ptr<DirectoryLock>* lock,
                           std::unique_ptr<ConfinedFileSystem>* held, std::string* outcome,
                           bool dry_run, std::string* told) {
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(ShowStartScreens(console, data_path, quit));
    if (*quit) return Status::Ok();
    Status not_found;
    VORTANELLE_RETURN_IF_ERROR(
        OpenDataDirectory(fs, *data_path, lock, held, &not_found, outcome, dry_run, told));
    if (!told->empty()) VORTANELLE_RETURN_IF_ERROR(ShowRecoveryNotice(console, *told));
    if (not_found.ok()) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(ShowNotFound(console, *data_path, not_found, *told));
  }
}

// A dry run's record of changes goes to its file before the closing
// screen names it, or to the caller for standard output.
Status DeliverDryRunReport(FileSystem& fs, HeldReport& held, const std::string& data_path,
                           const RebuildReport& report, std::string* dry_run_report) {
  if (held.folder != nullptr) {
    return WriteReportFile(fs, held, data_path, report.changes);
  }
  if (dry_run_report != nullptr) *dry_run_report = report.changes;
  return Status::Ok();
}

}  // namespace

// The directory as locked, held once for the whole run. A failure to
// hold it may pass: it is tried once more, as the recovery always did.
static Status ConfineOnce(FileSystem& fs, const std::string& directory,
                          std::unique_ptr<ConfinedFileSystem>* held) {
  Status status = ConfinedFileSystem::Confine(fs, directory, held);
  if (!status.ok()) status = ConfinedFileSystem::Confine(fs, directory, held);
  return status;
}

// Before the presence test: a crash may have left INDIV2.DAT in the
// backup folder with its successor not yet in place.
Status OpenDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock,
                         std::unique_ptr<ConfinedFileSystem>* held, Status* not_found,
                         std::string* outcome, bool dry_run, std::string* told) {
  *not_found = Status::Ok();
  held->reset();
  // What a start did to a directory the user then left is told for that
  // directory only; this one starts with nothing changed.
  *outcome = kNothingChanged;
  if (told != nullptr) told->clear();
  Status status = LockDataDirectory(fs, directory, lock);
  if (status.code() == kDirectoryBusy) return status;
  if (!status.ok()) {
    *not_found = WhyNoDirectory(fs, directory, status);
    return Status::Ok();
  }
  VORTANELLE_RETURN_IF_ERROR(ConfineOnce(fs, directory, held));
  FileSystem& in = **held;
  if (dry_run) VORTANELLE_RETURN_IF_ERROR(CheckNothingLeftOver(in, directory));
  if (!dry_run) {
    Recovery recovery;
    status = RecoverDirectory(in, directory, &recovery);
    // From here a failure or a stop says what the start did to the files.
    if (!recovery.told.empty()) *outcome = recovery.told;
    if (told != nullptr) *told = recovery.told;
    if (!status.ok()) {
      if (!recovery.message.empty()) *outcome = recovery.message;
      return status;
    }
  }
  VORTANELLE_RETURN_IF_ERROR(CheckDatabaseFiles(in, directory));
  *not_found = TestPresence(in, directory);
  if (!not_found->ok()) {
    held->reset();
    lock->reset();
    return Status::Ok();
  }
  return CheckRunCanWrite(in, directory);
}

Status RebuildGuarded(PassProgress& progress, FileSystem& fs, const std::string& data_path,
                      const RunOptions& options, RunClock& clock, RebuildReport* report,
                      const RunSettings& settings) {
  try {
    return RebuildDatabase(progress, fs, data_path, options, clock, report, settings);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(data_path);
  } catch (...) {
    return Status::Error(EIO, data_path, "an unexpected fault");
  }
}

int RunProgram(Console& console, FileSystem& fs, RunClock& clock, const RunSettings& settings,
               std::string* dry_run_report) {
  Status status = console.Clear();
  std::string data_path;
  bool quit = false;
  std::unique_ptr<DirectoryLock> lock;
  std::unique_ptr<ConfinedFileSystem> held;
  HeldReport report_file;
  std::string outcome = kNothingChanged;
  std::string told;
  if (status.ok()) {
    status = AskForDataDirectory(console, fs, &data_path, &quit, &lock, &held, &outcome,
                                 settings.dryRun, &told);
  }
  if (status.ok() && !quit && settings.dryRun) {
    status = CheckReportPath(fs, *held, settings.reportPath, data_path, &report_file);
  }
  if (status.ok() && !quit) status = LookOrAsk(console, *held, data_path, &quit);
  if (!status.ok()) return ReportFailure(console, status, outcome);
  RunOptions options;
  if (!quit) {
    status = ShowOptionMenu(console, &options, told);
    quit = options.quitRequested;
  }
  bool committed = false;
  if (status.ok() && !quit) {
    RebuildReport report;
    ScreenProgress progress(console);
    status = RebuildGuarded(progress, *held, data_path, options, clock, &report, settings);
    committed = status.ok() && !settings.dryRun;
    if (!report.stuck.empty()) outcome = report.stuck;
    if (status.ok() && settings.dryRun) {
      status = DeliverDryRunReport(*held, report_file, data_path, report, dry_run_report);
    }
    if (status.ok()) {
      status = ShowReport(console, report, settings, data_path, progress.NextRow());
    }
  }
  // The run's work is done and shown: another start may look at the
  // directory (--check, --undo --list) while this one waits for Enter.
  if (status.ok()) status = console.Flush();
  held.reset();
  lock.reset();
  if (status.ok()) status = ShowClosing(console, quit);
  if (!status.ok()) return ReportFailure(console, status, committed ? kChangeDone : outcome);
  return 0;
}

}  // namespace vortanelle
