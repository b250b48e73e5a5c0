// fuzz-corpus: writes the seed inputs of rebuild-fuzzer into a directory.
//
//   fuzz-corpus OUT_DIR [NAME=DB_DIR ...]
//
// Writes the hand-built databases below, each as OUT_DIR/NAME, then packs
// the NAME2.DAT, INDIV2.DAT and MARR2.DAT of each DB_DIR (as paf-gen
// writes them) into OUT_DIR/NAME. The hand-built ones carry real United
// States places, which the generator's made-up texts never are, so that
// the place editors have something to work on from the first input.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "support/paf_fixture.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;

struct Seed {
  const char* name;
  uint8_t choices;  // byte 0 of the input (fuzz_input.h)
  uint8_t levels;   // byte 1
  FuzzDatabase (*build)();
};

// Choice bytes: county '1', state '3', USA '5'; and '2', '4', '6'.
constexpr uint8_t kFirstChoices = 0x15;
constexpr uint8_t kSecondChoices = 0x2A;

// Names 2 on: the texts a place level meets, in each spelling the editors
// turn one into the other.
std::string PlaceNames() {
  return OldNameFile({"Smith",
                      "John",
                      "Cook",
                      "Illinois",
                      "USA",
                      "Cook Co.",
                      "IL",
                      "Orleans",
                      "Louisiana",
                      "LA",
                      "Orleans Par.",
                      "New York",
                      "NY",
                      "Toronto",
                      "Ontario",
                      "Canada",
                      "DC",
                      "Massachusetts",
                      "Suffolk County",
                      "usa",
                      "Chicago"});
}

// Counties in level 2, states in level 3: the level answers 0.
FuzzDatabase LevelTwoPlaces() {
  FuzzDatabase db;
  db.names = PlaceNames();
  db.individuals = Records({
      IndividualHeader(),
      Individual({{1, 2},
                  {2, 3},
                  {6, 22},
                  {7, 4},
                  {8, 5},
                  {11, 7},
                  {12, 8},
                  {13, 6},
                  {15, 9},
                  {16, 10},
                  {19, 12},
                  {20, 11},
                  {21, 21}}),
      Individual({{1, 2},
                  {7, 20},
                  {8, 19},
                  {10, 15},
                  {12, 16},
                  {13, 17},
                  {15, 13},
                  {16, 14},
                  {17, 6},
                  {20, 18},
                  {24, 3}}),
      Individual({{1, 4}, {7, 5}}, 'D'),
  });
  db.marriages = Records(
      {MarriageHeader(), Marriage({{2, 4}, {3, 5}, {5, 3}}), Marriage({{2, 9}, {3, 11}, {4, 6}})});
  return db;
}

// Counties in level 3, states in level 4: the level answers 0x3F.
FuzzDatabase LevelThreePlaces() {
  FuzzDatabase db;
  db.names = PlaceNames();
  db.individuals = Records({
      IndividualHeader(),
      Individual({{1, 2},
                  {6, 22},
                  {8, 4},
                  {9, 5},
                  {12, 9},
                  {13, 10},
                  {16, 7},
                  {17, 8},
                  {20, 18},
                  {21, 19}}),
      Individual({{1, 3}, {6, 15}, {8, 16}, {9, 17}}, 'd'),
  });
  db.marriages = Records({MarriageHeader(), Marriage({{3, 4}, {4, 5}})});
  return db;
}

// Record files with nothing to do, and a marriage file too short for its
// pass but not empty.
FuzzDatabase HeadersOnly() {
  FuzzDatabase db;
  db.names = OldNameFile({"Smith"});
  db.individuals = IndividualHeader();
  db.marriages = MarriageHeader() + "xyz";
  return db;
}

// A slot past the end of the name file: a run that must fail with every
// file as it was.
FuzzDatabase PointerPastEnd() {
  FuzzDatabase db;
  db.names = OldNameFile({"Smith", "John"});
  db.individuals = Records({IndividualHeader(), Individual({{1, 2}, {2, 9}})});
  db.marriages = Records({MarriageHeader(), Marriage({{5, 3}})});
  return db;
}

// A partial last individual record: likewise.
FuzzDatabase PartialRecord() {
  FuzzDatabase db;
  db.names = OldNameFile({"Smith", "John"});
  db.individuals =
      Records({IndividualHeader(), Individual({{1, 2}}), Individual({{1, 3}}).substr(0, 40)});
  return db;
}

constexpr Seed kSeeds[] = {
    {"places-level-2-add", kFirstChoices, 0x00, &LevelTwoPlaces},
    {"places-level-2-remove", kSecondChoices, 0x00, &LevelTwoPlaces},
    {"places-level-3-add", kFirstChoices, 0x3F, &LevelThreePlaces},
    {"places-mixed-levels", kFirstChoices | kFuzzLowerCaseNames | kFuzzWithAlpha, 0x0A,
     &LevelTwoPlaces},
    {"headers-only", 0x00, 0x00, &HeadersOnly},
    {"pointer-past-end", kFirstChoices, 0x00, &PointerPastEnd},
    {"partial-record", 0x00, 0x00, &PartialRecord},
};

bool ReadFile(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "fuzz-corpus: cannot write %s\n", path.c_str());
  return false;
}

bool WriteSeed(const fs::path& out_dir, const std::string& name, const FuzzDatabase& db) {
  if (db.names.size() > kFuzzMaxFileLength || db.individuals.size() > kFuzzMaxFileLength) {
    std::fprintf(stderr, "fuzz-corpus: %s is too large for a seed\n", name.c_str());
    return false;
  }
  return WriteFile(out_dir / name, PackFuzzInput(db));
}

// NAME=DIR: the database paf-gen wrote into DIR.
bool PackDirectory(const fs::path& out_dir, const std::string& argument) {
  size_t equals = argument.find('=');
  if (equals == std::string::npos) {
    std::fprintf(stderr, "fuzz-corpus: expected NAME=DB_DIR, got %s\n", argument.c_str());
    return false;
  }
  fs::path dir = argument.substr(equals + 1);
  FuzzDatabase db;
  if (!ReadFile(dir / "NAME2.DAT", &db.names) || !ReadFile(dir / "INDIV2.DAT", &db.individuals) ||
      !ReadFile(dir / "MARR2.DAT", &db.marriages)) {
    std::fprintf(stderr, "fuzz-corpus: no database in %s\n", dir.c_str());
    return false;
  }
  return WriteSeed(out_dir, argument.substr(0, equals), db);
}

int Main(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "Usage: fuzz-corpus OUT_DIR [NAME=DB_DIR ...]\n");
    return 2;
  }
  const fs::path out_dir = args[0];
  std::error_code error;
  fs::create_directories(out_dir, error);
  bool ok = !error;
  for (const Seed& seed : kSeeds) {
    FuzzDatabase db = seed.build();
    db.choices = seed.choices;
    db.levels = seed.levels;
    ok = WriteSeed(out_dir, seed.name, db) && ok;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    ok = PackDirectory(out_dir, args[i]) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vortanelle

int main(int argc, char** argv) {
  return vortanelle::Main(std::vector<std::string>(argv + 1, argv + argc));
}
