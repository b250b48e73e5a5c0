// The generator's command line.
#ifndef VORTANELLE_TOOLS_PAF_GEN_OPTIONS_H_
#define VORTANELLE_TOOLS_PAF_GEN_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vortanelle::paf_gen {

constexpr uint64_t kDefaultSeed = 0x5EED0F0AF;
constexpr int kMaxRecordNumber = 65535;
// A rebuilt name file starts with NAME and, with the "USA" option, USA.
constexpr int kSetUpRecords = 2;
constexpr int kMaxNames = kMaxRecordNumber - kSetUpRecords;

struct Options {
  uint64_t seed = kDefaultSeed;
  int individuals = 1000;
  int marriages = 400;
  int names = 2000;
  bool sorted = false;
  // Of the names: the percentage no record uses, and the percentage that
  // are another name in other letter case (both 0: every name is used and
  // no two are equal but for case).
  int unusedPercent = 0;
  int caseTwinPercent = 0;
  bool usPlaces = false;
  bool lowerCase = false;
  bool alpha = true;
  bool sample = false;
  bool force = false;
  bool help = false;
  bool sizeGiven = false;  // a size, --order or --places
  std::string directory;
};

inline constexpr std::string_view kUsage =
    "Usage: paf-gen [options] DIRECTORY\n"
    "Writes a made-up PAF database: INDIV2.DAT, MARR2.DAT, NAME2.DAT and\n"
    "ALPHA.DAT. The same options always give the same bytes.\n"
    "\n"
    "  --seed N            random seed (default fixed)\n"
    "  --individuals N     individual records after the header (1 to 65535)\n"
    "  --marriages N       marriage records after the header (0 to 65535)\n"
    "  --names N           name texts in NAME2.DAT besides the root (1 to "
    "65533)\n"
    "  --order random|sorted\n"
    "                      sorted: the names arrive in a rebuild in ascending\n"
    "                      upper-case order, the worst case for its tree\n"
    "  --places synthetic|us\n"
    "                      us: the states are real United States states as\n"
    "                      users write them and the countries \"USA\", so\n"
    "                      that every place edit has work to do\n"
    "  --unused PERCENT    of the names, the share no record uses (0 to 90;\n"
    "                      default 0)\n"
    "  --case-twins PERCENT\n"
    "                      of the names, the share that repeat a used name\n"
    "                      in capitals, so that a rebuild merges them (0 to\n"
    "                      50; default 0)\n"
    "  --case upper|lower  letter case of the file names\n"
    "  --no-alpha          write no ALPHA.DAT\n"
    "  --sample            the bundled sample database: real names and\n"
    "                      places; takes only --seed, --case, --no-alpha,\n"
    "                      --force\n"
    "  --force             replace PAF files already in DIRECTORY\n"
    "  --help              this text\n";

// Reads the arguments into *options; on failure puts the reason in *error
// and returns false. With --help the rest need not be complete.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_OPTIONS_H_
