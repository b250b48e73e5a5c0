#include "run/commit.h"

#include <array>
#include <cerrno>
#include <set>
#include <sstream>

#include "base/ascii_case.h"
#include "files/confined_file_system.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;

constexpr char kJournalHeading[] = "VORTANELLE JOURNAL 3";
constexpr char kPendingHeading[] = "VORTANELLE PENDING 2";

// What the directory says of one step of a plan.
enum class StepState {
  kDone,      // the step was made
  kToDo,      // the directory is as the step expects to find it
  kEither,    // nothing tells (a removal of what is gone)
  kMismatch,  // neither: the directory is not as the plan predicts
};

// False alone does not prove that the entry is missing: a failed lookup can leave `kind` as it
// started, so callers check *status too.
bool Exists(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  *status = fs.Kind(path, &kind);
  return kind != EntryKind::kMissing;
}

// Keeps the first error: a later lookup neither replaces nor clears it. A state function can so
// make two lookups in a row and leave the check to CountDoneSteps.
EntryKind KindOf(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  Status s = fs.Kind(path, &kind);
  if (!s.ok() && status->ok()) *status = s;
  return kind;
}

// --- The fixed form of a plan ---------------------------------------------

// The name a file moved into the backup folder has there.
std::string KeptNameFor(const std::string& name) {
  // The two drafts get their final names by the move into the folder itself, so the plan needs no
  // further step to rename them.
  if (name == kChangesDraftName) return kChangesName;
  if (name == kManifestDraftName) return kManifestName;
  return name;
}

bool IsMovable(const std::string& name) {
  return IsPlainName(name) &&
         (!UsualNameOf(name).empty() || name == kChangesDraftName || name == kManifestDraftName);
}

// `from` is the new file made for `to`.
bool IsReplacementFor(const std::string& from, const std::string& to) {
  // The two names have to belong together: INDIV2.TMP may replace INDIV2.DAT but not MARR2.DAT.
  // Comparing in upper case lets either differ in case from the usual name.
  const std::string usual = UsualNameOf(to);
  if (usual.empty() || !IsPlainName(from) || !IsPlainName(to)) return false;
  const std::string upper = UpperCased(from);
  return upper == UpperCased(NewFileNameFor(usual)) || upper == UpperCased(UndoCopyNameFor(usual));
}

// Steps in the order folder, moves, replacements, the one removal; each
// name once; nothing outside the directory and its backup folder.
bool HasFixedForm(const CommitPlan& plan) {
  std::string folder;
  std::set<std::string> sources;
  Kind last = Kind::kMakeFolder;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommitStep& step = plan.steps[i];
    // Kinds compare by their place in CommitStep::Kind, so the order of the enumerators is part of
    // this rule; reordered, good plans would be refused.
    if (step.kind < last) return false;
    last = step.kind;
    // Where the file system ignores case, NAME2.DAT and name2.dat are one file, and the second of
    // two steps on it would find its source gone.
    if (!sources.insert(UpperCased(step.from)).second) return false;
    std::string stamp;
    int n = 0;
    switch (step.kind) {
      case Kind::kMakeFolder:
        // Only the first step may make a folder. In a plan without one `folder` stays empty, and
        // the next case then lets no move through.
        if (i != 0 || !ParseBackupFolderName(step.from, &stamp, &n)) return false;
        folder = step.from;
        break;
      case Kind::kMove:
        // The target is rebuilt from the folder and the source and compared whole, so no other
        // folder, deeper path or new name gets past.
        if (folder.empty() || !IsMovable(step.from) ||
            step.to != folder + "/" + KeptNameFor(step.from)) {
          return false;
        }
        break;
      case Kind::kReplace:
        if (!IsReplacementFor(step.from, step.to)) return false;
        break;
      case Kind::kRemove:
        if (step.from != kPendingName || i + 1 != plan.steps.size()) return false;
        break;
    }
  }
  // Together with the test that a removal stands at the very end, this demands exactly one removal
  // and refuses an empty plan.
  return !plan.steps.empty() && last == Kind::kRemove;
}

// --- Reading the directory against the plan -------------------------------

