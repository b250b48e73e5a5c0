#include "base/run_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

const char* TextLineEnd() { return "\n"; }

// In single quotes unless every character is one no shell treats apart;
// a quote inside is closed, escaped and opened again.
std::string CommandFor(std::string_view option, const std::string& directory_given) {
  // A directory that begins with a dash would be read as an option.
  const std::string directory =
      directory_given.starts_with('-') ? "./" + directory_given : directory_given;
  const bool plain =
      !directory.empty() && std::all_of(directory.begin(), directory.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::strchr("/._-+,:@%", c) != nullptr;
      });
  std::string quoted = plain ? directory : "'";
  if (!plain) {
    for (char c : directory) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
  }
  return "vortanelle " + std::string(option) + " " + quoted;
}

}  // namespace vortanelle
