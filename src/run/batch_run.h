// The rebuild without the dialogue: vortanelle [OPTIONS] DIRECTORY.
//
// It makes the same run as the dialogue with the same choices (the same
// lock, the same recovery and checks, the same files, byte for byte),
// shows a line of progress on standard error when that is a terminal,
// and ends with a summary of what it did. It writes to the streams only
// through BatchOutput, and changes files only through the rebuild.
#ifndef VORTANELLE_RUN_BATCH_RUN_H_
#define VORTANELLE_RUN_BATCH_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "files/file_system.h"
#include "rebuild/rebuild.h"
#include "rebuild/run_clock.h"
#include "rebuild/run_options.h"
#include "rebuild/run_settings.h"

namespace vortanelle {

// Where the batch form writes: the summary and a dry run's report to
// standard output, failures and progress to standard error.
class BatchOutput {
 public:
  virtual ~BatchOutput() = default;
  virtual Status Out(std::string_view text) = 0;
  virtual Status Err(std::string_view text) = 0;
  // Whether standard error is a terminal: only there is progress shown.
  virtual bool ErrIsTerminal() = 0;
};

// The process's own standard output and standard error.
BatchOutput& StandardBatchOutput();

// Runs the rebuild of `directory` as typed (normalised as the dialogue
// normalises a typed path); gives the exit status: 0 when done, else the
// error code of the failure, which is written to standard error with what
// became of the files. The time and the stops come from `clock`.
int RunBatch(FileSystem& fs, const std::string& directory, const RunOptions& options,
             const RunSettings& settings, BatchOutput& out, RunClock& clock);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_BATCH_RUN_H_
