#include "run/undo.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "base/ascii_case.h"
#include "base/outcome_texts.h"
#include "base/run_platform.h"
#include "commit/commit.h"
#include "commit/pending_list.h"
#include "commit/recovery.h"
#include "commit/work_files.h"
#include "console/text_wrap.h"
#include "dialogue/data_path.h"
#include "files/confined_file_system.h"
#include "rebuild/change_log.h"
#include "rebuild/rebuild.h"
#include "run/program.h"

namespace vortanelle {
namespace {

// Wrapped between words: directory and folder names make the lines long.
Status WriteLine(Console& console, const std::string& text = {}) {
  return WriteWrapped(console, text);
}

// The backup folder names among `names`, newest first.
std::vector<std::string> BackupFoldersNewestFirst(const std::vector<std::string>& names) {
  // The tuple's order is the sort order: stamp as text, which is also time order, then the suffix
  // as a number, so that "-10" comes after "-2" instead of before it.
  std::vector<std::tuple<std::string, int, std::string>> found;
  for (const std::string& name : names) {
    std::string stamp;
    int n = 0;
    if (ParseBackupFolderName(name, &stamp, &n)) found.emplace_back(stamp, n, name);
  }
  // Sorting through reverse iterators leaves the greatest entry first.
  std::sort(found.rbegin(), found.rend());
  std::vector<std::string> folders;
  for (const auto& entry : found) folders.push_back(std::get<2>(entry));
  return folders;
}

// The counts stand near the top of a changes.txt; a list of many folders
// reads no more of each, whatever its size.
constexpr uint64_t kCountedChangesBytes = 8 << 10;

// The first line of the changes.txt that an undo leaves in the folder of
// the files it replaced, by which the list tells it from a run's.
constexpr char kUndoRecordTitle[] = "VORTANELLE undo";

// "name records 249 -> 205, 120 individual and 40 marriage records
// rewritten", from the record of changes a run kept.
std::string RunCounts(const std::string& changes) {
  if (changes.starts_with(kUndoRecordTitle)) return "the files an undo replaced";
  const RecordedCounts counts = ReadRecordedCounts(changes);
  if (!counts.complete()) return "no counts in its changes.txt";
  return "name records " + std::to_string(counts.nameRecordsBefore) + " -> " +
         std::to_string(counts.nameRecordsAfter) + ", " +
         std::to_string(counts.individualsRewritten) + " individual and " +
         std::to_string(counts.marriagesRewritten) + " marriage records rewritten";
}

// The folder's name, then the time of its run and its counts, and why it
// cannot be put back when its manifest does not hold.
std::string DescribeBackup(FileSystem& fs, const std::string& dir, const std::string& name) {
  std::string stamp;
  int n = 0;
  ParseBackupFolderName(name, &stamp, &n);
  const std::string folder_dir = dir + name + "/";
  std::string changes, manifest;
  std::vector<ManifestEntry> kept;
  std::string line = "  " + ReadableStamp(stamp) + ": " +
                     (ReadOwnFile(fs, folder_dir, kChangesName, &changes, kCountedChangesBytes).ok()
                          ? RunCounts(changes)
                          : std::string("no changes.txt"));
  if (!ReadOwnFile(fs, folder_dir, kManifestName, &manifest, kLargestManifest).ok() ||
      !ParseManifest(manifest, &kept)) {
    line += "; it cannot be put back, as its manifest.txt is missing or damaged";
  } else if (const std::string missing = FirstUnnamedDatabaseFile(kept); !missing.empty()) {
    line += "; it cannot be put back, as its manifest.txt does not name " + missing;
  }
  return name + "\n" + line + "\n";
}

class Undo {
 public:
  Undo(Console& console, FileSystem& fs, std::string directory, RunClock& clock,
       std::string requested, std::string recovered, bool yes)
      : console_(console),
        fs_(fs),
        dir_(std::move(directory)),
        clock_(clock),
        requested_(std::move(requested)),
        recovered_(std::move(recovered)),
        yes_(yes),
        work_files_(fs, dir_) {}

