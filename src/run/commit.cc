#include "run/commit.h"

#include "run/checksum.h"

#include <cstdint>
#include <sstream>

namespace vortanelle {

const char kJournalName[] = "vortanelle.journal";
const char kJournalDraftName[] = "vortanelle.journal.new";

namespace {

constexpr char kJournalHeading[] = "VORTANELLE JOURNAL 1";

// A name from a journal must stay inside the data directory.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos &&
         name.find('\0') == std::string::npos;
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

}  // namespace

std::string FormatJournal(const CommitPlan& plan) {
  std::string body = std::string(kJournalHeading) + "\n";
  for (const CommitPlan::Rename& r : plan.renames) {
    body += "rename " + r.from + " " + r.to + "\n";
  }
  for (const std::string& name : plan.removals) body += "remove " + name + "\n";
  return body + "end " + std::to_string(Checksum(body)) + "\n";
}

bool ParseJournal(const std::string& text, CommitPlan* plan) {
  size_t end_at = text.rfind("end ");
  if (end_at == std::string::npos) return false;
  std::string body = text.substr(0, end_at);
  if (text.substr(end_at) != "end " + std::to_string(Checksum(body)) + "\n") {
    return false;
  }
  std::istringstream lines(body);
  std::string line;
  if (!std::getline(lines, line) || line != kJournalHeading) return false;
  plan->renames.clear();
  plan->removals.clear();
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb, first, second, extra;
    words >> verb >> first >> second >> extra;
    if (verb == "rename" && IsPlainName(first) && IsPlainName(second) &&
        extra.empty()) {
      plan->renames.push_back({first, second});
    } else if (verb == "remove" && IsPlainName(first) && second.empty()) {
      plan->removals.push_back(first);
    } else {
      return false;
    }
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
    RemoveIfPresent(fs, draft).ok();
    RemoveIfPresent(fs, plan.directory + kJournalName).ok();
  }
  return status;
}

Status ApplyJournal(FileSystem& fs, const CommitPlan& plan) {
  const std::string& dir = plan.directory;
  for (const CommitPlan::Rename& r : plan.renames) {
    Status status;
    if (Exists(fs, dir + r.from, &status)) {
      VORTANELLE_RETURN_IF_ERROR(fs.Rename(dir + r.from, dir + r.to));
    }
    VORTANELLE_RETURN_IF_ERROR(status);
  }
  for (const std::string& name : plan.removals) {
    VORTANELLE_RETURN_IF_ERROR(RemoveIfPresent(fs, dir + name));
  }
  VORTANELLE_RETURN_IF_ERROR(fs.SyncDirectory(dir));
  VORTANELLE_RETURN_IF_ERROR(fs.Remove(dir + kJournalName));
  return fs.SyncDirectory(dir);
}

Status RecoverDirectory(FileSystem& fs, const std::string& directory,
                        bool* finished) {
  *finished = false;
  Status status;
  if (Exists(fs, directory + kJournalDraftName, &status)) {
    VORTANELLE_RETURN_IF_ERROR(fs.Remove(directory + kJournalDraftName));
  }
  VORTANELLE_RETURN_IF_ERROR(status);
  if (!Exists(fs, directory + kJournalName, &status)) return status;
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
