/*
 * Puts a Status into words: the code, explained by ErrorCodeText, then the file, record and detail
 * where they are set.
 */
#include "console/status.h"

#include <cstring>

namespace vortanelle {

std::string ErrorCodeText(int code) {
  switch (code) {
    case kShortRead: return "short read";
    case kShortWrite: return "short write";
    case kNameFileFull: return "more than 65535 name records needed";
    case kInputEnded: return "input ended";
    case kSelfCheck: return "the new files failed their check";
    case kJournal: return "untrusted work file";
    case kDirectoryBusy: return "directory in use";
    case kChangedUnderneath: return "file changed during the run";
    case kInterrupted: return "interrupted";
    default:
      // Codes 129 to 192 stand for signals 1 to 64, so 143 gives "stopped by signal 15"; other
      // codes, 128 included, are looked up as errno values.
      if (code > 128 && code < 128 + 65) {
        return "stopped by signal " + std::to_string(code - 128);
      }
      return std::strerror(code);
  }
}

std::string Status::Describe() const {
  // Here the detail is the whole message, without code, file or record.
  if (said_) return detail_;
  std::string text = "Error " + std::to_string(code_) + " (" +
                     ErrorCodeText(code_) + ")";
  if (!file_.empty()) text += " in " + file_;
  // Record 0 is named too; only a negative number leaves it out.
  if (record_ >= 0) text += " at record " + std::to_string(record_);
  if (!detail_.empty()) text += ": " + detail_;
  return text;
}

}  // namespace vortanelle
