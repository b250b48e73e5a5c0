#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <utility>

#include "base/windows_support.h"

namespace vortanelle {
namespace {

struct ErrorMapping {
  DWORD windows_error;
  int error_number;
};

// Several Windows codes may share one error number, so the mapping cannot be turned back.
constexpr ErrorMapping kErrorMappings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_OPERATION_ABORTED, EINTR},
};

}  // namespace

int ErrnoOfWindowsError(unsigned long error) {
  for (const ErrorMapping& mapping : kErrorMappings) {
    if (mapping.windows_error == error) return mapping.error_number;
  }
  return EIO;
}

// Call this straight after the failed call, since another system call may overwrite the thread's
// error code.
Status LastWindowsError(const std::string& file) {
  return Status::Error(ErrnoOfWindowsError(GetLastError()), file);
}

std::wstring WideFromUtf8(std::string_view text) {
  // The system call rejects a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With an explicit size the text needs no terminating null, and none is counted in the length.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // For UTF-8 the system requires the last two arguments, the default character and its flag, to
  // be null.
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::optional<std::vector<std::string>> ArgumentsOfCommandLine(const wchar_t* command_line) {
  // An empty line would be split as the program's own path.
  if (command_line == nullptr || *command_line == L'\0') return std::nullopt;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(command_line, &count);
  if (words == nullptr) return std::nullopt;
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    std::string argument = Utf8FromWide(words[i]);
    arguments.push_back(argument == "/?" ? "--help" : std::move(argument));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace vortanelle
