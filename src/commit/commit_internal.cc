// The small helpers that the files of this folder share.
#include "commit/commit_internal.h"

namespace vortanelle::commit_internal {

using Kind = CommitStep::Kind;

bool Exists(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  *status = fs.Kind(path, &kind);
  return kind != EntryKind::kMissing;
}

const CommitStep* MoveOf(const CommitPlan& plan, const std::string& name) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kMove && step.from == name) return &step;
  }
  return nullptr;
}

std::string FolderOf(const CommitPlan& plan) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kMakeFolder) return plan.directory + step.from;
  }
  return {};
}

Status RemoveIfFile(FileSystem& fs, const std::string& dir, const std::string& name) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
  if (kind == EntryKind::kMissing) return Status::Ok();
  if (kind != EntryKind::kFile && kind != EntryKind::kLink) {
    return UntrustedEntry(dir, name, "it is not a regular file");
  }
  return fs.Remove(dir + name);
}

Status StartDraft(FileSystem& fs, const std::string& dir, const std::string& name,
                  const WorkFileRights& rights, const std::string& text,
                  std::unique_ptr<File>* draft) {
  Status status = CreatePrivateFile(fs, dir + name, rights, text, draft);
  if (status.ok()) {
    (*draft)->SyncInBackground();
    return status;
  }
  draft->reset();
  static_cast<void>(RemoveIfFile(fs, dir, name));
  return status;
}

Status PutDraftInPlace(FileSystem& fs, const std::string& dir, const std::string& draft_name,
                       const std::string& name, File& draft) {
  Status status = draft.Sync();
  Status closed = draft.Close();
  if (status.ok()) status = closed;
  if (status.ok()) status = fs.Rename(dir + draft_name, dir + name);
  return status;
}

}  // namespace vortanelle::commit_internal