  int Run() {
    // What the start finished or took back is told before anything else.
    Status status = recovered_.empty() ? Status::Ok() : WriteLine(console_, recovered_);
    if (status.ok()) status = FindBackup();
    if (status.ok() && folder_.empty()) {
      status = WriteLine(console_, "No backup " + (requested_.empty() ? "" : requested_ + " ") +
                                       "of a VORTANELLE run was found in " + dir_ + ". " +
                                       kNothingChanged);
      return status.ok() ? kNoBackup : Fail(status);
    }
    if (status.ok()) status = CheckBackup();
    if (status.ok()) status = CheckOwnersKept();
    if (!status.ok()) status = WithWayForward(status);
    bool confirmed = false;
    if (status.ok()) status = ShowPlan();
    if (status.ok()) status = AskConfirmation(&confirmed);
    if (status.ok() && !confirmed) {
      // The start's own change, told first, stands.
      status =
          WriteLine(console_, recovered_.empty() ? kNothingChanged : "The undo changed nothing.");
      return status.ok() ? kUndoDeclined : Fail(status);
    }
    if (status.ok()) status = Restore();
    if (!status.ok()) return Fail(status);
    if (int signal = clock_.StopSignal(); signal != 0) {
      // Too late to take back: the stop ends the program, not the undo.
      return ReportFailure(console_, Status::StoppedBy(signal),
                           "The undo was finished before the stop: the files of " + folder_ +
                               " are in place, and the files they replaced are kept in " +
                               replaced_folder_ + ".");
    }
    status = WriteLine(console_, "The files of " + folder_ + " are back in place. The files " +
                                     "they replaced are kept in " + replaced_folder_ + ".");
    if (status.ok()) {
      status = WriteLine(console_, "Both folders stay; delete them when you no longer need them.");
    }
    return status.ok() ? 0 : Fail(status);
  }

 private:
  // The newest backup folder, or the one asked for, and the newer ones;
  // a regular file of such a name is none, and a link is refused rather
  // than followed.
  Status FindBackup() {
    std::vector<std::string> names;
    VORTANELLE_RETURN_IF_ERROR(fs_.List(dir_, &names));
    std::vector<std::string> newer;
    // Names come newest first, so the directories passed on the way to the wanted one are exactly
    // the newer ones. A requested name is only compared with names listed in the directory, never
    // opened as a path, so "../x" finds nothing.
    for (const std::string& name : BackupFoldersNewestFirst(names)) {
      const bool wanted = requested_.empty() || name == requested_;
      EntryKind kind = EntryKind::kMissing;
      VORTANELLE_RETURN_IF_ERROR(fs_.Kind(dir_ + name, &kind));
      // This must come before the directory test below, which would pass over a link and quietly
      // choose an older backup. A link that was not asked for is just skipped.
      if (kind == EntryKind::kLink && wanted) {
        return Refusal(name, name + " is a symbolic link");
      }
      if (kind != EntryKind::kDirectory) continue;
      if (!wanted) {
        newer.push_back(name);
        continue;
      }
      folder_ = name;
      newer_ = std::move(newer);
      return Status::Ok();
    }
    return Status::Ok();
  }

  Status Refusal(const std::string& name, const std::string& why) const {
    return Status::Said(kJournal, dir_ + name, why);
  }

