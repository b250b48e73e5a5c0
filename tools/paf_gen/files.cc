/*
 * Turns a numbered draft into the bytes of the name and index files, and looks after the output
 * directory. The two builders work in memory; PrepareDirectory and WriteFiles touch the disk and
 * report failure through *error. Both builders rely on the numbering of StoreAllSlots: order[i]
 * goes into record i + 2, and the index copies name slots already filled. PrepareDirectory has to
 * come before WriteFiles, which overwrites without asking.
 */
#include "paf_gen/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "paf/name_tree.h"

namespace vortanelle::paf_gen {
namespace {

namespace fs = std::filesystem;

constexpr size_t kAlphaEntrySize = 8;

// A node with both links 0.
std::string NameNode(const std::string& stored) {
  std::string node(kNameNodeSize, '\0');
  node.replace(kNodeTextOffset, stored.size(), stored);
  return node;
}

// Sets the link at `offset` (left or right) of node `record`.
void SetLink(std::string& file, size_t record, size_t offset, size_t child) {
  // Low byte first. Two bytes reach 65535, so the caller must keep the record numbers within that.
  file[record * kNameNodeSize + offset] = static_cast<char>(child & 0xFF);
  file[record * kNameNodeSize + offset + 1] = static_cast<char>((child >> 8) & 0xFF);
}

// The names a PAF directory may hold that a new database would clash with.
constexpr std::array<std::string_view, 5> kPafFileNames = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT",
                                                           "ALPHA.DAT", "NAME2.TMP"};

}  // namespace

std::string BuildNameFile(const Draft& draft, const std::vector<TextId>& order,
                          Padding rootPadding) {
  std::vector<std::string> stored = {StoredText("NAME", rootPadding)};
  for (TextId id : order) {
    stored.push_back(StoredText(draft.texts.text(id), draft.texts.padding(id)));
  }
  // The header is record 0 and counts too: three names and the root make 5.
  std::string file = TreeHeaderBytes(static_cast<int32_t>(stored.size() + 1));
  std::map<std::string, size_t> placed;
  for (size_t i = 0; i < stored.size(); ++i) {
    size_t record = i + 1;
    file += NameNode(stored[i]);
    std::string key = ComparisonKey(stored[i]) + stored[i];
    // 0 means no neighbour. With the root in record 1, a greater name in record 2 has below 1 and
    // above 0 and becomes its right child. A name between them in record 3 has below 1 and above
    // 2, so it goes left of 2.
    auto next = placed.lower_bound(key);
    size_t above = next == placed.end() ? 0 : next->second;
    size_t below = next == placed.begin() ? 0 : std::prev(next)->second;
    if (below > above) SetLink(file, below, kNodeRightLinkOffset, record);
    if (above > below) SetLink(file, above, kNodeLeftLinkOffset, record);
    placed.emplace(key, record);
  }
  return file;
}

std::string BuildAlphaFile(const Draft& draft) {
  std::string file(kAlphaEntrySize, ' ');
  std::string count = std::to_string(draft.individuals.size() - 1);
  // Starts at position 1, after a blank: 1000 individuals give a blank, the four digits and three
  // blanks.
  file.replace(1, count.size(), count);
  for (size_t rin = 1; rin < draft.individuals.size(); ++rin) {
    const IndividualBytes& bytes = draft.individuals[rin];
    if (bytes[kIndividualFlagOffset] == 'D') continue;
    std::string entry(kAlphaEntrySize, '\0');
    entry[0] = static_cast<char>(rin & 0xFF);
    entry[1] = static_cast<char>(rin >> 8);
    // Copies the record numbers of the two names, not their texts, so the slots must be stored by
    // now.
    entry.replace(2, 4, reinterpret_cast<const char*>(bytes.data()), 4);
    file += entry;
  }
  return file;
}

bool PrepareDirectory(const Options& options, std::string* error) {
  std::error_code ec;
  fs::create_directories(options.directory, ec);
  std::vector<fs::path> clashes;
  // A failed create shows here, as the directory then cannot be opened. Clashes are only gathered,
  // so nothing is removed during the walk or without --force.
  for (fs::directory_iterator it(options.directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string upper = UpperCased(it->path().filename().string());
    if (std::find(kPafFileNames.begin(), kPafFileNames.end(), upper) != kPafFileNames.end()) {
      clashes.push_back(it->path());
    }
  }
  if (ec) {
    *error = "cannot use " + options.directory + ": " + ec.message();
    return false;
  }
  if (!clashes.empty() && !options.force) {
    *error = options.directory + " already holds " + clashes[0].filename().string() +
             "; give --force to replace the PAF files there";
    return false;
  }
  for (const fs::path& path : clashes) {
    if (!fs::remove(path, ec)) {
      *error = "cannot remove " + path.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool WriteFiles(const std::string& directory, const std::vector<OutputFile>& files,
                std::string* error) {
  for (const OutputFile& file : files) {
    fs::path path = fs::path(directory) / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    out.close();
    // Tested after the close, so that one check catches a failed open, write or flush. Files
    // written earlier stay.
    if (!out) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

std::string FileName(std::string_view upper, bool lowerCase) {
  std::string name(upper);
  if (lowerCase) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  return name;
}

}  // namespace vortanelle::paf_gen
