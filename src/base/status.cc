/*
 * Turns a status code and its details into the text a user reads: Describe builds the sentence,
 * taking the meaning of the code from ErrorCodeText, and both get the name of a stopping signal
 * from StopSignalName.
 */
#include "base/status.h"

#include <cstring>

namespace vortanelle {
namespace {

struct StopName {
  int number;
  const char* name;
};

// The signals that stop a run have these numbers on every POSIX system,
// and the Windows console notes its stop events under the same ones.
constexpr StopName kStopNames[] = {
    {1, "SIGHUP"},
    {2, "SIGINT"},
    {15, "SIGTERM"},
};

}  // namespace

std::string StopSignalName(int signal_number) {
  for (const StopName& stop : kStopNames) {
    if (stop.number == signal_number) return stop.name;
  }
  // A number outside the table still gets a text: stop code 137 gives "signal 9".
  return "signal " + std::to_string(signal_number);
}

std::string ErrorCodeText(int code) {
  switch (code) {
    case kShortRead:
      return "short read";
    case kShortWrite:
      return "short write";
    case kNameFileFull:
      return "more than 65535 name records needed";
    case kInputEnded:
      return "input ended";
    case kSelfCheck:
      return "the new files failed their check";
    case kJournal:
      return "untrusted work file";
    case kDirectoryBusy:
      return "directory in use";
    case kChangedUnderneath:
      return "file changed during the run";
    default:
      // Stop codes run from 129 to 192 and must be caught before strerror, which would read them
      // as system error numbers.
      if (IsStopCode(code)) return "stopped by " + StopSignalName(StopSignalOf(code));
      return std::strerror(code);
  }
}

std::string Status::Describe() const {
  // Tested first, so a sentence given through Said stands alone whatever its code, with no file or
  // record added.
  if (failure_ && failure_->said) return failure_->detail;
  if (code_ == kUserQuit) return "Quit at the request for a larger terminal";
  if (IsStopCode(code_)) {
    return "Stopped by " + StopSignalName(StopSignalOf(code_)) + " (exit status " +
           std::to_string(code_) + ")";
  }
  std::string text = "Error " + std::to_string(code_) + " (" + ErrorCodeText(code_) + ")";
  // Parts that are not set are left out; record 0 is a real record and is printed, only a negative
  // one is not.
  if (!file().empty()) text += " in " + file();
  if (record() >= 0) text += " at record " + std::to_string(record());
  if (!detail().empty()) text += ": " + detail();
  return text;
}

}  // namespace vortanelle
