// What a data directory holds, for comparing it before and after a run.
#ifndef VORTANELLE_TESTS_SUPPORT_DIRECTORY_STATE_H_
#define VORTANELLE_TESTS_SUPPORT_DIRECTORY_STATE_H_

#include <map>
#include <string>
#include <vector>

#include "support/binary_run.h"

namespace vortanelle {

// The files at the top of the directory and, for each backup folder, its
// files (changes.txt only by presence, as it holds the time of the run).
struct DirectoryState {
  std::map<std::string, std::string> top;
  std::vector<std::map<std::string, std::string>> backups;
  bool operator==(const DirectoryState&) const = default;
};

DirectoryState ReadDirectoryState(const std::string& directory);

// Every regular file under `directory`, at any depth and none behind a
// link, by its path below it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& directory);

// Writes a database made by paf-gen with these options into `directory`.
BinaryResult GenerateDatabase(const std::string& options, const std::string& directory);

// Makes `to` afresh with a copy of the files at the top of `from`.
void CopyDirectoryFiles(const std::string& from, const std::string& to);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_DIRECTORY_STATE_H_
