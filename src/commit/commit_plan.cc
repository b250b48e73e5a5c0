#include "commit/commit_plan.h"

#include <set>
#include <sstream>

#include "base/ascii_case.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;

constexpr char kJournalHeading[] = "VORTANELLE JOURNAL 4";
// An older VORTANELLE's journal, which did not note the old files: it is
// read, but a step that needs the old file's bytes is never proven by it.
constexpr char kUnnotedJournalHeading[] = "VORTANELLE JOURNAL 3";

// --- The fixed form of a plan ---------------------------------------------

// The name a file moved into the backup folder has there.
std::string KeptNameFor(const std::string& name) {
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
    if (step.kind < last) return false;
    last = step.kind;
    if (!sources.insert(UpperCased(step.from)).second) return false;
    std::string stamp;
    int n = 0;
    switch (step.kind) {
      case Kind::kMakeFolder:
        if (i != 0 || !ParseBackupFolderName(step.from, &stamp, &n)) return false;
        folder = step.from;
        break;
      case Kind::kMove:
        if (folder.empty() || !IsMovable(step.from) ||
            step.to != folder + "/" + KeptNameFor(step.from) ||
            (step.noted && UsualNameOf(step.from).empty())) {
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
  return !plan.steps.empty() && last == Kind::kRemove;
}

}  // namespace

CommitPlan MakeSwapPlan(const std::string& directory, const SwapFiles& files) {
  CommitPlan plan;
  plan.directory = directory;
  plan.steps.push_back({Kind::kMakeFolder, files.folder, {}, {}});
  for (const SwapFiles::Kept& kept : files.kept) {
    CommitStep step{Kind::kMove, kept.name, files.folder + "/" + kept.name, kept.digest};
    step.noted = kept.noted;
    step.device = kept.identity.device;
    step.inode = kept.identity.inode;
    plan.steps.push_back(step);
  }
  for (const char* draft : {kChangesDraftName, kManifestDraftName}) {
    plan.steps.push_back({Kind::kMove, draft, files.folder + "/" + KeptNameFor(draft), {}});
  }
  for (const SwapFiles::Replacement& r : files.replacements) {
    plan.steps.push_back({Kind::kReplace, r.from, r.to, r.digest});
  }
  plan.steps.push_back({Kind::kRemove, kPendingName, {}, {}});
  return plan;
}

std::string FormatJournal(const CommitPlan& plan) {
  std::vector<std::string> lines;
  for (const CommitStep& step : plan.steps) {
    switch (step.kind) {
      case Kind::kMakeFolder:
        lines.push_back("folder " + step.from);
        break;
      case Kind::kMove:
        lines.push_back("move " + step.from + " " + step.to +
                        (step.noted
                             ? " " + std::to_string(step.digest.size) + " " +
                                   std::to_string(step.digest.checksum) + " " +
                                   std::to_string(step.device) + " " + std::to_string(step.inode)
                             : ""));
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
  const bool noted = UnsealLines(text, kJournalHeading, &lines);
  if (!noted && !UnsealLines(text, kUnnotedJournalHeading, &lines)) return false;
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
    } else if (verb == "move" && words.size() == 7 && noted &&
               ParseDecimal(words[3], &step.digest.size) &&
               ParseDecimal(words[4], &step.digest.checksum) &&
               ParseDecimal(words[5], &step.device) && ParseDecimal(words[6], &step.inode)) {
      step.kind = Kind::kMove;
      step.from = words[1];
      step.to = words[2];
      step.noted = true;
    } else if (verb == "replace" && words.size() == 5 &&
               ParseDecimal(words[3], &step.digest.size) &&
               ParseDecimal(words[4], &step.digest.checksum)) {
      step.kind = Kind::kReplace;
      step.from = words[1];
      step.to = words[2];
    } else if (verb == "remove" && words.size() == 2) {
      step = {Kind::kRemove, words[1], {}, {}};
    } else {
      return false;
    }
    plan->steps.push_back(step);
  }
  return HasFixedForm(*plan);
}

}  // namespace vortanelle
