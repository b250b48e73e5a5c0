#include "rebuild/rebuild.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/outcome_texts.h"
#include "base/run_platform.h"
#include "commit/checksum.h"
#include "commit/commit.h"
#include "commit/pending_list.h"
#include "commit/work_files.h"
#include "files/confined_file_system.h"
#include "files/record_blocks.h"
#include "paf/database_check.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "rebuild/change_log.h"
#include "rebuild/passes.h"
#include "rebuild/place_edits.h"
#include "rebuild/start_checks.h"

namespace vortanelle {
namespace {

constexpr size_t kWriteBlockBytes = 1 << 20;
constexpr int kProgressColumn = 47;
constexpr int kIndividualProgressRow = 5;
constexpr int kMarriageProgressRow = 9;

// "Processing names in" and the next line read as one phrase.
constexpr PlacedLine kProgressScreen[] = {
    {25, 2, "***    STANDBY   ***", 1},
    {25, 4, "Processing names in ", 1},
    {20, 5, "Individual record  RIN # ", 1},
};
constexpr PlacedLine kMarriageLines[] = {
    {25, 8, "Processing names in ", 1},
    {21, 9, "Marriage record MRIN # ", 1},
};

class Rebuild {
 public:
  Rebuild(PassProgress& progress, FileSystem& fs, const std::string& directory,
          const RunOptions& options, const RunSettings& settings, RunClock& clock)
      : progress_(progress),
        fs_(fs),
        dir_(directory),
        options_(options),
        settings_(settings),
        clock_(clock),
        now_(clock.LocalNow()),
        work_files_(fs, directory) {}

  // Whatever way the run ends, an exception included, what it made beside
  // the database goes unless the commit was decided and kept: the files
  // are closed here, and work_files_ removes them.
  ~Rebuild() {
    if (!work_files_.decided()) CloseAll();
  }

  Status Run(RebuildReport* report) {
    Status status = PrepareAndRunPasses();
    // Only now that the pending list is on the disk may a work file be.
    if (status.ok()) SyncInBackground({&new_individuals_, &new_marriages_});
    if (status.ok()) NoteCounts(report);
    if (status.ok()) status = ChooseBackupFolder(fs_, dir_, now_, &report->backupFolder);
    if (status.ok() && !settings_.dryRun) SettleNames();
    // The disk takes the new files while they are read back and checked;
    // only then is the run's wait for them.
    if (status.ok()) status = WriteNameFile();
    if (status.ok()) SyncInBackground({&new_names_});
    // A dry run ends after the check, its work files removed by the
    // destructor; the folder was only chosen, not made.
    if (settings_.dryRun) {
      if (status.ok()) status = VerifyNewFiles();
      if (status.ok()) status = StopRequested(clock_);
      return status.ok() ? EndDryRun(report) : status;
    }
    // The drafts and the journal's draft go to the disk with the files
    // they name, while those are read back and checked: one wait for all
    // of them. A draft is a work file, removed when the check fails, and
    // no start acts on a journal's draft.
    CommitPlan plan;
    if (status.ok()) status = WriteManifest();
    if (status.ok()) {
      status = WriteDraft(kChangesDraftName, FormatChanges(report->backupFolder), &changes_draft_);
    }
    if (status.ok()) status = MakePlan(report->backupFolder, &plan);
    std::unique_ptr<File> journal;
    if (status.ok()) status = StartJournal(plan, &journal);
    if (status.ok()) status = VerifyNewFiles();
    if (status.ok()) status = StopRequested(clock_);
    if (status.ok()) status = SyncWorkFiles();
    if (status.ok()) status = CheckUnchanged(/*by_name=*/false);
    if (status.ok()) status = CheckUnchanged(/*by_name=*/true);
    // The last look before the journal is put in place: the wait for the
    // syncs above is the longest of the run, and a stop during it must
    // still leave every file as it was.
    if (status.ok()) status = StopRequested(clock_);
    if (status.ok()) status = FinishJournal(fs_, plan, std::move(journal));
    if (journal) static_cast<void>(journal->Close());
    if (!status.ok()) return status;
    // The journal's flush is a long wait too, and the moves that follow it
    // set each old file's status change time anew: the edit that only that
    // time shows is looked for once more before them.
    status = CheckUnchangedBeforeTheMoves();
    if (!status.ok()) return status;
    // Decided: from here a crash is finished at the next start, and a step
    // that fails twice has the done ones taken back.
    work_files_.CommitDecided();
    CommitOutcome outcome = CommitOutcome::kStuck;
    status = ApplyJournal(
        fs_, plan, &outcome, &report->stuck,
        [this, &plan](FileSystem& held) { return CheckKeptFiles(held, plan); },
        SyncsInBackground());
    // Held open until here for the check; they were only read.
    static_cast<void>(CloseOldFiles());
    switch (outcome) {
      case CommitOutcome::kDone:
        return status;
      case CommitOutcome::kLeftOver:
        report->swapFailed = true;
        return Status::Ok();
      case CommitOutcome::kTakenBack:
        work_files_.CommitTakenBack();
        return status;
      case CommitOutcome::kStuck:
        return status;
    }
    return status;
  }

