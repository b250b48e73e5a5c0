#include "dialogue/data_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace vortanelle {
namespace {

constexpr char kDosSeparator = '\\';
constexpr char kDriveMark = ':';
constexpr char kPosixSeparator = '/';
constexpr char kHomeMark = '~';

// A drive letter alone becomes the drive.
void CompleteDrive(std::string& path) {
  if (path.size() == 1) path += kDriveMark;
}

void EndWithDosSeparator(std::string& path) {
  if (path.size() > 2 && path.back() != kDosSeparator) path += kDosSeparator;
}

// Makes "D:PAF" rooted: only position 3 is looked at, so any path longer
// than 2 characters is treated as if it began with a drive.
void RootAfterDrive(std::string& path) {
  if (path.size() > 2 && path[2] != kDosSeparator) {
    path.insert(path.begin() + 2, kDosSeparator);
  }
}

using PathRule = void (*)(std::string&);
constexpr PathRule kDosRules[] = {CompleteDrive, EndWithDosSeparator, RootAfterDrive};

bool StartsWithHome(const std::string& typed) {
  return !typed.empty() && typed[0] == kHomeMark &&
         (typed.size() == 1 || typed[1] == kPosixSeparator);
}

// A home that ends in "/" is not doubled by the "/" typed after "~".
void ExpandHome(std::string& typed, std::string_view home) {
  if (home.empty() || !StartsWithHome(typed)) return;
  if (typed.size() > 1 && home.back() == kPosixSeparator) home.remove_suffix(1);
  typed.replace(0, 1, home);
}

void EndWithPosixSeparator(std::string& path) {
  if (!path.empty() && path.back() != kPosixSeparator) path += kPosixSeparator;
}

// "D" or "D:..." with a letter for the drive.
bool StartsWithDrive(const std::string& path) {
  const bool letter = !path.empty() && std::isalpha(static_cast<unsigned char>(path[0]));
  return letter && (path.size() == 1 || path[1] == kDriveMark);
}

constexpr std::string_view kLiteralPathMark = "\\\\?\\";

}  // namespace

std::string NormaliseWindowsDataPath(std::string typed) {
  if (!typed.starts_with(kLiteralPathMark))
    std::replace(typed.begin(), typed.end(), '/', kDosSeparator);
  if (StartsWithDrive(typed)) return NormaliseDataPath(std::move(typed));
  if (!typed.empty() && typed.back() != kDosSeparator) typed += kDosSeparator;
  return typed;
}

std::string NormaliseDataPath(std::string path) {
  for (PathRule rule : kDosRules) rule(path);
  return path;
}

std::string NormalisePosixDataPath(std::string typed, std::string_view home) {
  ExpandHome(typed, home);
  EndWithPosixSeparator(typed);
  return typed;
}

char SeparatorOf(const std::string& directory) {
  const char last = directory.empty() ? '\0' : directory.back();
  if (last == '/' || last == '\\') return last;
  return static_cast<char>(std::filesystem::path::preferred_separator);
}

}  // namespace vortanelle
