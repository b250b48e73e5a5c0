// What the Windows console and file system share: the error numbers that
// the run reports for failed system calls, and the conversion between the
// run's UTF-8 text and the system's UTF-16, also of the command line. Only
// for the Windows build (windows_support_windows.cc).
#ifndef VORTANELLE_BASE_WINDOWS_SUPPORT_H_
#define VORTANELLE_BASE_WINDOWS_SUPPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vortanelle {

// The run names a failure by a C error number on every platform (in its
// report and exit status), so a GetLastError() code is mapped to the
// nearest one; EIO for a code not in the table.
int ErrnoOfWindowsError(unsigned long error);

// A failed Status for the calling thread's GetLastError(), naming `file`.
Status LastWindowsError(const std::string& file);

// Bytes that are no valid UTF-8 become U+FFFD, as the system converts them.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The arguments of a UTF-16 command line, split as Windows programs split
// theirs, in UTF-8 and without the first (the program); "/?", the help
// switch of Windows programs, becomes --help. Nothing for a command line
// that cannot be split.
std::optional<std::vector<std::string>> ArgumentsOfCommandLine(const wchar_t* command_line);

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_WINDOWS_SUPPORT_H_
