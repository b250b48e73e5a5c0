#include "run/dry_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "commit/work_files.h"

namespace vortanelle {
namespace {

constexpr char kStandardOutput[] = "standard output";
constexpr char kDraftInfix[] = ".vortanelle-";
// Names taken by chance, or by drafts that runs killed meanwhile left.
constexpr int kDraftAttempts = 16;

// "FILE.vortanelle-3f9a0c27": a random part, so that no leftover draft
// stands in the way.
std::string DraftNameFor(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  char part[17];
  std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(random()));
  return path + kDraftInfix + part;
}

// Made anew in the folder, with nothing of a file that is there; *draft
// names it.
Status CreateReportDraft(HeldReport& report, uint32_t permissions, std::string* draft,
                         std::unique_ptr<File>* file) {
  Status status;
  for (int attempt = 0; attempt < kDraftAttempts; ++attempt) {
    *draft = DraftNameFor(report.name);
    status = report.folder->CreateExclusive(*draft, nullptr, std::string(), permissions, file);
    if (status.code() != EEXIST) return status;
  }
  return status;
}

// The directory as the system resolves it, links and "..", so that two
// spellings of one directory compare equal.
std::filesystem::path Resolved(std::filesystem::path path) {
  if (path.empty()) path = ".";
  std::error_code ignored;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
  resolved = (resolved.empty() ? path : resolved).lexically_normal();
  // "/db/" and "/db" are one directory.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

// Whether the directory is the data directory or a folder in it: a run's
// backup folder holds the only copy of the database before that run.
bool IsWithin(const std::filesystem::path& folder, const std::filesystem::path& directory) {
  return std::mismatch(directory.begin(), directory.end(), folder.begin(), folder.end()).first ==
         directory.end();
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

Status Refused(const std::string& report, const std::string& why) {
  return Status::Said(EINVAL, report, "The report cannot be written to " + report + ": " + why);
}

// Whether the existing report file is a file of the directory. A
// directory that cannot be listed is left to the run to report.
bool IsFileOf(FileSystem& fs, const FileIdentity& report, const std::string& directory) {
  std::vector<std::string> names;
  if (!fs.List(directory, &names).ok()) return false;
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    FileIdentity identity;
    return fs.Identify(directory + name, &identity).ok() && SameFile(identity, report);
  });
}

// The entries a run or an undo makes in the data directory for a while.
std::vector<std::string> WorkEntryNames() {
  std::vector<std::string> names = {kJournalName,      kJournalDraftName, kPendingName,
                                    kPendingDraftName, kChangesDraftName, kManifestDraftName};
  for (const char* kept : kKeptFileNames) {
    names.push_back(NewFileNameFor(kept));
    names.push_back(UndoCopyNameFor(kept));
  }
  return names;
}

}  // namespace

Status CheckNothingLeftOver(FileSystem& fs, const std::string& directory) {
  for (const std::string& name : WorkEntryNames()) {
    std::string found;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, name, &found));
    if (found.empty()) continue;
    return Status::Said(EEXIST, found,
                        found +
                            " is left from an earlier run that did not finish, and a dry "
                            "run changes nothing: start the dialogue of VORTANELLE on " +
                            directory + " once and quit at the menu, which clears it up");
  }
  return Status::Ok();
}

std::string ReportPlace(const RunSettings& settings) {
  return settings.reportPath.empty() ? std::string(kStandardOutput) : settings.reportPath;
}

// "report.txt" is in the current directory.
Status HoldReportFolder(FileSystem& fs, const std::string& report, HeldReport* held) {
  const std::filesystem::path path(report);
  held->path = report;
  held->name = path.filename().string();
  if (held->name.empty() || held->name == "." || held->name == "..") {
    return Refused(report, "it is not a regular file");
  }
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  Status status = fs.OpenDirectory(folder, &held->folder);
  if (!status.ok()) return Status::Error(status.code(), report);
  return Status::Ok();
}

Status CheckReportPath(FileSystem& fs, FileSystem& data, const std::string& report,
                       const std::string& directory, HeldReport* held) {
  held->folder.reset();
  if (report.empty()) return Status::Ok();
  if (IsWithin(Resolved(std::filesystem::path(report).parent_path()), Resolved(directory))) {
    return Refused(report, "it is in the data directory, which a dry run leaves as it was");
  }
  VORTANELLE_RETURN_IF_ERROR(HoldReportFolder(fs, report, held));
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(held->folder->Kind(held->name, &kind));
  if (kind == EntryKind::kDirectory || kind == EntryKind::kOther) {
    return Refused(report, "it is not a regular file");
  }
  if (kind != EntryKind::kFile) return Status::Ok();
  FileIdentity identity;
  VORTANELLE_RETURN_IF_ERROR(held->folder->IdentifyEntry(held->name, &identity));
  if (IsFileOf(data, identity, directory))
    return Refused(report, "it is a file of the data directory");
  return Status::Ok();
}

// A failure names the report, not the file it is written in first.
Status WriteReportFile(FileSystem& data, HeldReport& report, const std::string& directory,
                       const std::string& text) {
  uint32_t permissions = 0;
  Status status = PermissionsOfDatabase(data, directory, &permissions);
  if (!status.ok()) return status;
  std::string part;
  std::unique_ptr<File> file;
  status = CreateReportDraft(report, permissions, &part, &file);
  if (!status.ok()) return Status::Error(status.code(), report.path);
  status = file->WriteAt(0, text.data(), text.size());
  if (status.ok()) status = file->Sync();
  Status closed = file->Close();
  if (status.ok()) status = closed;
  if (status.ok()) status = report.folder->Rename(part, *report.folder, report.name);
  if (status.ok()) return status;
  static_cast<void>(report.folder->Remove(part));
  return Status::Error(status.code(), report.path);
}

}  // namespace vortanelle