  // Every file the manifest names must be in the folder as the run kept
  // it, before anything is moved.
  Status CheckBackup() {
    const std::string folder_dir = dir_ + folder_ + "/";
    std::string text;
    Status status = ReadOwnFile(fs_, folder_dir, kManifestName, &text, kLargestManifest);
    if (status.code() == ENOENT) {
      return Refusal(folder_,
                     folder_ + " has no " + kManifestName + ", so what it holds cannot be checked");
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    if (!ParseManifest(text, &kept_)) {
      return Refusal(folder_,
                     "the " + std::string(kManifestName) + " of " + folder_ + " is damaged");
    }
    if (const std::string missing = FirstUnnamedDatabaseFile(kept_); !missing.empty()) {
      return Refusal(folder_, "the " + std::string(kManifestName) + " of " + folder_ +
                                  " does not name " + missing +
                                  ", so putting it back would mix two databases");
    }
    for (const ManifestEntry& entry : kept_) {
      EntryKind kind = EntryKind::kMissing;
      VORTANELLE_RETURN_IF_ERROR(fs_.Kind(folder_dir + entry.name, &kind));
      if (kind == EntryKind::kMissing) {
        return Refusal(folder_, entry.name + " is missing from " + folder_);
      }
      if (kind != EntryKind::kFile) {
        return Refusal(folder_, entry.name + " in " + folder_ + " is not a regular file");
      }
      FileDigest digest;
      VORTANELLE_RETURN_IF_ERROR(DigestFile(fs_, folder_dir + entry.name, &digest));
      if (!(digest == entry.digest)) {
        return Refusal(folder_, entry.name + " in " + folder_ + " is not as the run kept it");
      }
    }
    return Status::Ok();
  }

  // The files the undo copies out of the folder keep their owner, which
  // must be known to be possible before the question, not after it.
  Status CheckOwnersKept() {
    for (const ManifestEntry& entry : kept_) {
      VORTANELLE_RETURN_IF_ERROR(
          CheckOwnerKept(fs_, dir_ + folder_ + "/" + entry.name, entry.name + " in " + folder_));
    }
    return Status::Ok();
  }

  // A plain undo stopped by its newest folder says how to reach the
  // others.
  Status WithWayForward(const Status& status) const {
    if (!requested_.empty() || status.code() != kJournal) return status;
    return Status::Said(status.code(), status.file(),
                        status.Describe() + ". The other backup folders are listed by  " +
                            CommandFor("--undo --list", dir_) +
                            "  and one of them is put back by  " + CommandFor("--undo", dir_) +
                            " FOLDER");
  }

  Status ShowPlan() {
    std::string stamp;
    int n = 0;
    // folder_ came from BackupFoldersNewestFirst, so it parses, and stamp is set for the text
    // below.
    ParseBackupFolderName(folder_, &stamp, &n);
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_, "VORTANELLE undo"));
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_));
    VORTANELLE_RETURN_IF_ERROR(
        WriteLine(console_, (newer_.empty() ? "The newest backup in " : "The backup in ") + dir_ +
                                " is " + folder_ + ", kept by the run of " + ReadableStamp(stamp) +
                                ". It puts back:"));
    for (const ManifestEntry& entry : kept_) {
      VORTANELLE_RETURN_IF_ERROR(WriteLine(console_, "  " + entry.name));
    }
    if (!newer_.empty()) VORTANELLE_RETURN_IF_ERROR(WriteNewerRuns());
    VORTANELLE_RETURN_IF_ERROR(
        WriteLine(console_,
                  "The files now in their place go into a new backup folder, so that this "
                  "undo can be undone too. The backup folder stays."));
    VORTANELLE_RETURN_IF_ERROR(WriteLine(console_));
    // Written without ending the line, so that AskConfirmation can echo the key right after the
    // question.
    return console_.Write("Put these files back? (y/n) ");
  }

  // Putting an older backup back also takes away what every run (or
  // undo) after it did; their backups stay.
  Status WriteNewerRuns() {
    std::string list;
    for (size_t i = 0; i < newer_.size(); ++i) {
      // Joins the names as a sentence would: "A", "A and B", "A, B and C". The last one gets " and
      // ", the ones between get ", ".
      list += (i == 0 ? "" : i + 1 == newer_.size() ? " and " : ", ") + newer_[i];
    }
    const bool one = newer_.size() == 1;
    return WriteLine(console_, std::string(one ? "A newer run" : "Newer runs") +
                                   " changed the database after that one (" +
                                   (one ? "its backup is " : "their backups are ") + list +
                                   "): " + (one ? "its" : "their") + " changes are lost too.");
  }

  // --yes answers as a y typed would, and shows it so.
  Status AskConfirmation(bool* confirmed) {
    if (yes_) {
      *confirmed = true;
      VORTANELLE_RETURN_IF_ERROR(console_.Write("y (--yes)"));
      return console_.EndLine();
    }
    for (;;) {
      int key = 0;
      VORTANELLE_RETURN_IF_ERROR(console_.ReadKey(&key));
      key = UpperCaseChar(key);
      if (key == 'Y' || key == 'N') {
        *confirmed = key == 'Y';
        VORTANELLE_RETURN_IF_ERROR(console_.Write(std::string(1, static_cast<char>(key))));
        return console_.EndLine();
      }
    }
  }

  // Copies of the kept files are made beside the database first; the
  // commit then keeps the files now in place in a new backup folder and
  // puts the copies over them.
  Status Restore() {
    SwapFiles files;
    VORTANELLE_RETURN_IF_ERROR(FindCurrentFiles(&files));
    VORTANELLE_RETURN_IF_ERROR(FindPermissions());
    // What the undo made beside the database goes unless its commit was
    // decided and kept.
    std::vector<std::string> made;
    for (const ManifestEntry& entry : kept_) made.push_back(UndoCopyNameFor(entry.name));
    made.push_back(kChangesDraftName);
    made.push_back(kManifestDraftName);
    for (const std::string& name : made) work_files_.Note(name);
    work_files_.NotePendingList();
    VORTANELLE_RETURN_IF_ERROR(WritePendingList(fs_, dir_, made, PrivateRights()));
    VORTANELLE_RETURN_IF_ERROR(MakeCopies(&files));
    VORTANELLE_RETURN_IF_ERROR(WriteNotes(files));
    VORTANELLE_RETURN_IF_ERROR(ChooseBackupFolder(fs_, dir_, clock_.LocalNow(), &files.folder));
    replaced_folder_ = files.folder;
    CommitPlan plan = MakeSwapPlan(dir_, files);
    // The last look before the journal, as a run makes it.
    VORTANELLE_RETURN_IF_ERROR(CheckCurrentUnchanged());
    VORTANELLE_RETURN_IF_ERROR(StopRequested(clock_));
    VORTANELLE_RETURN_IF_ERROR(WriteJournal(fs_, plan, PrivateRights()));
    work_files_.CommitDecided();
    CommitOutcome outcome = CommitOutcome::kStuck;
    Status status = ApplyJournal(fs_, plan, &outcome, &stuck_, [&](FileSystem& held) {
      for (CurrentFile& current : current_) {
        VORTANELLE_RETURN_IF_ERROR(
            CheckKeptFile(held, plan, current.name, current.identity, current.file.get()));
      }
      return StopRequested(clock_);
    });
    CloseCurrentFiles();
    if (outcome == CommitOutcome::kTakenBack) {
      work_files_.CommitTakenBack();
      stuck_ = "The undo was taken back: your files are as they were before it.";
    }
    return status;
  }

  // A file changed by another program since it was read for the manifest
  // would lose that change in the new backup folder.
  Status CheckCurrentUnchanged() {
    for (CurrentFile& current : current_) {
      FileIdentity held, named;
      Status status = current.file->Identify(&held);
      if (status.ok()) status = fs_.Identify(dir_ + current.name, &named);
      if (status.ok() && held == current.identity && named == current.identity) continue;
      return ChangedWhileWorking(current.name);
    }
    return Status::Ok();
  }

  void CloseCurrentFiles() {
    for (CurrentFile& current : current_) {
      if (current.file) static_cast<void>(current.file->Close());
      current.file.reset();
    }
  }

  // The files of the database now in place, which the undo keeps; a link
  // among them is refused, as a run refuses it.
  Status FindCurrentFiles(SwapFiles* files) {
    for (const char* usual : kKeptFileNames) {
      std::string found;
      VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, usual, &found));
      if (found.empty()) continue;
      EntryKind kind = EntryKind::kMissing;
      VORTANELLE_RETURN_IF_ERROR(fs_.Kind(dir_ + found, &kind));
      if (kind != EntryKind::kFile) {
        return Refusal(found, found + " in " + dir_ + " is not a regular file");
      }
      // Held from here to the commit, read through the handle, so that
      // any change since shows in its identity.
      CurrentFile current;
      current.name = found;
      VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + found, OpenMode::kRead, &current.file));
      VORTANELLE_RETURN_IF_ERROR(current.file->Identify(&current.identity));
      VORTANELLE_RETURN_IF_ERROR(DigestOpenFile(*current.file, found, &current.digest));
      files->kept.push_back({found, current.digest, true, current.identity});
      current_.push_back(std::move(current));
    }
    return Status::Ok();
  }

  // The owner, group and ACL of the first kept file, the most private in
  // practice: the run made every one of them from the same database. Of
  // the permission bits only those that every database file has, those
  // put back and those that go into the new backup folder.
  WorkFileRights PrivateRights() const {
    return {dir_ + folder_ + "/" + kept_.front().name, permissions_};
  }

  // Done once, before the first file is made.
  Status FindPermissions() {
    uint32_t now = 0, kept = 0;
    VORTANELLE_RETURN_IF_ERROR(PermissionsOfDatabase(fs_, dir_, &now));
    VORTANELLE_RETURN_IF_ERROR(PermissionsOfDatabase(fs_, dir_ + folder_ + "/", &kept));
    permissions_ = now & kept;
    return Status::Ok();
  }

  Status MakeCopies(SwapFiles* files) {
    for (const ManifestEntry& entry : kept_) {
      const std::string source = dir_ + folder_ + "/" + entry.name;
      const std::string copy = UndoCopyNameFor(entry.name);
      std::string bytes;
      VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs_, source, &bytes));
      VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, copy));
      VORTANELLE_RETURN_IF_ERROR(WritePrivateFile(fs_, dir_ + copy, source, bytes));
      FileDigest digest;
      VORTANELLE_RETURN_IF_ERROR(DigestFile(fs_, dir_ + copy, &digest));
      if (!(digest == entry.digest)) {
        return Status::Error(kSelfCheck, copy, "it does not read back as written");
      }
      std::string target = entry.name;
      for (const SwapFiles::Kept& current : files->kept) {
        if (UsualNameOf(current.name) == UsualNameOf(entry.name)) target = current.name;
      }
      files->replacements.push_back({copy, target, digest});
    }
    return Status::Ok();
  }

  Status WriteNotes(const SwapFiles& files) {
    std::vector<ManifestEntry> entries;
    for (const SwapFiles::Kept& kept : files.kept) entries.push_back({kept.name, kept.digest});
    VORTANELLE_RETURN_IF_ERROR(WriteManifestDraft(fs_, dir_, entries, PrivateRights()));
    const std::string text = std::string(kUndoRecordTitle) + "\n\nThese are the files of " + dir_ +
                             " that the undo of " + folder_ +
                             " replaced.\nTo put them back:  vortanelle --undo " + dir_ + "\n";
    return WritePrivateFile(fs_, dir_ + kChangesDraftName, PrivateRights(), text);
  }

  int Fail(const Status& status) {
    return ReportFailure(console_, status,
                         !stuck_.empty()      ? stuck_
                         : recovered_.empty() ? std::string(kNothingChanged)
                                              : recovered_);
  }

  struct CurrentFile {
    std::string name;
    std::unique_ptr<File> file;
    FileIdentity identity;  // as opened
    FileDigest digest;
  };

  Console& console_;
  FileSystem& fs_;
  const std::string dir_;
  RunClock& clock_;
  const std::string requested_;  // the folder asked for; empty: the newest
  const std::string recovered_;  // what the start finished or took back, or empty
  const bool yes_;               // the question is answered y
  std::string folder_;
  std::vector<std::string> newer_;  // backup folders newer than folder_, newest first
  std::string replaced_folder_;
  std::vector<ManifestEntry> kept_;
  std::vector<CurrentFile> current_;  // the files the undo replaces
  uint32_t permissions_ = 07777;      // of what the undo writes for itself
  std::string stuck_;
  // Declared after dir_ because members are initialised in the order of declaration and this one
  // is built from dir_.
  WorkFileGuard work_files_;
};

}  // namespace