StepState FolderState(FileSystem& fs, const std::string& path, Status* status) {
  switch (KindOf(fs, path, status)) {
    case EntryKind::kDirectory:
      return StepState::kDone;
    case EntryKind::kMissing:
      return StepState::kToDo;
    default:
      return StepState::kMismatch;
  }
}

StepState MoveState(FileSystem& fs, const std::string& from, const std::string& to,
                    Status* status) {
  // Once moved, the name may hold the new file a later step put there.
  EntryKind source = KindOf(fs, from, status);
  EntryKind target = KindOf(fs, to, status);
  // The target is asked first. Once INDIV2.TMP has become INDIV2.DAT, the source of the earlier
  // move is a file again, and the source alone would make that move look still to do.
  if (target == EntryKind::kFile) return StepState::kDone;
  if (source == EntryKind::kFile && target == EntryKind::kMissing) return StepState::kToDo;
  return StepState::kMismatch;
}

bool HasDigest(FileSystem& fs, const std::string& path, const FileDigest& want, Status* status) {
  FileDigest got;
  Status s = DigestFile(fs, path, &got);
  // CountDoneSteps returns this error before it looks at the state, so a file that cannot be read
  // is not taken for a changed one, which would set the journal aside.
  if (!s.ok()) {
    if (status->ok()) *status = s;
    return false;
  }
  return got == want;
}

StepState ReplaceState(FileSystem& fs, const std::string& from, const std::string& to,
                       const FileDigest& digest, Status* status) {
  EntryKind source = KindOf(fs, from, status);
  EntryKind target = KindOf(fs, to, status);
  if (target != EntryKind::kMissing && target != EntryKind::kFile) return StepState::kMismatch;
  if (source == EntryKind::kFile) {
    return HasDigest(fs, from, digest, status) ? StepState::kToDo : StepState::kMismatch;
  }
  if (source == EntryKind::kMissing && target == EntryKind::kFile) {
    // The digest tells the new file from an old one: an old file in place with the new one lost
    // would otherwise count as replaced.
    return HasDigest(fs, to, digest, status) ? StepState::kDone : StepState::kMismatch;
  }
  return StepState::kMismatch;
}

StepState StateOf(FileSystem& fs, const std::string& dir, const CommitStep& step, Status* status) {
  switch (step.kind) {
    case Kind::kMakeFolder:
      return FolderState(fs, dir + step.from, status);
    case Kind::kMove:
      return MoveState(fs, dir + step.from, dir + step.to, status);
    case Kind::kReplace:
      return ReplaceState(fs, dir + step.from, dir + step.to, step.digest, status);
    case Kind::kRemove: {
      // A missing list must not be a mismatch. It counts as done after steps that are done, and is
      // passed over after one still to do.
      EntryKind kind = KindOf(fs, dir + step.from, status);
      return kind == EntryKind::kMissing ? StepState::kEither
             : kind == EntryKind::kFile  ? StepState::kToDo
                                         : StepState::kMismatch;
    }
  }
  return StepState::kMismatch;
}

// The number of steps already made, when the directory shows the plan
// done up to some step and not beyond it; -1 when it shows anything else.
Status CountDoneSteps(FileSystem& fs, const CommitPlan& plan, int* done) {
  Status status;
  *done = 0;
  bool to_do_seen = false;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    StepState state = StateOf(fs, plan.directory, plan.steps[i], &status);
    VORTANELLE_RETURN_IF_ERROR(status);
    // A done step behind one still to do cannot come from this plan, since steps are made in order
    // and taken back from the end.
    if (state == StepState::kMismatch || (state == StepState::kDone && to_do_seen)) {
      *done = -1;
      return Status::Ok();
    }
    if (state == StepState::kToDo) to_do_seen = true;
    // Counts the done steps at the start of the plan. Folder done, first move done, second move to
    // do gives 2, which is the index where ApplyFrom goes on. With every step done and the list
    // gone, kEither raises the count to the full number of steps.
    if (!to_do_seen) *done = static_cast<int>(i) + 1;
  }
  return Status::Ok();
}

// --- Making and taking back steps -----------------------------------------

