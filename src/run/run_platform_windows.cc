#include "run/run_platform.h"

#include <string>

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// Notepad of older Windows shows a text without CR as one line.
const char* TextLineEnd() { return "\r\n"; }

// In double quotes where it holds a blank or a character the console
// treats apart; a backslash before the closing quote would escape it, so
// a directory's last one goes (but for a drive's root, which needs no
// quotes).
std::string CommandFor(std::string_view option, const std::string& directory_given) {
  // A directory that begins with a dash would be read as an option.
  const std::string directory =
      directory_given.starts_with('-') ? ".\\" + directory_given : directory_given;
  const bool plain =
      !directory.empty() && directory.find_first_of(" \t&()[]{}^=;!'+,`~%") == std::string::npos;
  std::string path = directory;
  if (!plain) {
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    path = "\"" + path + "\"";
  }
  return "vortanelle.exe " + std::string(option) + " " + path;
}

}  // namespace vortanelle