// Goes by the names alone; whether the entry is a directory is for the caller to check.
std::string NewestBackupFolder(const std::vector<std::string>& names) {
  std::vector<std::string> folders = BackupFoldersNewestFirst(names);
  return folders.empty() ? std::string() : folders.front();
}

int RunUndo(Console& console, FileSystem& fs, const std::string& typed_directory, RunClock& clock,
            const std::string& folder, bool yes) {
  const std::string dir = NormalisePlatformDataPath(typed_directory);
  std::unique_ptr<DirectoryLock> lock;
  Status status = LockDataDirectory(fs, dir, &lock);
  // Every file of the undo is reached through the data directory as it
  // was locked, and the backup folders as they were first found or made.
  std::unique_ptr<ConfinedFileSystem> held;
  if (status.ok()) status = ConfinedFileSystem::Confine(fs, dir, &held);
  Recovery recovery;
  if (status.ok()) status = RecoverDirectory(*held, dir, &recovery);
  if (!status.ok()) {
    return ReportFailure(console, status,
                         !recovery.message.empty() ? recovery.message
                         : !recovery.told.empty()  ? recovery.told
                                                   : kNothingChanged);
  }
  // A shell completes a folder's name with a separator.
  std::string name = folder;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  return Undo(console, *held, dir, clock, name, recovery.told, yes).Run();
}