Status MakeStep(FileSystem& fs, const std::string& dir, const CommitStep& step) {
  switch (step.kind) {
    case Kind::kMakeFolder: {
      // No more open than the most private file it will keep.
      return fs.MakeDirectory(dir + step.from, dir + kPendingName);
    }
    case Kind::kMove: {
      Status status;
      // A rename may replace what has the target's name, and in the backup folder that could be
      // the only copy of an old file.
      if (Exists(fs, dir + step.to, &status)) return Status::Error(EEXIST, dir + step.to);
      VORTANELLE_RETURN_IF_ERROR(status);
      return fs.Rename(dir + step.from, dir + step.to);
    }
    case Kind::kReplace:
      // Here an existing target is overwritten, so a plan that wants the old file back has to move
      // it into the folder first.
      return fs.Rename(dir + step.from, dir + step.to);
    case Kind::kRemove: {
      Status status;
      if (!Exists(fs, dir + step.from, &status)) return status;
      return fs.Remove(dir + step.from);
    }
  }
  return Status::Ok();
}

// Right only from the last made step backwards: the new file must leave INDIV2.DAT before the old
// one returns to that name, and the folder must be empty before it is removed.
Status TakeBackStep(FileSystem& fs, const std::string& dir, const CommitStep& step) {
  switch (step.kind) {
    case Kind::kMakeFolder:
      return fs.RemoveDirectory(dir + step.from);
    case Kind::kMove:
      return fs.Rename(dir + step.to, dir + step.from);
    case Kind::kReplace:
      return fs.Rename(dir + step.to, dir + step.from);
    case Kind::kRemove:
      return Status::Ok();  // the last step: nothing follows it
  }
  return Status::Ok();
}

// A failure may pass (a file briefly held by another program): once more.
template <class Action>
Status Twice(Action action) {
  Status status = action();
  return status.ok() ? status : action();
}

// Where each file is once the steps before `made` are made.
std::string DescribeState(const CommitPlan& plan, size_t made) {
  std::string text;
  // `made` is a count, so step i is made when i < made. With 9 made, a replacement at index 8 is
  // in its place and one at index 9 still waits under its work name.
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommitStep& step = plan.steps[i];
    std::string line;
    if (step.kind == Kind::kMove && !UsualNameOf(step.from).empty()) {
      line = i < made ? "your old " + step.from + " is in " + step.to.substr(0, step.to.find('/'))
                      : "your old " + step.from + " is in its place";
    } else if (step.kind == Kind::kReplace) {
      line = i < made ? "the new " + step.to + " is in its place"
                      : "the new " + step.to + " waits as " + step.from;
    }
    if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
  }
  return text;
}

std::string StuckText(const CommitPlan& plan, size_t made) {
  return "The change could neither be finished nor taken back: " + DescribeState(plan, made) +
         ". Remove the cause of the error, then start VORTANELLE on " + plan.directory +
         " again: it finishes the change from " + kJournalName + ".";
}

Status TakeBack(FileSystem& fs, const CommitPlan& plan, size_t made, CommitOutcome* outcome,
                std::string* where) {
  // After each round the first `made` steps are done and the others are not, the shape
  // CountDoneSteps accepts. A crash or failure in the middle thus leaves a directory that a later
  // start can finish.
  while (made > 0) {
    const CommitStep& step = plan.steps[made - 1];
    Status status = Twice([&] { return TakeBackStep(fs, plan.directory, step); });
    if (!status.ok()) {
      *outcome = CommitOutcome::kStuck;
      *where = StuckText(plan, made);
      return status;
    }
    --made;
  }
  // Removed any earlier, the journal would be missing after a crash that left some steps made, and
  // nothing would tell how to finish them.
  Status status = Twice([&] { return fs.Remove(plan.directory + kJournalName); });
  if (status.ok()) status = fs.SyncDirectory(plan.directory);
  if (!status.ok()) {
    *outcome = CommitOutcome::kStuck;
    *where = "Your files are back as they were, but " + std::string(kJournalName) +
             " could not be removed, and a start on " + plan.directory +
             " would make the change after all: remove it by hand first.";
    return status;
  }
  *outcome = CommitOutcome::kTakenBack;
  return Status::Ok();
}

std::string FolderOf(const CommitPlan& plan) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kMakeFolder) return plan.directory + step.from;
  }
  return {};
}

