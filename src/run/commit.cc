#include "run/commit.h"

#include <array>
#include <cstdint>
#include <sstream>

#include "run/checksum.h"

namespace vortanelle {

const char kJournalName[] = "vortanelle.journal";
const char kJournalDraftName[] = "vortanelle.journal.new";
const char kPendingName[] = "vortanelle.pending";

namespace {

constexpr char kJournalHeading[] = "VORTANELLE JOURNAL 2";

struct StepWord {
  CommitStep::Kind kind;
  const char* word;
  bool two_names;
};
constexpr std::array<StepWord, 4> kStepWords = {{
    {CommitStep::Kind::kMakeFolder, "folder", false},
    {CommitStep::Kind::kMove, "move", true},
    {CommitStep::Kind::kReplace, "replace", true},
    {CommitStep::Kind::kRemove, "remove", false},
}};

bool IsPlainComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos &&
         name.find_first_of(std::string(1, '\0') + " \t\r\n") == std::string::npos;
}

// A name from a journal must stay inside the data directory: a plain name
// or one folder level below it.
bool IsInsideName(const std::string& name) {
  size_t slash = name.find('/');
  if (slash == std::string::npos) return IsPlainComponent(name);
  return IsPlainComponent(name.substr(0, slash)) && IsPlainComponent(name.substr(slash + 1));
}

bool Exists(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  *status = fs.Kind(path, &kind);
  return kind != EntryKind::kMissing;
}

Status RemoveIfPresent(FileSystem& fs, const std::string& path) {
  Status status;
  if (!Exists(fs, path, &status)) return status;
  return fs.Remove(path);
}

Status ApplyStep(FileSystem& fs, const std::string& dir, const CommitStep& step) {
  Status status;
  const std::string from = dir + step.from, to = dir + step.to;
  switch (step.kind) {
    case CommitStep::Kind::kMakeFolder:
      if (Exists(fs, from, &status) || !status.ok()) return status;
      return fs.MakeDirectory(from, std::string());
    case CommitStep::Kind::kMove:
      if (Exists(fs, to, &status) || !status.ok()) return status;
      if (!Exists(fs, from, &status)) return status;
      return fs.Rename(from, to);
    case CommitStep::Kind::kReplace:
      if (!Exists(fs, from, &status)) return status;
      return fs.Rename(from, to);
    case CommitStep::Kind::kRemove:
      return RemoveIfPresent(fs, from);
  }
  return status;
}

}  // namespace

std::string NewFileNameFor(const std::string& name) {
  std::string stem = name.substr(0, name.rfind('.'));
  bool lower = !name.empty() && name.back() >= 'a' && name.back() <= 'z';
  return stem + (lower ? ".tmp" : ".TMP");
}

Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + "\n";
  VORTANELLE_RETURN_IF_ERROR(RemoveIfPresent(fs, directory + kPendingName));
  // Not synced: it only helps a later start tidy up after a crash, and
  // files that a crash made no trace of need no tidying.
  return WriteNewFile(fs, directory + kPendingName, list, /*sync=*/false);
}

Status RemovePendingFiles(FileSystem& fs, const std::string& directory) {
  Status status;
  if (!Exists(fs, directory + kPendingName, &status)) return status;
  std::string list;
  VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs, directory + kPendingName, &list));
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name)) {
    if (IsPlainComponent(name)) VORTANELLE_RETURN_IF_ERROR(RemoveIfPresent(fs, directory + name));
  }
  VORTANELLE_RETURN_IF_ERROR(RemoveIfPresent(fs, directory + kJournalDraftName));
  VORTANELLE_RETURN_IF_ERROR(fs.Remove(directory + kPendingName));
  return fs.SyncDirectory(directory);
}

CommitStep PendingRemovalStep() { return {CommitStep::Kind::kRemove, kPendingName, {}}; }

std::string FormatJournal(const CommitPlan& plan) {
  std::string body = std::string(kJournalHeading) + "\n";
  for (const CommitStep& step : plan.steps) {
    for (const StepWord& w : kStepWords) {
      if (w.kind != step.kind) continue;
      body += std::string(w.word) + " " + step.from;
      if (w.two_names) body += " " + step.to;
      body += "\n";
    }
  }
  return body + "end " + std::to_string(Checksum(body)) + "\n";
}

bool ParseJournal(const std::string& text, CommitPlan* plan) {
  size_t end_at = text.rfind("end ");
  if (end_at == std::string::npos) return false;
  std::string body = text.substr(0, end_at);
  if (text.substr(end_at) != "end " + std::to_string(Checksum(body)) + "\n") return false;
  std::istringstream lines(body);
  std::string line;
  if (!std::getline(lines, line) || line != kJournalHeading) return false;
  plan->steps.clear();
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb, first, second, extra;
    words >> verb >> first >> second >> extra;
    bool known = false;
    for (const StepWord& w : kStepWords) {
      if (verb != w.word || !extra.empty() || !IsInsideName(first)) continue;
      if (w.two_names ? !IsInsideName(second) : !second.empty()) continue;
      plan->steps.push_back({w.kind, first, second});
      known = true;
    }
    if (!known) return false;
  }
  return true;
}

Status WriteJournal(FileSystem& fs, const CommitPlan& plan) {
  const std::string draft = plan.directory + kJournalDraftName;
  VORTANELLE_RETURN_IF_ERROR(RemoveIfPresent(fs, draft));
  Status status = WriteNewFile(fs, draft, FormatJournal(plan));
  if (status.ok()) status = fs.Rename(draft, plan.directory + kJournalName);
  if (status.ok()) status = fs.SyncDirectory(plan.directory);
  if (!status.ok()) {
    // Undecided: without the journal in place nothing will be finished.
    (void)RemoveIfPresent(fs, draft);
    (void)RemoveIfPresent(fs, plan.directory + kJournalName);
  }
  return status;
}

Status ApplyJournal(FileSystem& fs, const CommitPlan& plan) {
  for (const CommitStep& step : plan.steps) {
    VORTANELLE_RETURN_IF_ERROR(ApplyStep(fs, plan.directory, step));
  }
  // The steps are on the disk before the journal goes. Its removal is not
  // waited for: should a crash bring it back, its steps are all done and
  // running them again changes nothing.
  VORTANELLE_RETURN_IF_ERROR(fs.SyncDirectory(plan.directory));
  return fs.Remove(plan.directory + kJournalName);
}

Status RecoverDirectory(FileSystem& fs, const std::string& directory,
                        bool* finished) {
  *finished = false;
  Status status;
  if (!Exists(fs, directory + kJournalName, &status)) {
    // Not decided: what a stopped run made beside the database goes.
    if (!status.ok()) return Status::Ok();
    return RemovePendingFiles(fs, directory);
  }
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs, directory + kJournalName, &text));
  CommitPlan plan;
  if (!ParseJournal(text, &plan)) {
    return Status::Error(kJournal, directory + kJournalName,
                         "remove it only after checking the PAF files by hand");
  }
  plan.directory = directory;
  VORTANELLE_RETURN_IF_ERROR(ApplyJournal(fs, plan));
  *finished = true;
  return Status::Ok();
}

}  // namespace vortanelle