// A folder of the list and what it holds; under a shared lock, so that no
// run changes the folders while they are read.
BackupListing ListBackups(FileSystem& fs, const std::string& typed_directory) {
  const std::string dir = NormalisePlatformDataPath(typed_directory);
  BackupListing listing;
  std::unique_ptr<DirectoryLock> lock;
  std::vector<std::string> names;
  Status status = fs.LockDirectory(dir, LockMode::kShared, &lock);
  std::unique_ptr<ConfinedFileSystem> held;
  if (status.ok()) status = ConfinedFileSystem::Confine(fs, dir, &held);
  if (status.ok()) status = held->List(dir, &names);
  std::string journal;
  if (status.ok()) status = FindEntry(*held, dir, kJournalName, &journal);
  for (const std::string& name : BackupFoldersNewestFirst(names)) {
    if (!status.ok()) break;
    EntryKind kind = EntryKind::kMissing;
    status = held->Kind(dir + name, &kind);
    if (!status.ok() || kind != EntryKind::kDirectory) continue;
    listing.report += DescribeBackup(*held, dir, name);
  }
  if (!status.ok()) {
    listing.status = status.code();
    listing.error = status.Describe() + ". " + std::string(kNothingChanged) + "\n";
    return listing;
  }
  if (listing.report.empty()) {
    listing.status = kNoBackup;
    listing.report = "No backup of a VORTANELLE run was found in " + dir + ".\n";
    return listing;
  }
  listing.report = "Backup folders in " + dir + ", newest first:\n" + listing.report +
                   "To put one back:  vortanelle --undo " + dir + " FOLDER\n";
  if (!journal.empty()) {
    listing.report +=
        "A run or undo was interrupted here; the next start of vortanelle on\n"
        "this directory finishes it.\n";
  }
  return listing;
}

}  // namespace vortanelle
