// The one step in which a run (or an undo) changes the user's database:
// writing the journal of its plan (commit_plan.h), then carrying the plan
// out, or taking it back.
//
// Until the commit only new files are written beside the old ones. The
// commit writes a journal that lists the steps of the plan, and makes it
// durable; from then on the change is decided. A step that fails twice
// has the steps already done taken back, in reverse, so that the
// directory is as it was. A crash is finished at the next start
// (recovery.h).
//
// This file touches only the entries its plan names, in the directory
// and the backup folder it holds. It neither writes nor reads the list of
// work files (pending_list.h), and never judges whether a journal found
// at a start still fits the directory (recovery.h does).
//
// The durable order, and the crash each flush answers:
//  1. The pending list's draft, before it is renamed into place: a list
//     in place is whole. Then the directory, while the run makes its work
//     files and writes them, but before any of them is synced: an entry
//     the run makes durable is never without the list, so a crash while
//     the run works leaves a list that names every work file, and the
//     next start removes them. Its flush waits for the disk only beside
//     the passes.
//  2. The new files, the record of changes, the manifest and the journal's
//     draft, in one wait: the journal must never stand in place before
//     the files it names hold their bytes.
//  3. The directory, once the journal is renamed into place: the commit
//     point. It also puts the new files' entries on the disk; a crash
//     before it leaves no journal (or a draft, which no start acts on),
//     and the next start removes the work files.
//  4. The backup folder and the directory after the last step, before the
//     journal goes: a crash that lost a rename must find the journal.
//     Neither needs the other first, so both flush at once.
//  5. Nothing after the journal's removal: a journal that a crash brings
//     back finds every step made, and the next start only removes it (or,
//     should PAF have changed a file since, sets it aside).
// A take-back does wait for its journal's removal, since a journal that
// came back would make the change after all.
#ifndef VORTANELLE_COMMIT_COMMIT_H_
#define VORTANELLE_COMMIT_COMMIT_H_

#include <functional>
#include <memory>
#include <string>

#include "commit/commit_plan.h"
#include "commit/work_files.h"
#include "files/file_system.h"

namespace vortanelle {

// Writes the journal durably: the commit point. On failure nothing is
// decided and the draft is removed.
Status WriteJournal(FileSystem& fs, const CommitPlan& plan, const WorkFileRights& rights);
// The same in two steps, so that the draft's sync runs beside the new
// files' own: Start writes the draft and begins its sync in the
// background; Finish waits for it and puts the journal in place, the
// commit point. A caller whose work between them fails removes the draft
// (it is a work file, and no start acts on a draft).
Status StartJournal(FileSystem& fs, const CommitPlan& plan, const WorkFileRights& rights,
                    std::unique_ptr<File>* draft);
Status FinishJournal(FileSystem& fs, const CommitPlan& plan, std::unique_ptr<File> draft);

enum class CommitOutcome {
  kDone,       // every step made and the journal removed
  kLeftOver,   // every step made; the journal could not be removed
  kTakenBack,  // a step failed; the directory is as it was before
  kStuck,      // neither finished nor taken back; the journal stays
};

// Called once the old files are in the backup folder and before any new
// file takes a name, with the file system the commit reaches them
// through: a failure takes the commit back. The last moment at which a
// change to an old file, or a stop, can still leave the database as it
// was; nothing between it and the new files waits for the disk.
using MovesCheck = std::function<Status(FileSystem&)>;

// Carries out the steps of a plan whose journal is written, retrying a
// failed step once and taking the done ones back when it fails again, or
// when `check` fails. The status is the first failure; *where says, when
// stuck, which file is where. With `syncs_at_once`, the two flushes of
// the durable end wait on the disk together.
Status ApplyJournal(FileSystem& fs, const CommitPlan& plan, CommitOutcome* outcome,
                    std::string* where, const MovesCheck& check = {}, bool syncs_at_once = false);

// The check a commit makes of a file it keeps, once moved: `held` (the
// open file, if any) shows no write since `want`, and the file's entry in
// the backup folder is the file held (with none held, shows no write since
// `want` either). Fails with kChangedUnderneath naming the file.
Status CheckKeptFile(FileSystem& fs, const CommitPlan& plan, const std::string& name,
                     const FileIdentity& want, File* held);

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_COMMIT_H_
