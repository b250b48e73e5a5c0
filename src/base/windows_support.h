// What the Windows console and file system share: the error numbers that
// the run reports for failed system calls, and the conversion between the
// run's UTF-8 text and the system's UTF-16. Only for the Windows build
// (windows_support_windows.cc).
#ifndef VORTANELLE_BASE_WINDOWS_SUPPORT_H_
#define VORTANELLE_BASE_WINDOWS_SUPPORT_H_

#include <string>
#include <string_view>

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

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_WINDOWS_SUPPORT_H_