 private:
  // The pending list's directory flush waits on the disk beside the
  // making of the work files and the passes, which sync none of them.
  Status PrepareAndRunPasses() {
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("NAME2.DAT", &names_));
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("INDIV2.DAT", &individuals_));
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("MARR2.DAT", &marriages_));
    // No work file is made until the list is in place.
    work_files_.NotePendingList();
    std::unique_ptr<File> pending;
    Status status =
        StartPendingList(fs_, dir_,
                         {NewFileNameFor(names_.name), NewFileNameFor(individuals_.name),
                          NewFileNameFor(marriages_.name), kChangesDraftName, kManifestDraftName},
                         PrivateRights(), &pending);
    if (!status.ok()) return DirectoryRefusal(status);
    // The old names are read while the list goes to the disk; Finish
    // follows whatever the reading gave, so that no draft is left.
    tree_.emplace(options_.usaChoice == UsaChoice::kPut);
    Status loaded = LoadOldNames();
    Status worked;
    status = FinishPendingList(
        fs_, dir_, std::move(pending),
        [&] {
          if (loaded.ok()) worked = MakeNewFilesAndRunPasses();
          return worked;
        },
        SyncsInBackground());
    VORTANELLE_RETURN_IF_ERROR(loaded);
    VORTANELLE_RETURN_IF_ERROR(worked);
    return status.ok() ? status : DirectoryRefusal(status);
  }

  Status MakeNewFilesAndRunPasses() {
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(names_, &new_names_));
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(individuals_, &new_individuals_));
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(marriages_, &new_marriages_));
    return RunPasses();
  }

  Status OpenOldFile(const std::string& usual_name, OldFile* old) {
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, usual_name, &old->name));
    if (old->name.empty()) {
      old->name = usual_name;
      return Status::Error(ENOENT, usual_name);
    }
    // For reading and writing, though only read: a file the user made
    // read-only is not to be replaced.
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + old->name, OpenMode::kReadWrite, &old->file));
    Status status = old->file->Identify(&old->identity);
    old->size = old->identity.size;
    return status.ok() ? status : Status::Error(status.code(), old->name);
  }

  // What every file the run writes for itself takes: the owner, group and
  // ACL of the database file with the fewest rights, and only the
  // permission bits that all three have, so that none is more open than
  // any of them.
  WorkFileRights PrivateRights() const {
    const OldFile* most_private = &individuals_;
    auto bits = [](const OldFile* f) { return std::popcount(f->identity.permissions); };
    for (const OldFile* f : {&marriages_, &names_}) {
      if (bits(f) < bits(most_private)) most_private = f;
    }
    return {dir_ + most_private->name,
            PermissionsEveryFileHas({individuals_.identity, marriages_.identity, names_.identity})};
  }

  // A directory the user may not write in says so, not a work file's name.
  Status DirectoryRefusal(const Status& status) const {
    if (status.code() != EACCES && status.code() != EPERM && status.code() != EROFS) {
      return status;
    }
    return CannotWriteIn(dir_, status.code());
  }

  // A database file changed by another program during the run would lose
  // that change: its identity must be what it was at the start, both as
  // opened and, last of all before the journal, under its name.
  Status CheckUnchanged(bool by_name) {
    for (OldFile* old : {&names_, &individuals_, &marriages_}) {
      FileIdentity now;
      Status status = by_name ? fs_.Identify(dir_ + old->name, &now) : old->file->Identify(&now);
      // Nothing has renamed the file yet, so its status change time still
      // tells an edit whose last write was set back.
      if (status.ok() && now.ShowsNoChangeSince(old->identity)) continue;
      return ChangedWhileWorking(old->name);
    }
    return Status::Ok();
  }

  // The journal goes again with the change found, so that nothing is
  // finished later; should it stay, the next start finds the old file
  // changed and sets the journal aside, touching no database file.
  Status CheckUnchangedBeforeTheMoves() {
    Status status = CheckUnchanged(/*by_name=*/false);
    if (status.ok()) status = CheckUnchanged(/*by_name=*/true);
    if (status.ok()) return status;
    if (fs_.Remove(dir_ + kJournalName).ok()) static_cast<void>(fs_.SyncDirectory(dir_));
    return status;
  }

  // Once the old files are in the backup folder, before the new ones take
  // their names: a write or a replacement since the check before the
  // journal, during its sync, takes the commit back, and the old file
  // returns to its name with that write. So does a stop.
  Status CheckKeptFiles(FileSystem& held, const CommitPlan& plan) {
    for (OldFile* old : {&names_, &individuals_, &marriages_}) {
      VORTANELLE_RETURN_IF_ERROR(
          CheckKeptFile(held, plan, old->name, old->identity, old->file.get()));
    }
    if (!alpha_.empty()) {
      VORTANELLE_RETURN_IF_ERROR(CheckKeptFile(held, plan, alpha_, alpha_identity_, nullptr));
    }
    return StopRequested(clock_);
  }

  // Noted first, so that a run that fails before the journal is in place
  // leaves no draft of it.
  Status StartJournal(const CommitPlan& plan, std::unique_ptr<File>* draft) {
    work_files_.Note(kJournalDraftName);
    Status status = vortanelle::StartJournal(fs_, plan, PrivateRights(), draft);
    if (!status.ok() && !*draft) work_files_.Forget(kJournalDraftName);
    return status;
  }

  // The sizes and checksums of the files the backup folder will keep,
  // which an undo checks before it puts any back.
  // The database files were digested as the run read them.
  Status WriteManifest() {
    std::vector<ManifestEntry> kept;
    for (const OldFile* old : {&individuals_, &marriages_, &names_}) {
      kept.push_back({old->name, {old->size, old->digest.Value()}});
    }
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, "ALPHA.DAT", &alpha_));
    if (!alpha_.empty()) {
      // ALPHA.DAT goes whenever it is there; one the user may not read is
      // not checked, and an undo leaves it for PAF to make again.
      VORTANELLE_RETURN_IF_ERROR(fs_.Identify(dir_ + alpha_, &alpha_identity_));
      Status status = DigestFile(fs_, dir_ + alpha_, &alpha_digest_);
      alpha_noted_ = status.ok();
      if (status.ok()) kept.push_back({alpha_, alpha_digest_});
      if (!status.ok() && status.code() != EACCES && status.code() != EPERM) return status;
    }
    return WriteDraft(kManifestDraftName, FormatManifest(kept), &manifest_draft_);
  }

  // The file that will replace `old`, with its permissions. An earlier
  // file of the name, in any case, is removed first: the new file is
  // created exclusively, so that no link is followed and nothing that is
  // not ours is truncated.
  Status CreateNewFile(const OldFile& old, NewFile* created) {
    const std::string name = NewFileNameFor(old.name);
    VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, name));
    created->name = name;
    work_files_.Note(name);
    Status status = fs_.CreateExclusive(dir_ + name, dir_ + old.name, &created->file);
    if (!status.ok()) {
      created->name.clear();
      work_files_.Forget(name);
    }
    return status;
  }

  Status LoadOldNames() {
    // Slots reach record 65535 at most; nothing beyond it is ever read.
    uint64_t reach = std::min<uint64_t>(names_.size, (kMaxNameRecord + 1) * kNameNodeSize);
    std::string bytes(reach, '\0');
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(names_.file->ReadAt(0, bytes.data(), reach, &got));
    bytes.resize(got);
    names_.digest.Add(bytes);
    VORTANELLE_RETURN_IF_ERROR(DigestRest(names_, got));
    old_names_.emplace(std::move(bytes), names_.name, names_.size / kNameNodeSize);
    twins_ = FindNameTwins(*old_names_);
    used_.assign(std::min<uint64_t>(names_.size / kNameNodeSize, kMaxNameRecord + 1), 0);
    edits_.emplace(options_, *old_names_);
    return Status::Ok();
  }

  // The bytes of a file from `at` on that no pass reads, for its digest.
  Status DigestRest(OldFile& old, uint64_t at) {
    std::string block;
    return ReadRecordBlocks(*old.file, old.name, at, old.size, kNameNodeSize, block,
                            [&](std::string& bytes, uint64_t) {
                              old.digest.Add(bytes);
                              return Status::Ok();
                            });
  }

  Status RunPasses() {
    return vortanelle::RunPasses(
        {progress_, clock_, *old_names_, twins_, *edits_, *tree_, log_, used_}, individuals_,
        new_individuals_, marriages_, new_marriages_);
  }

  // What the passes made, for the report and the record of changes.
  void NoteCounts(RebuildReport* report) {
    report->oldCount = log_.oldNameRecords = old_names_->record_count();
    report->newCount = log_.newNameRecords = tree_->record_count();
    report->individualsRewritten = log_.individualsRewritten;
    report->marriagesRewritten = log_.marriagesRewritten;
  }

  // The name file goes out once both passes have built its tree.
  Status WriteNameFile() {
    tree_->WriteTreeHeader();
    const std::string& bytes = tree_->bytes();
    for (size_t at = 0; at < bytes.size(); at += kWriteBlockBytes) {
      size_t n = std::min(kWriteBlockBytes, bytes.size() - at);
      VORTANELLE_RETURN_IF_ERROR(new_names_.Append(at, std::string_view(bytes).substr(at, n)));
    }
    return Status::Ok();
  }

  // A dry run removes its files: it makes none of them durable. With one
  // thread, each file is flushed where the run waits for it. A flush waits
  // for the disk, not for a processor, so one processor is no reason to
  // wait for each in turn.
  bool SyncsInBackground() const { return !settings_.dryRun && settings_.threads != 1; }
  void SyncInBackground(std::initializer_list<NewFile*> files) {
    if (!SyncsInBackground()) return;
    for (NewFile* f : files) f->file->SyncInBackground();
  }

  // Every file the journal relies on, durable before it is written.
  Status SyncWorkFiles() {
    for (NewFile* f : MadeFiles()) {
      VORTANELLE_RETURN_IF_ERROR(f->file->Sync());
      VORTANELLE_RETURN_IF_ERROR(f->file->Close());
      f->file.reset();
    }
    return Status::Ok();
  }

  // Reads the new files back as the file system gives them and checks
  // them before anything is put in place. The slots of the record files
  // were checked on the way out, and the tree is checked in the image the
  // name file was written from; what comes back must be what went out.
  // A fault of the tree is told first; the check comes while the cache
  // still holds the image that was just linked and written.
  Status VerifyNewFiles() {
    VORTANELLE_RETURN_IF_ERROR(CheckNameFile(tree_->bytes(), new_names_.name));
    std::string block;
    VORTANELLE_RETURN_IF_ERROR(ReadBack(new_names_, kNameNodeSize, &block));
    VORTANELLE_RETURN_IF_ERROR(ReadBack(new_individuals_, kIndividualRecordSize, &block));
    return ReadBack(new_marriages_, kMarriageRecordSize, &block);
  }

  // Its digest against the one taken as it was written; `block` is room
  // to read into, kept from file to file.
  Status ReadBack(const NewFile& file, size_t record_size, std::string* block) {
    std::unique_ptr<File> opened;
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + file.name, OpenMode::kRead, &opened));
    uint64_t size = 0;
    VORTANELLE_RETURN_IF_ERROR(opened->Size(&size));
    ChecksumStream read_back;
    VORTANELLE_RETURN_IF_ERROR(ReadRecordBlocks(*opened, file.name, 0, size, record_size, *block,
                                                [&](std::string& bytes, uint64_t) {
                                                  read_back.Add(bytes);
                                                  return Status::Ok();
                                                }));
    if (size != file.size || read_back.Value() != file.digest.Value()) {
      return Status::Error(kSelfCheck, file.name, "it does not read back as written");
    }
    return opened->Close();
  }

  Status CloseOldFiles() {
    for (OldFile* f : {&names_, &individuals_, &marriages_}) {
      if (!f->file) continue;
      Status status = f->file->Close();
      f->file.reset();
      VORTANELLE_RETURN_IF_ERROR(status);
    }
    return Status::Ok();
  }

  // The record of changes or the manifest, written beside the database
  // before the commit and moved into the backup folder by it, so that a
  // run that did not commit leaves none. Its sync runs in the background
  // until the one of all the files the run made.
  Status WriteDraft(const std::string& name, const std::string& text, NewFile* draft) {
    VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, name));
    work_files_.Note(name);
    draft->name = name;
    Status status = CreatePrivateFile(fs_, dir_ + name, PrivateRights(), text, &draft->file);
    if (!status.ok() && !draft->file) {
      // Not made: whatever took the name meanwhile is not the run's to remove.
      work_files_.Forget(name);
      draft->name.clear();
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    SyncInBackground({draft});
    return Status::Ok();
  }

  // The record of changes as the commit would keep it, after the same
  // check that no database file changed meanwhile.
  Status EndDryRun(RebuildReport* report) {
    VORTANELLE_RETURN_IF_ERROR(CheckUnchanged(/*by_name=*/false));
    SettleNames();
    report->changes = FormatChanges(report->backupFolder);
    return Status::Ok();
  }

  void SettleNames() {
    log_.SettleNames(*old_names_, used_, *tree_, options_.usaChoice == UsaChoice::kPut);
  }

  std::string FormatChanges(const std::string& folder) const {
    ChangeLogContext context;
    context.when = now_;
    context.directory = dir_;
    context.backupFolder = folder;
    context.options = options_;
    context.codePage = settings_.codePage;
    context.lineEnd = TextLineEnd();
    context.dryRun = settings_.dryRun;
    return FormatChangeLog(log_, context);
  }

  // The old files and the record of the changes go into the backup folder
  // first, so that the folder is complete before any new file is in place.
  // ALPHA.DAT indexes the old names: it goes whenever it is there; a move
  // needs no reading, so one that cannot be opened goes too.
  Status MakePlan(const std::string& folder, CommitPlan* plan) {
    SwapFiles files;
    files.folder = folder;
    for (const OldFile* old : {&individuals_, &marriages_, &names_}) {
      files.kept.push_back({old->name, {old->size, old->digest.Value()}, true, old->identity});
    }
    if (!alpha_.empty()) {
      files.kept.push_back({alpha_, alpha_digest_, alpha_noted_, alpha_identity_});
    }
    for (const auto& [made, old] :
         {std::pair{&new_individuals_, &individuals_}, std::pair{&new_marriages_, &marriages_},
          std::pair{&new_names_, &names_}}) {
      files.replacements.push_back({made->name, old->name, {made->size, made->digest.Value()}});
    }
    *plan = MakeSwapPlan(dir_, files);
    return Status::Ok();
  }

  std::array<NewFile*, 5> MadeFiles() {
    return {&new_names_, &new_individuals_, &new_marriages_, &changes_draft_, &manifest_draft_};
  }

  void CloseAll() {
    for (NewFile* f : MadeFiles()) {
      if (f->file) static_cast<void>(f->file->Close());
      f->file.reset();
    }
    static_cast<void>(CloseOldFiles());
  }

  PassProgress& progress_;
  FileSystem& fs_;
  const std::string dir_;
  const RunOptions& options_;
  const RunSettings settings_;
  RunClock& clock_;
  const std::tm now_;
  WorkFileGuard work_files_;      // before the files, so it outlasts them
  std::optional<NameTree> tree_;  // made once the run's memory is ready
  ChangeLog log_;
  std::vector<uint8_t> used_;  // old name records that a live slot names
  std::string alpha_;          // ALPHA.DAT as found, or empty
  FileIdentity alpha_identity_;
  FileDigest alpha_digest_;
  bool alpha_noted_ = false;  // read whole, so that its digest is known
  std::optional<OldNameFile> old_names_;
  std::vector<uint8_t> twins_;  // by old record: FindNameTwins
  std::optional<PlaceEdits> edits_;
  OldFile names_, individuals_, marriages_;
  NewFile new_names_, new_individuals_, new_marriages_;
  NewFile changes_draft_, manifest_draft_;
};

}  // namespace