// The steps from `first` on, then the durable end: the folder's and the
// directory's entries on the disk before the journal goes, and its
// removal on the disk too.
Status ApplyFrom(FileSystem& fs, const CommitPlan& plan, size_t first, CommitOutcome* outcome,
                 std::string* where) {
  for (size_t i = first; i < plan.steps.size(); ++i) {
    Status status = Twice([&] { return MakeStep(fs, plan.directory, plan.steps[i]); });
    if (status.ok()) continue;
    // Undoes steps 0 to i - 1, and so also those that an earlier process made before `first`.
    Status taken = TakeBack(fs, plan, i, outcome, where);
    return taken.ok() ? status : taken;
  }
  *outcome = CommitOutcome::kLeftOver;
  // All steps are made now, so an error below leaves kLeftOver standing and takes nothing back. As
  // long as the journal remains, a later start finds every step done and repeats just this end.
  const std::string folder = FolderOf(plan);
  if (!folder.empty()) VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.SyncDirectory(folder); }));
  VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.SyncDirectory(plan.directory); }));
  VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.Remove(plan.directory + kJournalName); }));
  VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.SyncDirectory(plan.directory); }));
  *outcome = CommitOutcome::kDone;
  return Status::Ok();
}

// --- Lists -----------------------------------------------------------------

Status RemoveIfFile(FileSystem& fs, const std::string& dir, const std::string& name) {
  // A missing entry is a success, so a clean-up that was stopped can run again over the same
  // names.
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
  if (kind == EntryKind::kMissing) return Status::Ok();
  if (kind != EntryKind::kFile && kind != EntryKind::kLink) {
    return UntrustedEntry(dir, name, "it is not a regular file");
  }
  return fs.Remove(dir + name);
}

Status ReadPendingList(FileSystem& fs, const std::string& dir, std::vector<std::string>* names) {
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadOwnFile(fs, dir, kPendingName, &text));
  if (!UnsealLines(text, kPendingHeading, names)) {
    return UntrustedEntry(dir, kPendingName, "it is not a list that VORTANELLE wrote");
  }
  // The caller removes nothing until all names have passed, so one bad entry leaves every file
  // where it is. A listed file that does not exist passes, as a run may stop before making it.
  for (const std::string& name : *names) {
    if (!IsPlainName(name) || !IsWorkFileName(name)) {
      return UntrustedEntry(dir, kPendingName,
                            "it names " + name + ", which is no work file of VORTANELLE");
    }
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
    if (kind == EntryKind::kDirectory || kind == EntryKind::kOther) {
      return UntrustedEntry(dir, name, "it is not a regular file");
    }
  }
  return Status::Ok();
}

// Renames `name` to `stale`, where an earlier stale file of ours may go.
Status SetAsideFile(FileSystem& fs, const std::string& dir, const std::string& name,
                    const std::string& stale) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
  if (kind != EntryKind::kFile) return Status::Ok();
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, dir, stale));
  return fs.Rename(dir + name, dir + stale);
}

Status SetAsideJournal(FileSystem& fs, const std::string& dir, Recovery* recovery) {
  VORTANELLE_RETURN_IF_ERROR(SetAsideFile(fs, dir, kJournalName, kStaleJournalName));
  // The list has to go with the journal. Left in place, it would make the next start, which then
  // finds no journal, remove the new files as those of a stopped run.
  VORTANELLE_RETURN_IF_ERROR(SetAsideFile(fs, dir, kPendingName, kStalePendingName));
  VORTANELLE_RETURN_IF_ERROR(fs.SyncDirectory(dir));
  recovery->setAside = true;
  return Status::Error(
      kJournal, dir + kJournalName,
      "it does not match the files of the directory, which were moved, removed or "
      "replaced since it was written; it is now " +
          std::string(kStaleJournalName) +
          ", and nothing else was touched. Look at the files before you start VORTANELLE on "
          "this directory again");
}

}  // namespace

