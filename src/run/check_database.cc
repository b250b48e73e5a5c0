/*
 * Reads a database's three files and reports what is wrong in them and what a rebuild would
 * change. CheckDatabase runs one Check, whose steps add to a single Findings: the name tree first,
 * then the slots of individuals and marriages, which also mark the names in use, and last the
 * notes on names, which need those marks complete. The findings are then grouped by kind into the
 * report. The first step that fails ends the run, and its error takes the place of the report.
 */
#include "run/check_database.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "paf/database_check.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "run/commit.h"
#include "run/data_path.h"

namespace vortanelle {
namespace {

// Reads start on a record boundary, so no whole record is split between two blocks.
constexpr size_t kBlockRecords = 4096;

// The opening of each group of findings in the report, in its order.
struct KindTitle {
  FindingKind kind;
  const char* more;  // what the further ones of the kind are
};
// FormatFindings prints only the kinds listed here, so one left out would never appear in the
// report.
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
    {FindingKind::kCaseTwin, "names equal to another but for letter case"},
    {FindingKind::kLeftoverBytes, "texts with bytes after their end"},
};

std::string Place(const Finding& f) {
  return f.record < 0 ? f.file : f.file + " record " + std::to_string(f.record);
}

void WriteKind(const Findings& findings, const KindTitle& title, std::string* out) {
  for (const Finding& f : findings.kept()) {
    if (f.kind == title.kind) *out += Place(f) + ": " + f.what + "\n";
  }
  // kept() holds the findings to print in full, count() the number made: 25 bad slots give 20
  // lines and then "and 5 more".
  const int64_t more = findings.count(title.kind) - Findings::kShownPerKind;
  if (more > 0) *out += "  and " + std::to_string(more) + " more " + title.more + "\n";
}

std::string FormatFindings(const Findings& findings) {
  std::string out;
  for (const KindTitle& title : kKindTitles) {
    if (IsProblem(title.kind)) WriteKind(findings, title, &out);
  }
  if (const int64_t n = findings.problems(); n > 0) {
    out +=
        std::to_string(n) + (n == 1 ? " problem" : " problems") + " found. Nothing was changed.\n";
  }
  // Notes are gathered apart so that their heading appears only if there is one, and the blank
  // line before it only if problems were printed above.
  std::string notes;
  for (const KindTitle& title : kKindTitles) {
    if (!IsProblem(title.kind)) WriteKind(findings, title, &notes);
  }
  if (!notes.empty()) {
    if (!out.empty()) out += "\n";
    out += "Notes, not problems: what a rebuild would change\n" + notes;
  }
  return out;
}

class Check {
 public:
  Check(FileSystem& fs, std::string directory, CodePage page)
      : fs_(fs), dir_(std::move(directory)), page_(page) {}

  Status Run() {
    // Held until Run returns, so the journal test and the reads happen under the same lock.
    std::unique_ptr<DirectoryLock> lock;
    VORTANELLE_RETURN_IF_ERROR(fs_.LockDirectory(dir_, LockMode::kShared, &lock));
    VORTANELLE_RETURN_IF_ERROR(RefuseUnfinishedRun());
    std::string names_file, names;
    VORTANELLE_RETURN_IF_ERROR(Find("NAME2.DAT", &names_file));
    VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs_, dir_ + names_file, &names));
    CheckNameTree(names, names_file, NameFileOrigin::kFound, &findings_);
    // Division drops a partial last node: 129 bytes hold 6 nodes of 21. The smaller value is
    // chosen in 64 bits, before the cast narrows it.
    const auto name_count =
        static_cast<int32_t>(std::min<uint64_t>(names.size() / kNameNodeSize, kMaxNameRecord + 1));
    used_.assign(name_count, 0);
    VORTANELLE_RETURN_IF_ERROR(CheckRecordFile("INDIV2.DAT", kIndividualRecordSize, name_count));
    VORTANELLE_RETURN_IF_ERROR(CheckRecordFile("MARR2.DAT", kMarriageRecordSize, name_count));
    // Must follow both record files: a name that only a marriage uses would otherwise be noted as
    // unused.
    NoteNames(names, names_file, used_, page_, &findings_);
    return Status::Ok();
  }

  const Findings& findings() const { return findings_; }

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

  // FindEntry can succeed and leave the name empty when there is no such file; here that becomes
  // ENOENT.
  Status Find(const std::string& usual_name, std::string* found) {
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, usual_name, found));
    if (found->empty()) return Status::Error(ENOENT, dir_ + usual_name);
    return Status::Ok();
  }

  Status CheckRecordFile(const std::string& usual_name, size_t record_size, int32_t name_count) {
    std::string name;
    VORTANELLE_RETURN_IF_ERROR(Find(usual_name, &name));
    std::unique_ptr<File> file;
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + name, OpenMode::kRead, &file));
    uint64_t size = 0;
    VORTANELLE_RETURN_IF_ERROR(file->Size(&size));
    std::string block;
    for (uint64_t start = 0; start < size; start += kBlockRecords * record_size) {
      block.resize(
          static_cast<size_t>(std::min<uint64_t>(kBlockRecords * record_size, size - start)));
      size_t got = 0;
      VORTANELLE_RETURN_IF_ERROR(file->ReadAt(start, block.data(), block.size(), &got));
      // Size promised these bytes, so fewer is an error. It carries the number of the block's
      // first record, not of the one cut short.
      if (got < block.size())
        return Status::Error(kShortRead, dir_ + name, {}, start / record_size);
      CheckSlots(block, record_size, start / record_size, name_count, name, &findings_, &used_);
    }
    // The tail takes the number of the record it would have been: after 3 whole records, 0 to 2,
    // it is record 3.
    if (size % record_size != 0) {
      findings_.Add(FindingKind::kPartialRecord, name, static_cast<int64_t>(size / record_size),
                    std::to_string(size % record_size) + " bytes after the last whole record");
    }
    return file->Close();
  }

  FileSystem& fs_;
  const std::string dir_;
  const CodePage page_;
  Findings findings_;
  std::vector<uint8_t> used_;
};

}  // namespace

CheckResult CheckDatabase(FileSystem& fs, const std::string& typed_directory, CodePage page) {
  Check check(fs, NormalisePlatformDataPath(typed_directory), page);
  CheckResult result;
  Status status = check.Run();
  if (!status.ok()) {
    // Findings made before the failure are left out, so the report stays empty when the check
    // could not be finished.
    result.status = status.code();
    result.error = status.Describe() + ". Nothing was checked or changed.\n";
    return result;
  }
  result.report = FormatFindings(check.findings());
  result.status = check.findings().problems() > 0 ? kProblemsFound : 0;
  return result;
}

}  // namespace vortanelle
