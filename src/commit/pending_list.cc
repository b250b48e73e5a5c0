#include "commit/pending_list.h"

#include "commit/commit_internal.h"
#include "files/confined_file_system.h"

namespace vortanelle {
namespace {

using commit_internal::Exists;
using commit_internal::PutDraftInPlace;
using commit_internal::RemoveIfFile;
using commit_internal::StartDraft;

constexpr char kPendingHeading[] = "VORTANELLE PENDING 2";

Status ReadPendingList(FileSystem& fs, const std::string& dir, std::vector<std::string>* names) {
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadOwnFile(fs, dir, kPendingName, &text));
  if (!UnsealLines(text, kPendingHeading, names)) {
    return UntrustedEntry(dir, kPendingName, "it is not a list that VORTANELLE wrote");
  }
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

}  // namespace

Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights) {
  std::unique_ptr<File> draft;
  VORTANELLE_RETURN_IF_ERROR(StartPendingList(fs, directory, names, rights, &draft));
  return FinishPendingList(fs, directory, std::move(draft));
}

// Whole or not at all: a crash while it is written leaves only a draft,
// which names nothing that exists yet.
static Status StartPendingListConfined(FileSystem& fs, const std::string& directory,
                                       const std::vector<std::string>& names,
                                       const WorkFileRights& rights, std::unique_ptr<File>* draft) {
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingDraftName));
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingName));
  return StartDraft(fs, directory, kPendingDraftName, rights, SealLines(kPendingHeading, names),
                    draft);
}

// The list in place is left to the caller's guard when the flush fails.
static Status FinishPendingListConfined(FileSystem& fs, const std::string& directory,
                                        std::unique_ptr<File> draft,
                                        const std::function<Status()>& then, bool at_once) {
  Status status = PutDraftInPlace(fs, directory, kPendingDraftName, kPendingName, *draft);
  if (status.ok() && !then) return fs.SyncDirectory(directory);
  if (status.ok()) return fs.SyncDirectoryWhile(directory, then, at_once);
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

// Every step below reaches the files only through the data directory as
// it was locked and the backup folder as it was made (or first found):
// another user who renames either, or puts a link at its name, cannot
// send a file anywhere else.

Status StartPendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights,
                        std::unique_ptr<File>* draft) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return StartPendingListConfined(held, directory, names, rights, draft);
  });
}

Status FinishPendingList(FileSystem& fs, const std::string& directory, std::unique_ptr<File> draft,
                         const std::function<Status()>& then, bool at_once) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return FinishPendingListConfined(held, directory, std::move(draft), then, at_once);
  });
}

Status RemoveWorkFiles(FileSystem& fs, const std::string& directory) {
  return InConfinement(fs, directory,
                       [&](FileSystem& held) { return RemoveWorkFilesConfined(held, directory); });
}

}  // namespace vortanelle
