// The outcome of a console or file operation.
//
// A failed Status carries the error code that the run reports and exits
// with (the file system's error number, or one of the codes below), the
// file it concerns and, where there is one, the record number.
#ifndef VORTANELLE_BASE_STATUS_H_
#define VORTANELLE_BASE_STATUS_H_

#include <cstdint>
#include <memory>
#include <string>

namespace vortanelle {

enum ErrorCode : int {
  // The user quit at a question outside the dialogue (the request for a
  // larger terminal): no failure, the program ends with 0.
  kUserQuit = -1,
  kOk = 0,
  kShortRead = 100,          // fewer bytes than a whole record
  kShortWrite = 101,         // fewer bytes written than asked
  kNameFileFull = 102,       // the new name file would pass 65,535 records
  kInputEnded = 103,         // standard input ended while a key or line was awaited
  kSelfCheck = 104,          // the built files failed their check before commit
  kJournal = 105,            // a work file of VORTANELLE that cannot be trusted
  kDirectoryBusy = 106,      // another run holds the data directory
  kChangedUnderneath = 107,  // a database file changed during the run
  // A stop by signal N gives 128 + N, as a shell reports a process that
  // the signal ended.
  kStoppedBySignal = 128,
};

// The code of a stop by signal N, and the N of such a code.
constexpr int StopCodeOf(int signal_number) { return kStoppedBySignal + signal_number; }
constexpr int StopSignalOf(int code) { return code - kStoppedBySignal; }

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N" for any other number.
std::string StopSignalName(int signal_number);

// True for the codes of a stop by signal.
constexpr bool IsStopCode(int code) { return code > kStoppedBySignal && code < StopCodeOf(65); }

// A success is a code and an empty pointer, so that the many calls that
// succeed on the way through a file cost no more than returning a number;
// only a failure carries its texts.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(const Status& other) : code_(other.code_) {
    if (other.failure_) failure_ = std::make_unique<Failure>(*other.failure_);
  }
  Status& operator=(const Status& other) {
    if (this != &other) *this = Status(other);
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status Ok() { return Status(); }
  static Status Error(int code, std::string file, std::string detail = {}, int64_t record = -1) {
    Status s;
    s.code_ = code;
    s.failure_ =
        std::make_unique<Failure>(Failure{std::move(file), std::move(detail), record, false});
    return s;
  }

  // A failure told in a sentence of its own, which Describe gives whole.
  static Status Said(int code, std::string file, std::string sentence) {
    Status s = Error(code, std::move(file), std::move(sentence));
    s.failure_->said = true;
    return s;
  }

  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  const std::string& file() const { return failure_ ? failure_->file : NoText(); }
  const std::string& detail() const { return failure_ ? failure_->detail : NoText(); }
  // -1 when no record applies
  int64_t record() const { return failure_ ? failure_->record : -1; }

  // A stop by signal N, with the code that the process exits with.
  static Status StoppedBy(int signal_number) { return Error(StopCodeOf(signal_number), {}); }

  // "Error 100 (short read) in INDIV2.DAT at record 7"; for a stop
  // "Stopped by SIGTERM (exit status 143)"; for kUserQuit "Quit at the
  // request for a larger terminal".
  std::string Describe() const;

 private:
  struct Failure {
    std::string file;
    std::string detail;
    int64_t record = -1;
    bool said = false;
  };
  static const std::string& NoText() {
    static const std::string empty;
    return empty;
  }

  int code_ = 0;
  std::unique_ptr<Failure> failure_;  // null for a success without details
};

// The text that goes with an error code: strerror for file system errors.
std::string ErrorCodeText(int code);

#define VORTANELLE_RETURN_IF_ERROR(expr) \
  do {                                   \
    ::vortanelle::Status _s = (expr);    \
    if (!_s.ok()) return _s;             \
  } while (0)

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_STATUS_H_
