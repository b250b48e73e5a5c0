// The generator's output: the bytes of the four files and their writing.
#ifndef VORTANELLE_TOOLS_PAF_GEN_FILES_H_
#define VORTANELLE_TOOLS_PAF_GEN_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf_gen/draft.h"
#include "paf_gen/options.h"

namespace vortanelle::paf_gen {

struct OutputFile {
  std::string name;
  std::string bytes;
};

// NAME2.DAT as a binary search tree under the upper-case order, built by
// adding the nodes in record order from the root "NAME". A new node's
// parent is its in-order neighbour that was added later. Texts that differ
// only in letter case are ordered by their bytes, so that each has a place.
std::string BuildNameFile(const Draft& draft, const std::vector<TextId>& order,
                          Padding rootPadding);

// PAF's index of individuals; nothing reads it, so it only looks the part:
// a header, then RIN, surname and first given name for each live record.
std::string BuildAlphaFile(const Draft& draft);

template <size_t N>
std::string JoinRecords(const std::vector<std::array<uint8_t, N>>& records) {
  std::string file;
  file.reserve(records.size() * N);
  for (const auto& record : records) file.append(record.begin(), record.end());
  return file;
}

// Makes the directory, and clears it of PAF files with --force; without
// it, finding one is an error.
bool PrepareDirectory(const Options& options, std::string* error);

// Writes each file into `directory`; on failure names the file in *error.
bool WriteFiles(const std::string& directory, const std::vector<OutputFile>& files,
                std::string* error);

// The upper-case file name, or with `lowerCase` the same in lower case.
std::string FileName(std::string_view upper, bool lowerCase);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_FILES_H_
