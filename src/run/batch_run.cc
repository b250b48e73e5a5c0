#include "run/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "console/standard_streams.h"
#include "dialogue/data_path.h"
#include "run/dry_run.h"
#include "run/look_first.h"
#include "run/program.h"

namespace vortanelle {
namespace {

// One line on standard error that each record number rewrites in place:
// "RIN 1200 of 4999  24%", then the same for MRIN. The line is blanked
// when the passes end, so that the summary starts on a clean line.
class StatusLineProgress : public PassProgress {
 public:
  // The terminal test is made once. When standard error is redirected nothing is shown, so width_
  // stays 0 and Blank writes nothing either.
  explicit StatusLineProgress(BatchOutput& out) : out_(out), shown_(out.ErrIsTerminal()) {}
  // Covers an exit before the explicit Blank call; after that call width_ is 0 and this does
  // nothing. A destructor cannot return the status, so it is dropped.
  ~StatusLineProgress() override { static_cast<void>(Blank()); }

  Status BeginPass(char /*pass*/) override { return Status::Ok(); }

  Status ShowRecord(char pass, int64_t number, int64_t records) override {
    if (!shown_) return Status::Ok();
    // With 5000 records the last number shown is 4999. For no record or one it is 1, which keeps
    // the division below from being by zero.
    const int64_t last = records > 1 ? records - 1 : 1;
    // Multiplying by 100 comes before the division, as whole-number division would otherwise give
    // 0 until the end: 1200 * 100 / 4999 is 24.
    std::string line = std::string(pass == 'M' ? "MRIN " : "RIN ") + std::to_string(number) +
                       " of " + std::to_string(last) + "  " + std::to_string(number * 100 / last) +
                       "%";
    std::string text = "\r" + line;
    // Blanks cover the tail of a longer line: "MRIN 1 of 900  0%" has 17 characters, so after the
    // 22 of "RIN 4999 of 4999  100%" it gets 5 blanks.
    if (line.size() < width_) text += std::string(width_ - line.size(), ' ');
    width_ = std::max(width_, line.size());
    return out_.Err(text);
  }

  Status Blank() {
    if (width_ == 0) return Status::Ok();
    std::string text = "\r" + std::string(width_, ' ') + "\r";
    // Reset before the write, so that the destructor does not try again even if this write fails.
    width_ = 0;
    return out_.Err(text);
  }

 private:
  BatchOutput& out_;
  const bool shown_;
  size_t width_ = 0;  // of the longest line shown, to blank it all
};

class StandardOutput : public BatchOutput {
 public:
  Status Out(std::string_view text) override { return Put(stdout, text, "standard output"); }
  Status Err(std::string_view text) override { return Put(stderr, text, "standard error"); }
  bool ErrIsTerminal() override { return StandardErrorIsTerminal(); }