CommitPlan MakeSwapPlan(const std::string& directory, const SwapFiles& files) {
  // Builds the order that HasFixedForm demands but does not check the names. They must pass its
  // tests and hold no spaces, or the journal could not be read back after a crash.
  CommitPlan plan;
  plan.directory = directory;
  plan.steps.push_back({Kind::kMakeFolder, files.folder, {}, {}});
  std::vector<std::string> moved = files.kept;
  moved.push_back(kChangesDraftName);
  moved.push_back(kManifestDraftName);
  for (const std::string& name : moved) {
    plan.steps.push_back({Kind::kMove, name, files.folder + "/" + KeptNameFor(name), {}});
  }
  for (const SwapFiles::Replacement& r : files.replacements) {
    plan.steps.push_back({Kind::kReplace, r.from, r.to, r.digest});
  }
  plan.steps.push_back({Kind::kRemove, kPendingName, {}, {}});
  return plan;
}

Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const std::string& like_path) {
  std::unique_ptr<File> draft;
  VORTANELLE_RETURN_IF_ERROR(StartPendingList(fs, directory, names, like_path, &draft));
  return FinishPendingList(fs, directory, std::move(draft));
}

// Whole or not at all: a crash while it is written leaves only a draft,
// which names nothing that exists yet.
static Status StartPendingListConfined(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const std::string& like_path,
                        std::unique_ptr<File>* draft) {
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingDraftName));
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingName));
  Status status = CreatePrivateFile(fs, directory + kPendingDraftName, like_path,
                                    SealLines(kPendingHeading, names), draft);
  if (status.ok()) {
    (*draft)->SyncInBackground();
    return status;
  }
  draft->reset();
  static_cast<void>(RemoveIfFile(fs, directory, kPendingDraftName));
  return status;
}

static Status FinishPendingListConfined(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<File> draft) {
  Status status = draft->Sync();
  Status closed = draft->Close();
  if (status.ok()) status = closed;
  if (status.ok()) status = fs.Rename(directory + kPendingDraftName, directory + kPendingName);
  if (status.ok()) return fs.SyncDirectory(directory);
  static_cast<void>(RemoveIfFile(fs, directory, kPendingDraftName));
  return status;
}

static Status RemoveWorkFilesConfined(FileSystem& fs, const std::string& directory) {
  Status status;
  if (!Exists(fs, directory + kPendingName, &status)) return status;
  std::vector<std::string> names;
  VORTANELLE_RETURN_IF_ERROR(ReadPendingList(fs, directory, &names));
  for (const std::string& name : names) {
    VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, name));
  }
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kJournalDraftName));
  VORTANELLE_RETURN_IF_ERROR(fs.Remove(directory + kPendingName));
  return fs.SyncDirectory(directory);
}

std::string FormatJournal(const CommitPlan& plan) {
  std::vector<std::string> lines;
  // ParseJournal splits each line at its spaces and counts the words. The directory is not
  // written, since the names are relative to it.
  for (const CommitStep& step : plan.steps) {
    switch (step.kind) {
      case Kind::kMakeFolder:
        lines.push_back("folder " + step.from);
        break;
      case Kind::kMove:
        lines.push_back("move " + step.from + " " + step.to);
        break;
      case Kind::kReplace:
        lines.push_back("replace " + step.from + " " + step.to + " " +
                        std::to_string(step.digest.size) + " " +
                        std::to_string(step.digest.checksum));
        break;
      case Kind::kRemove:
        lines.push_back("remove " + step.from);
        break;
    }
  }
  return SealLines(kJournalHeading, lines);
}

bool ParseJournal(const std::string& text, CommitPlan* plan) {
  std::vector<std::string> lines;
  if (!UnsealLines(text, kJournalHeading, &lines)) return false;
  plan->steps.clear();
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return false;
    const std::string& verb = words[0];
    CommitStep step{Kind::kRemove, {}, {}, {}};
    if (verb == "folder" && words.size() == 2) {
      step = {Kind::kMakeFolder, words[1], {}, {}};
    } else if (verb == "move" && words.size() == 3) {
      step = {Kind::kMove, words[1], words[2], {}};
    } else if (verb == "replace" && words.size() == 5 &&
               words[3].find_first_not_of("0123456789") == std::string::npos &&
               words[4].find_first_not_of("0123456789") == std::string::npos &&
               words[3].size() <= 19 && words[4].size() <= 20) {
      // Digits only, because std::stoull would take -1 and wrap it round, and would read 12x as
      // 12.
      step = {Kind::kReplace, words[1], words[2], {std::stoull(words[3]), std::stoull(words[4])}};
    } else if (verb == "remove" && words.size() == 2) {
      step = {Kind::kRemove, words[1], {}, {}};
    } else {
      return false;
    }
    plan->steps.push_back(step);
  }
  return HasFixedForm(*plan);
}

