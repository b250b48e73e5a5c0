#include "base/run_platform.h"

#include <string>
#include <string_view>

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// Notepad of older Windows shows a text without CR as one line.
const char* TextLineEnd() { return "\r\n"; }

namespace {

// What cmd itself acts on outside double quotes.
constexpr char kCmdSpecials[] = "&()^<>|!";

// cmd expands %NAME% even within double quotes, before it reads quotes
// or carets. So a directory with a % is written with no quote that cmd
// sees: each quote is escaped with a caret (the program still reads
// it), as is each character cmd acts on, and every % is followed by a
// caret, so that no text between two of them names a variable. That
// caret escapes the character after it in turn, which then needs none.
std::string ProtectedFromCmd(const std::string& path) {
  std::string text = "^\"";
  bool escaped = false;  // the last character written escapes the next
  for (char c : path) {
    const bool special = std::string_view(kCmdSpecials).find(c) != std::string::npos;
    if (special && !escaped) text += '^';
    text += c;
    escaped = c == '%';
    if (escaped) text += '^';
  }
  return text + (escaped ? "\"" : "^\"");
}

}  // namespace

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
    path = path.find('%') == std::string::npos ? "\"" + path + "\"" : ProtectedFromCmd(path);
  }
  return "vortanelle.exe " + std::string(option) + " " + path;
}

}  // namespace vortanelle
