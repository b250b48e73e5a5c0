#include "run/check_database.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "base/outcome_texts.h"
#include "commit/work_files.h"
#include "dialogue/data_path.h"
#include "files/record_blocks.h"
#include "paf/database_check.h"
#include "paf/name_tree.h"
#include "paf/records.h"

namespace vortanelle {
namespace {

// The opening of each group of findings in the report, in its order.
struct KindTitle {
  FindingKind kind;
  const char* more;  // what the further ones of the kind are
};
constexpr KindTitle kKindTitles[] = {
    {FindingKind::kPartialRecord, "files that end in part of a record"},
    {FindingKind::kHeaderCount, "headers that do not count the records"},
    {FindingKind::kLinkPastEnd, "links past the end of the name file"},
    {FindingKind::kOutOfOrder, "names out of order in the tree"},
    {FindingKind::kReachedAgain, "links to a node already reached"},
    {FindingKind::kUnreached, "name records not reached from the root"},
    {FindingKind::kLongText, "texts longer than 16 characters"},
    {FindingKind::kSlotPastEnd, "slots that name no name record"},
    {FindingKind::kUnusedName, "names that no live record uses"},
    {FindingKind::kCaseTwin, "names a rebuild makes one with another"},
    {FindingKind::kLeftoverBytes, "texts with bytes after their end"},
};

std::string Place(const Finding& f) {
  return f.record < 0 ? f.file : f.file + " record " + std::to_string(f.record);
}

void WriteKind(const Findings& findings, const KindTitle& title, std::vector<std::string>* out) {
  for (const Finding& f : findings.kept()) {
    if (f.kind == title.kind) out->push_back(Place(f) + ": " + f.what);
  }
  const int64_t more = findings.count(title.kind) - Findings::kShownPerKind;
  if (more > 0) out->push_back("  and " + std::to_string(more) + " more " + title.more);
}

std::vector<std::string> LinesOf(const Findings& findings, bool problems) {
  std::vector<std::string> lines;
  for (const KindTitle& title : kKindTitles) {
    if (IsProblem(title.kind) == problems) WriteKind(findings, title, &lines);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string FormatFindings(const Findings& findings, const std::string& sound_line) {
  std::string out = Joined(LinesOf(findings, true));
  if (const int64_t n = findings.problems(); n > 0) {
    out += ProblemCount(n) + " found. " + kNothingChanged + "\n";
  }
  const std::string notes = Joined(LinesOf(findings, false));
  if (!notes.empty()) {
    if (!out.empty()) out += "\n";
    out += "Notes, not problems: what a rebuild would change\n" + notes;
  }
  if (findings.problems() == 0) out += (notes.empty() ? "" : "\n") + sound_line;
  return out;
}

// Live records (from record 1 on, not deleted) in a block of records
// from record number `first` on.
int64_t LiveRecords(std::string_view block, size_t record_size, uint64_t first) {
  const size_t flag =
      record_size == kIndividualRecordSize ? kIndividualFlagOffset : kMarriageFlagOffset;
  int64_t live = 0;
  for (size_t at = first == 0 ? record_size : 0; at + record_size <= block.size();
       at += record_size) {
    if (!IsDeletedFlag(static_cast<uint8_t>(block[at + flag]))) ++live;
  }
  return live;
}

// The whole check, or only the look a rebuild takes first: the same
// reads, fewer questions.
enum class CheckDepth { kWhole, kLook };

class Check {
 public:
  Check(FileSystem& fs, std::string directory, CodePage page, CheckDepth depth = CheckDepth::kWhole)
      : fs_(fs), dir_(std::move(directory)), page_(page), look_(depth == CheckDepth::kLook) {}

  // A look runs under the lock its run holds, and leaves a file it
  // cannot find or read to the run, which reports it where it always has.
  Status Run() {
    std::unique_ptr<DirectoryLock> lock;
    if (!look_) {
      VORTANELLE_RETURN_IF_ERROR(fs_.LockDirectory(dir_, LockMode::kShared, &lock));
      VORTANELLE_RETURN_IF_ERROR(RefuseUnfinishedRun());
    }
    std::string names_file, names;
    VORTANELLE_RETURN_IF_ERROR(Find("NAME2.DAT", &names_file));
    if (names_file.empty()) return Status::Ok();
    uint64_t names_size = 0;
    if (look_) {
      VORTANELLE_RETURN_IF_ERROR(LookAtNames(names_file, &names_size));
    } else {
      VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs_, dir_ + names_file, &names));
      names_size = names.size();
      CheckNameTree(names, names_file, NameFileOrigin::kFound, &findings_, page_);
    }
    name_records_ = static_cast<int64_t>(names_size / kNameNodeSize);
    const auto name_count =
        static_cast<int32_t>(std::min<uint64_t>(names_size / kNameNodeSize, kMaxNameRecord + 1));
    if (!look_) used_.assign(name_count, 0);
    VORTANELLE_RETURN_IF_ERROR(
        CheckRecordFile("INDIV2.DAT", kIndividualRecordSize, name_count, &individuals_));
    VORTANELLE_RETURN_IF_ERROR(
        CheckRecordFile("MARR2.DAT", kMarriageRecordSize, name_count, &marriages_));
    if (!look_) NoteNames(names, names_file, used_, page_, &findings_);
    return Status::Ok();
  }

  const Findings& findings() const { return findings_; }

  // The line a check that found no problem ends with.
  std::string SoundLine() const {
    auto count = [](int64_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "No problem found in " + dir_ + ": " +
           count(std::max<int64_t>(name_records_ - 1, 0), "name", "names") + ", " +
           count(individuals_, "individual", "individuals") + ", " +
           count(marriages_, "marriage", "marriages") + ".\n";
  }

 private:
  // Between the decision and the end of a commit the files are half old,
  // half new; the next run finishes that, and only then is there a
  // database to check.
  Status RefuseUnfinishedRun() {
    std::string journal;
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, kJournalName, &journal));
    if (journal.empty()) return Status::Ok();
    return Status::Error(kJournal, dir_ + journal,
                         "a run was interrupted here; start vortanelle on this directory "
                         "to finish it, then check again");
  }

