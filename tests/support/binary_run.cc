/*
 * Runs a program through the shell and collects its exit status and output by way of files in a
 * scratch directory. RunBinary and RunBinaryApart differ in where standard error goes; both leave
 * the command and its redirections to RunWithInput and read the results back afterwards. The other
 * functions write and read the files that tests compare, a directory becoming a map from file name
 * to bytes.
 */
#include "support/binary_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace vortanelle {

namespace fs = std::filesystem;

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  // A missing file and an empty one both give an empty string, with no error raised.
  all << in.rdbuf();
  return all.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are handed over before
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteSmallDatabase(const std::string& dir) {
  WriteFileBytes(dir + "/NAME2.DAT", OldNameFile({"Smith", "Unused", "Ann"}));
  // The second number of each pair picks the name: 2 is Smith and 4 is Ann, so no record refers to
  // Unused.
  WriteFileBytes(dir + "/INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 2}, {2, 4}})}));
  WriteFileBytes(dir + "/MARR2.DAT", Records({MarriageHeader(), Marriage({{5, 4}})}));
  WriteFileBytes(dir + "/ALPHA.DAT", "index");
}

Snapshot DirectoryFiles(const std::string& directory) {
  Snapshot all;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_directory()) continue;
    all[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  }
  return all;
}

std::vector<std::string> Subdirectories(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // The iterator lists a directory in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Runs the command line with standard input from `input`, standard output
// into scratch/out and standard error as `err_redirect` says.
int RunWithInput(const TempDir& scratch, const std::string& command_line, const std::string& input,
                 const std::string& err_redirect) {
  std::string in = scratch.path() + "/in", out = scratch.path() + "/out";
  WriteFileBytes(in, input);
  // The redirection of standard error comes last, as "2>&1" must follow the "> out" whose target
  // it copies.
  std::string command = command_line + " < '" + in + "' > '" + out + "' " + err_redirect;
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

BinaryResult RunBinary(const std::string& binary, const std::string& input,
                       const std::string& args) {
  TempDir scratch;
  int status = RunWithInput(scratch, "'" + binary + "' " + args, input, "2>&1");
  return {status, ReadFileBytes(scratch.path() + "/out")};
}

SeparateStreams RunBinaryApart(const std::string& binary, const std::string& input,
                               const std::string& args) {
  TempDir scratch;
  std::string err = scratch.path() + "/err";
  int status = RunWithInput(scratch, "'" + binary + "' " + args, input, "2> '" + err + "'");
  return {status, ReadFileBytes(scratch.path() + "/out"), ReadFileBytes(err)};
}

}  // namespace vortanelle