Status ScreenProgress::BeginPass(char pass) {
  marriage_pass_ = marriage_pass_ || pass == 'M';
  if (pass == 'M') return WritePlacedLines(console_, kMarriageLines);
  VORTANELLE_RETURN_IF_ERROR(console_.Clear());
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console_, kProgressScreen));
  return console_.Flush();
}

Status ScreenProgress::ShowRecord(char pass, int64_t number, int64_t /*records*/) {
  const int row = pass == 'M' ? kMarriageProgressRow : kIndividualProgressRow;
  VORTANELLE_RETURN_IF_ERROR(console_.MoveTo(kProgressColumn, row));
  VORTANELLE_RETURN_IF_ERROR(WriteNumber(console_, number, 0));
  VORTANELLE_RETURN_IF_ERROR(console_.EndLine());
  return console_.Flush();
}

int ScreenProgress::NextRow() const {
  return (marriage_pass_ ? kMarriageProgressRow : kIndividualProgressRow) + 1;
}

// Every file of the run is reached through the data directory as it was
// locked, and the backup folder as it was made.
Status RebuildDatabase(PassProgress& progress, FileSystem& fs, const std::string& directory,
                       const RunOptions& options, RunClock& clock, RebuildReport* report,
                       const RunSettings& settings) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    Rebuild rebuild(progress, held, directory, options, settings, clock);
    return rebuild.Run(report);
  });
}

Status RebuildDatabase(Console& console, FileSystem& fs, const std::string& directory,
                       const RunOptions& options, RunClock& clock, RebuildReport* report,
                       const RunSettings& settings) {
  ScreenProgress progress(console);
  return RebuildDatabase(progress, fs, directory, options, clock, report, settings);
}

}  // namespace vortanelle
