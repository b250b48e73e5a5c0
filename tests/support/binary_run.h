// Runs a built binary of the project with standard input from bytes, and
// reads files and directories back, for end-to-end tests.
#ifndef VORTANELLE_TESTS_SUPPORT_BINARY_RUN_H_
#define VORTANELLE_TESTS_SUPPORT_BINARY_RUN_H_

#include <string>
#include <vector>

#include "support/snapshot.h"

namespace vortanelle {

struct BinaryResult {
  int exit_status;     // -1 when the program did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs `binary` with the arguments (already quoted for the shell).
BinaryResult RunBinary(const std::string& binary, const std::string& input,
                       const std::string& args = "");

struct SeparateStreams {
  int exit_status;  // -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// As RunBinary, with standard output and standard error kept apart.
SeparateStreams RunBinaryApart(const std::string& binary, const std::string& input,
                               const std::string& args = "");

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A small database whose rebuild is known: the individual uses Smith and
// Ann, the marriage Ann; Unused goes. With an ALPHA.DAT.
void WriteSmallDatabase(const std::string& dir);
// Every file of the directory by name, with its bytes; folders are left out.
Snapshot DirectoryFiles(const std::string& directory);
// The names of the folders in the directory, sorted.
std::vector<std::string> Subdirectories(const std::string& directory);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_BINARY_RUN_H_