static Status WriteJournalConfined(FileSystem& fs, const CommitPlan& plan, const std::string& like_path) {
  const std::string& dir = plan.directory;
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, dir, kJournalDraftName));
  Status status = WritePrivateFile(fs, dir + kJournalDraftName, like_path, FormatJournal(plan));
  if (status.ok()) status = fs.Rename(dir + kJournalDraftName, dir + kJournalName);
  if (status.ok()) status = fs.SyncDirectory(dir);
  if (!status.ok()) {
    // Undecided: without the journal in place nothing will be finished.
    static_cast<void>(RemoveIfFile(fs, dir, kJournalDraftName));
    static_cast<void>(RemoveIfFile(fs, dir, kJournalName));
  }
  return status;
}


static Status RecoverDirectoryConfined(FileSystem& fs, const std::string& directory, Recovery* recovery) {
  *recovery = Recovery();
  Status status;
  if (!Exists(fs, directory + kJournalName, &status)) {
    // A directory whose journal cannot even be looked for has none to
    // finish; without one, what a stopped run made beside the database goes.
    if (!status.ok()) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingDraftName));
    return RemoveWorkFiles(fs, directory);
  }
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadOwnFile(fs, directory, kJournalName, &text));
  CommitPlan plan;
  if (!ParseJournal(text, &plan)) {
    return UntrustedEntry(directory, kJournalName,
                          "it is not a journal that VORTANELLE wrote, or it is damaged");
  }
  plan.directory = directory;
  int done = 0;
  VORTANELLE_RETURN_IF_ERROR(CountDoneSteps(fs, plan, &done));
  if (done < 0) return SetAsideJournal(fs, directory, recovery);
  CommitOutcome outcome = CommitOutcome::kStuck;
  status = ApplyFrom(fs, plan, static_cast<size_t>(done), &outcome, &recovery->message);
  if (outcome == CommitOutcome::kTakenBack) {
    VORTANELLE_RETURN_IF_ERROR(RemoveWorkFiles(fs, directory));
    return status;
  }
  recovery->finished = outcome == CommitOutcome::kDone || outcome == CommitOutcome::kLeftOver;
  return status;
}

// Every step below reaches the files only through the data directory as
// it was locked and the backup folder as it was made (or first found):
// another user who renames either, or puts a link at its name, cannot
// send a file anywhere else.

Status StartPendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const std::string& like_path,
                        std::unique_ptr<File>* draft) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return StartPendingListConfined(held, directory, names, like_path, draft);
  });
}

Status FinishPendingList(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<File> draft) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return FinishPendingListConfined(held, directory, std::move(draft));
  });
}

Status RemoveWorkFiles(FileSystem& fs, const std::string& directory) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return RemoveWorkFilesConfined(held, directory);
  });
}

Status WriteJournal(FileSystem& fs, const CommitPlan& plan, const std::string& like_path) {
  return InConfinement(fs, plan.directory, [&](FileSystem& held) {
    return WriteJournalConfined(held, plan, like_path);
  });
}

// A directory that cannot be held leaves the journal in place, and every
// file where it was: the next start finishes the change.
Status ApplyJournal(FileSystem& fs, const CommitPlan& plan, CommitOutcome* outcome,
                    std::string* where) {
  bool held = false;
  Status status = InConfinement(fs, plan.directory, [&](FileSystem& confined) {
    held = true;
    return ApplyFrom(confined, plan, 0, outcome, where);
  });
  if (!held) {
    *outcome = CommitOutcome::kStuck;
    *where = StuckText(plan, 0);
  }
  return status;
}

// A directory that cannot be held has no journal that could be looked
// for, and so none to finish.
Status RecoverDirectory(FileSystem& fs, const std::string& directory, Recovery* recovery) {
  *recovery = Recovery();
  bool held = false;
  Status status = InConfinement(fs, directory, [&](FileSystem& confined) {
    held = true;
    return RecoverDirectoryConfined(confined, directory, recovery);
  });
  return held ? status : Status::Ok();
}

}  // namespace vortanelle