  // A look finds a missing file as the empty name.
  Status Find(const std::string& usual_name, std::string* found) {
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, usual_name, found));
    if (found->empty() && !look_) return Status::Error(ENOENT, dir_ + usual_name);
    return Status::Ok();
  }

  // The look needs only the links of the name file, so it reads it a
  // block at a time rather than whole.
  Status LookAtNames(const std::string& name, uint64_t* size) {
    std::unique_ptr<File> file;
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + name, OpenMode::kRead, &file));
    VORTANELLE_RETURN_IF_ERROR(file->Size(size));
    const int32_t count = LinkReach(*size, name, &findings_);
    const uint64_t reach = static_cast<uint64_t>(count) * kNameNodeSize;
    std::string block;
    VORTANELLE_RETURN_IF_ERROR(ReadRecordBlocks(*file, dir_ + name, 0, reach, kNameNodeSize, block,
                                                [&](std::string& bytes, uint64_t first) {
                                                  LookAtLinks(bytes, static_cast<int32_t>(first),
                                                              count, name, &findings_);
                                                  return Status::Ok();
                                                }));
    return file->Close();
  }

  Status CheckRecordFile(const std::string& usual_name, size_t record_size, int32_t name_count,
                         int64_t* live) {
    std::string name;
    VORTANELLE_RETURN_IF_ERROR(Find(usual_name, &name));
    if (name.empty()) return Status::Ok();
    std::unique_ptr<File> file;
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + name, OpenMode::kRead, &file));
    uint64_t size = 0;
    VORTANELLE_RETURN_IF_ERROR(file->Size(&size));
    std::string block;
    VORTANELLE_RETURN_IF_ERROR(ReadRecordBlocks(
        *file, dir_ + name, 0, size, record_size, block, [&](std::string& bytes, uint64_t first) {
          CheckSlots(bytes, record_size, first, name_count, name, &findings_,
                     look_ ? nullptr : &used_);
          // Only the whole check says how many records it read.
          if (!look_) *live += LiveRecords(bytes, record_size, first);
          return Status::Ok();
        }));
    if (size % record_size != 0) {
      findings_.Add(FindingKind::kPartialRecord, name, static_cast<int64_t>(size / record_size),
                    std::to_string(size % record_size) + " bytes after the last whole record");
    }
    return file->Close();
  }

  FileSystem& fs_;
  const std::string dir_;
  const CodePage page_;
  const bool look_;
  Findings findings_;
  std::vector<uint8_t> used_;
  int64_t name_records_ = 0, individuals_ = 0, marriages_ = 0;
};

}  // namespace

CheckResult CheckDatabase(FileSystem& fs, const std::string& typed_directory, CodePage page) {
  Check check(fs, NormalisePlatformDataPath(typed_directory), page);
  CheckResult result;
  Status status = check.Run();
  if (!status.ok()) {
    result.status = status.code();
    result.error = status.Describe() + ". Nothing was checked or changed.\n";
    return result;
  }
  result.report = FormatFindings(check.findings(), check.SoundLine());
  result.status = check.findings().problems() > 0 ? kProblemsFound : 0;
  return result;
}

std::string ProblemCount(int64_t problems) {
  return std::to_string(problems) + (problems == 1 ? " problem" : " problems");
}

LookResult LookBeforeRebuild(FileSystem& fs, const std::string& directory) {
  Check look(fs, directory, CodePage::k437, CheckDepth::kLook);
  LookResult result;
  if (!look.Run().ok()) return result;
  result.problems = look.findings().problems();
  if (result.problems > 0) result.lines = LinesOf(look.findings(), true);
  return result;
}

}  // namespace vortanelle