 private:
  static Status Put(std::FILE* stream, std::string_view bytes, const char* name) {
    if (WriteToStream(stream, ForTextStream(bytes))) return Status::Ok();
    return Status::Error(EIO, name);
  }
};

// The data directory as the summary names it: in full, whatever
// directory the program was started in, ending in its separator.
std::string FullPath(const std::string& directory) {
  std::string text = PlatformFullPath(directory);
  const char separator = SeparatorOf(directory);
  if (text.back() != separator) text += separator;
  return text;
}

// The values of the summary stand in one column.
constexpr size_t kSummaryColumn = 24;

std::string Row(std::string_view label, const std::string& value) {
  std::string line(label);
  // Pads to 23 characters, so the value starts in column 24: "Name records before:" has 20 and
  // gets 3 blanks. A label of 23 or more still gets one.
  line.resize(std::max(line.size() + 1, kSummaryColumn - 1), ' ');
  return line + value + "\n";
}

std::string Summary(const std::string& directory, const RebuildReport& report,
                    const RunSettings& settings) {
  const std::string folder = FullPath(directory) + report.backupFolder;
  std::string text = settings.dryRun ? "Dry run: no file was changed.\n" : "";
  text += Row("Name records before:", std::to_string(report.oldCount));
  text += Row("Name records after:", std::to_string(report.newCount));
  text += Row(settings.dryRun ? "Records to rewrite:" : "Records rewritten:",
              std::to_string(report.individualsRewritten) + " individuals, " +
                  std::to_string(report.marriagesRewritten) + " marriages");
  if (settings.dryRun) {
    text += Row("Old files would go to:", folder);
    return text + "The changes are listed in " + ReportPlace(settings) + ".\n";
  }
  text += Row("Old files kept in:", folder);
  text += Row("Record of changes:", folder + SeparatorOf(directory) + kChangesName);
  if (report.swapFailed) {
    text +=
        "vortanelle.journal could not be removed; the next start on this directory "
        "removes it.\n";
  }
  return text;
}

Status RebuildInBatch(FileSystem& fs, const std::string& directory, const RunOptions& options,
                      const RunSettings& settings, BatchOutput& out, RunClock& clock,
                      RebuildReport* report, std::string* outcome) {
  std::unique_ptr<DirectoryLock> lock;
  std::unique_ptr<ConfinedFileSystem> held;
  Status not_found;
  std::string told;
  Status opened =
      OpenDataDirectory(fs, directory, &lock, &held, &not_found, outcome, settings.dryRun, &told);
  // What the start finished or took back comes before anything else.
  if (!told.empty()) VORTANELLE_RETURN_IF_ERROR(out.Out(told + "\n"));
  VORTANELLE_RETURN_IF_ERROR(opened);
  VORTANELLE_RETURN_IF_ERROR(not_found);
  HeldReport report_file;
  if (settings.dryRun) {
    VORTANELLE_RETURN_IF_ERROR(
        CheckReportPath(fs, *held, settings.reportPath, directory, &report_file));
  }
  VORTANELLE_RETURN_IF_ERROR(LookOrRefuse(*held, directory, settings.force, out));
  StatusLineProgress progress(out);
  Status status = RebuildGuarded(progress, *held, directory, options, clock, report, settings);
  Status blanked = progress.Blank();
  if (!report->stuck.empty()) *outcome = report->stuck;
  if (status.ok() && !settings.dryRun) *outcome = kChangeDone;
  VORTANELLE_RETURN_IF_ERROR(status);
  VORTANELLE_RETURN_IF_ERROR(blanked);
  if (settings.dryRun && report_file.folder != nullptr) {
    VORTANELLE_RETURN_IF_ERROR(WriteReportFile(*held, report_file, directory, report->changes));
  }
  return Status::Ok();
}

}  // namespace

BatchOutput& StandardBatchOutput() {
  // Created on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static StandardOutput output;
  return output;
}

int RunBatch(FileSystem& fs, const std::string& directory, const RunOptions& options,
             const RunSettings& settings, BatchOutput& out, RunClock& clock) {
  const std::string dir = NormalisePlatformDataPath(directory);
  RebuildReport report;
  // The starting value holds for errors met before the rebuild, such as a directory without data
  // files.
  std::string outcome = kNothingChanged;
  Status status = RebuildInBatch(fs, dir, options, settings, out, clock, &report, &outcome);
  // With the report on standard output, the summary goes to standard
  // error, so that what is kept or paged is the report alone.
  const bool report_out = status.ok() && settings.dryRun && settings.reportPath.empty();
  if (status.ok()) {
    const std::string summary = Summary(dir, report, settings);
    // The result replaces status, so a summary that cannot be written makes the run fail even
    // though the rebuild succeeded.
    status = report_out ? out.Err(summary) : out.Out(summary);
  }
  if (status.ok() && report_out) status = out.Out(report.changes);
  if (status.ok()) return 0;
  // A failure to write this line is ignored, as the exit status still carries the first error.
  static_cast<void>(out.Err("vortanelle: " + status.Describe() + ". " + outcome + "\n"));
  return ExitStatusOf(status);
}

}  // namespace vortanelle
