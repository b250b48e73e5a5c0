// paf-gen: writes a made-up PAF database (INDIV2.DAT, MARR2.DAT, NAME2.DAT
// and ALPHA.DAT) for tests, the bundled sample and benchmarks.
//
// The output depends only on the options: the random numbers come from our
// own splitmix64, never from the library's distributions, whose results
// differ between library versions.
//
// Of the records only the name slots and the deleted flag mean anything to
// a rebuild; every other byte is filled with data that merely looks the
// part (sex, dates, RIN and MRIN links).
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paf/name_field.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultSeed = 0x5EED0F0AF;
constexpr int kMaxRecordNumber = 65535;
// A rebuilt name file starts with NAME and, with the "USA" option, USA.
constexpr int kSetUpRecords = 2;
constexpr int kMaxNames = kMaxRecordNumber - kSetUpRecords;

constexpr size_t kIndividualSize = 92;
constexpr size_t kMarriageSize = 28;
constexpr size_t kNodeSize = 21;
constexpr size_t kAlphaEntrySize = 8;

constexpr int kIndividualSlots = 24;
constexpr int kMarriageSlots = 5;
constexpr int kIndividualFlag = 10;
constexpr int kMarriageFlag = 27;
constexpr std::array<int, kIndividualSlots> kIndividualSlotOffsets = {
    0,  2,  4,  6,  8,  // 1-5: surname, three given names, title
    15, 17, 19, 21,     // 6-9: birth place
    27, 29, 31, 33,     // 10-13: christening place
    39, 41, 43, 45,     // 14-17: death place
    51, 53, 55, 57,     // 18-21: burial place
    62, 67, 72};        // 22-24: further names
constexpr std::array<int, kMarriageSlots> kMarriageSlotOffsets = {
    10, 12, 14, 16,  // 1-4: marriage place
    21};             // 5: a further name

using IndividualBytes = std::array<uint8_t, kIndividualSize>;
using MarriageBytes = std::array<uint8_t, kMarriageSize>;
using TextId = int32_t;
constexpr TextId kNoText = -1;
using IndividualTexts = std::array<TextId, kIndividualSlots>;
using MarriageTexts = std::array<TextId, kMarriageSlots>;

// ---------------------------------------------------------------- random

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1; n must be above 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  int Between(int low, int high) {
    return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1)));
  }
  bool Percent(int percent) {
    return Below(100) < static_cast<uint64_t>(percent);
  }

  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[Below(i)]);
  }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------- options

struct Options {
  uint64_t seed = kDefaultSeed;
  int individuals = 1000;
  int marriages = 400;
  int names = 2000;
  bool sorted = false;
  bool usPlaces = false;
  bool lowerCase = false;
  bool alpha = true;
  bool sample = false;
  bool force = false;
  bool help = false;
  bool sizeGiven = false;  // a size, --order or --places
  std::string directory;
};

constexpr std::string_view kUsage =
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
    "  --case upper|lower  letter case of the file names\n"
    "  --no-alpha          write no ALPHA.DAT\n"
    "  --sample            the bundled sample database: real names and\n"
    "                      places; takes only --seed, --case, --no-alpha,\n"
    "                      --force\n"
    "  --force             replace PAF files already in DIRECTORY\n"
    "  --help              this text\n";

bool ParseCount(std::string_view text, int low, int high, int* value) {
  if (text.empty() || text.size() > 6) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool ParseSeed(std::string_view text, uint64_t* seed) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *seed = n;
  return true;
}

// Reads the value of an option taking one; gives an error text on failure.
bool ParseValuedOption(std::string_view name, std::string_view value,
                       Options* options, std::string* error) {
  bool ok = true;
  if (name == "--seed") {
    ok = ParseSeed(value, &options->seed);
  } else if (name == "--individuals") {
    ok = ParseCount(value, 1, kMaxRecordNumber, &options->individuals);
  } else if (name == "--marriages") {
    ok = ParseCount(value, 0, kMaxRecordNumber, &options->marriages);
  } else if (name == "--names") {
    ok = ParseCount(value, 1, kMaxNames, &options->names);
    int tooMany = 0;
    if (!ok && ParseCount(value, kMaxNames + 1, 999999, &tooMany)) {
      *error = "--names " + std::string(value) +
               ": a rebuilt name file holds at most 65535 records, 2 of "
               "them set up before the names, so at most 65533 names fit";
      return false;
    }
  } else if (name == "--order") {
    ok = value == "random" || value == "sorted";
    options->sorted = value == "sorted";
  } else if (name == "--places") {
    ok = value == "synthetic" || value == "us";
    options->usPlaces = value == "us";
  } else if (name == "--case") {
    ok = value == "upper" || value == "lower";
    options->lowerCase = value == "lower";
  }
  if (name != "--seed" && name != "--case") options->sizeGiven = true;
  if (!ok)
    *error = "bad value for " + std::string(name) + ": " + std::string(value);
  return ok;
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  constexpr std::array<std::string_view, 7> kValued = {
      "--seed",  "--individuals", "--marriages", "--names",
      "--order", "--places",      "--case"};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (std::find(kValued.begin(), kValued.end(), arg) != kValued.end()) {
      if (i + 1 >= argc) {
        *error = std::string(arg) + " needs a value";
        return false;
      }
      if (!ParseValuedOption(arg, argv[++i], options, error)) return false;
    } else if (arg == "--no-alpha") {
      options->alpha = false;
    } else if (arg == "--sample") {
      options->sample = true;
    } else if (arg == "--force") {
      options->force = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg.starts_with("-") || !options->directory.empty()) {
      *error = "unexpected argument: " + std::string(arg);
      return false;
    } else {
      options->directory = arg;
    }
  }
  if (options->help) return true;
  if (options->directory.empty()) {
    *error = "no DIRECTORY given";
    return false;
  }
  if (options->sample && options->sizeGiven) {
    *error =
        "--sample fixes the sizes, the order and the places; drop "
        "--individuals, --marriages, --names, --order and --places";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- texts

// How a text is padded to its 17 positions in NAME2.DAT. PAF pads with
// blanks; a file that has been rebuilt before holds NUL padding.
enum class Padding : uint8_t { kNul, kBlanksTo16, kBlanksTo17 };

class TextTable {
 public:
  TextId Intern(std::string_view text, Padding padding) {
    auto [it, added] = ids_.try_emplace(std::string(text), size());
    if (added) {
      texts_.emplace_back(text);
      paddings_.push_back(padding);
    }
    return it->second;
  }
  int size() const { return static_cast<int>(texts_.size()); }
  const std::string& text(TextId id) const { return texts_[id]; }
  Padding padding(TextId id) const { return paddings_[id]; }

 private:
  std::vector<std::string> texts_;
  std::vector<Padding> paddings_;
  std::unordered_map<std::string, TextId> ids_;
};

// The database before the name slots get their record numbers: each slot
// holds the id of its text. Index 0 of the record vectors is the header.
struct Draft {
  std::vector<IndividualBytes> individuals;
  std::vector<IndividualTexts> individualTexts;
  std::vector<MarriageBytes> marriages;
  std::vector<MarriageTexts> marriageTexts;
  TextTable texts;
  std::vector<TextId> orphans;  // in NAME2.DAT, used by no record
};

// The 17 stored positions of a text: at most 16 characters, position 17
// NUL unless blanks pad a shorter text to 17.
std::string StoredText(std::string_view text, Padding padding) {
  std::string stored(text.substr(0, kStoredNameLength));
  char pad = padding == Padding::kNul ? '\0' : ' ';
  stored.resize(kStoredNameLength, pad);
  bool blank17 =
      padding == Padding::kBlanksTo17 && text.size() < kStoredNameLength;
  stored.push_back(blank17 ? ' ' : '\0');
  return stored;
}

// The text as a rebuild compares it: trailing blanks gone, upper-cased
// a to z, NUL-padded to 17 positions.
std::string ComparisonKey(std::string_view stored) {
  std::string key = UpperCased(stored);
  key.erase(key.find_last_not_of(std::string_view(" \0", 2)) + 1);
  key.resize(kNameFieldLength, '\0');
  return key;
}

// ---------------------------------------------------------------- other data

void PutWord(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A date as PAF might keep it in four bytes: year, month, day; or zeros.
void PutDate(Random& random, uint8_t* at, int percentKnown) {
  if (!random.Percent(percentKnown)) return;
  PutWord(at, random.Between(1700, 1990));
  at[2] = static_cast<uint8_t>(random.Between(0, 12));
  at[3] = static_cast<uint8_t>(random.Between(0, 28));
}

// A link to a record from 1 to `count`, or 0.
int RandomLink(Random& random, int count, int percentSet) {
  if (count < 1 || !random.Percent(percentSet)) return 0;
  return random.Between(1, count);
}

IndividualBytes MakeIndividualData(Random& random, int individuals,
                                   int marriages) {
  IndividualBytes bytes{};
  constexpr std::array<char, 3> kSexes = {'M', 'F', ' '};
  bytes[11] =
      static_cast<uint8_t>(kSexes[random.Below(random.Percent(97) ? 2 : 3)]);
  PutDate(random, &bytes[23], 75);  // birth
  PutDate(random, &bytes[35], 30);  // christening
  PutDate(random, &bytes[47], 50);  // death
  for (int at : {59, 64, 69}) {     // beside slots 22-24: short dates
    if (random.Percent(15)) {
      bytes[at] = static_cast<uint8_t>(random.Between(1, 99));
      bytes[at + 1] = static_cast<uint8_t>(random.Between(1, 12));
      bytes[at + 2] = static_cast<uint8_t>(random.Between(1, 28));
    }
  }
  PutWord(&bytes[74], RandomLink(random, individuals, 60));  // father
  PutWord(&bytes[76], RandomLink(random, individuals, 60));  // mother
  PutWord(&bytes[78], RandomLink(random, marriages, 50));    // own marriage
  PutWord(&bytes[80], RandomLink(random, marriages, 60));    // parents'
  PutWord(&bytes[82], RandomLink(random, individuals, 40));  // next sibling
  PutWord(&bytes[84], RandomLink(random, individuals, 10));
  PutDate(random, &bytes[86], 40);  // changed
  return bytes;
}

MarriageBytes MakeMarriageData(Random& random, int individuals, int marriages) {
  MarriageBytes bytes{};
  PutWord(&bytes[0], RandomLink(random, individuals, 95));  // husband
  PutWord(&bytes[2], RandomLink(random, individuals, 95));  // wife
  PutDate(random, &bytes[4], 60);
  PutWord(&bytes[8], RandomLink(random, marriages, 10));  // next of husband
  if (random.Percent(10))
    bytes[18] = static_cast<uint8_t>(random.Between(1, 99));
  PutWord(&bytes[23], RandomLink(random, individuals, 70));  // first child
  PutWord(&bytes[25], RandomLink(random, marriages, 5));     // next of wife
  return bytes;
}

// Record 0 of INDIV2.DAT and MARR2.DAT: the number of records after it as
// text, then blanks.
template <size_t N>
std::array<uint8_t, N> MakeCountHeader(int count) {
  std::array<uint8_t, N> bytes;
  bytes.fill(' ');
  std::string digits = std::to_string(count);
  std::copy(digits.begin(), digits.end(), bytes.begin() + 1);
  return bytes;
}

void StartDraft(int individuals, int marriages, Draft* draft) {
  draft->individuals.assign(1, MakeCountHeader<kIndividualSize>(individuals));
  draft->marriages.assign(1, MakeCountHeader<kMarriageSize>(marriages));
  IndividualTexts noIndividualTexts;
  noIndividualTexts.fill(kNoText);
  MarriageTexts noMarriageTexts;
  noMarriageTexts.fill(kNoText);
  draft->individualTexts.assign(individuals + 1, noIndividualTexts);
  draft->marriageTexts.assign(marriages + 1, noMarriageTexts);
}

// ---------------------------------------------------------------- kinds

// What a name slot holds, for choosing its text.
enum Kind : uint8_t {
  kNone,
  kSurname,
  kGiven,
  kTitle,
  kCity,
  kCounty,
  kState,
  kCountry,
  kOther,
  kKindCount
};

// The kinds of the four levels of a synthetic place.
constexpr std::array<Kind, 4> kPlaceKinds = {kCity, kCounty, kState, kCountry};

struct SlotChance {
  int slot;
  Kind kind;
  int percent;
};

// Individual slots other than places and how often they hold a name.
constexpr std::array<SlotChance, 8> kIndividualNameChances = {
    {{1, kSurname, 95},
     {2, kGiven, 92},
     {3, kGiven, 50},
     {4, kGiven, 12},
     {5, kTitle, 5},
     {22, kOther, 4},
     {23, kOther, 3},
     {24, kOther, 2}}};

struct PlaceChance {
  int firstSlot;
  int percent;
};
constexpr std::array<PlaceChance, 4> kIndividualPlaceChances = {
    {{6, 80}, {10, 30}, {14, 50}, {18, 35}}};
constexpr int kMarriagePlacePercent = 60;
constexpr int kMarriageOtherPercent = 5;
// How often each level of a present place holds a name.
constexpr std::array<int, 4> kLevelPercents = {90, 70, 85, 60};

// Fills the kinds of the four levels of a place. A United States county
// is always followed by its state.
void PlanPlace(Random& random, bool usPlaces, Kind* levels) {
  for (int level = 0; level < 4; ++level) {
    if (random.Percent(kLevelPercents[level]))
      levels[level] = kPlaceKinds[level];
  }
  if (usPlaces && levels[1] == kCounty) levels[2] = kState;
}

std::array<Kind, kIndividualSlots> PlanIndividual(Random& random,
                                                  bool usPlaces) {
  std::array<Kind, kIndividualSlots> kinds{};
  for (const SlotChance& chance : kIndividualNameChances) {
    if (random.Percent(chance.percent)) kinds[chance.slot - 1] = chance.kind;
  }
  for (const PlaceChance& place : kIndividualPlaceChances) {
    if (random.Percent(place.percent))
      PlanPlace(random, usPlaces, &kinds[place.firstSlot - 1]);
  }
  return kinds;
}

std::array<Kind, kMarriageSlots> PlanMarriage(Random& random, bool usPlaces) {
  std::array<Kind, kMarriageSlots> kinds{};
  if (random.Percent(kMarriagePlacePercent))
    PlanPlace(random, usPlaces, &kinds[0]);
  if (random.Percent(kMarriageOtherPercent)) kinds[4] = kOther;
  return kinds;
}

// The deleted flag of a generated record: mostly live (NUL), a few 'D'
// (deleted) and a few 'd' (live all the same).
uint8_t RandomFlag(Random& random) {
  uint64_t roll = random.Below(1000);
  if (roll < 10) return 'D';
  if (roll < 12) return 'd';
  return 0;
}

// ---------------------------------------------------------------- synthetic

// Synthetic texts start with a stem of three consonant-vowel syllables.
// Both letter lists are in alphabetical order and every stem has the same
// width, so stems compare, in upper case, in the order of their numbers,
// and what follows the stem never changes that order.
constexpr std::string_view kConsonants = "bcdfghjklmnprstvwz";
constexpr std::string_view kVowels = "aeiou";
constexpr uint64_t kSyllables = 18 * 5;
constexpr uint64_t kStemCount = kSyllables * kSyllables * kSyllables;

constexpr std::array<std::array<std::string_view, 4>, kKindCount> kEndings = {{
    {"", "", "", ""},
    {"son", "man", "ley", "s"},          // surname
    {"", "na", "l", "th"},               // given
    {"", ".", "", "."},                  // title
    {"ton", "ville", " Falls", "burg"},  // city
    {"", " Co.", " County", ""},         // county
    {"ia", "a", "land", "ia"},           // state
    {"land", "ia", "stan", "land"},      // country
    {"er", "ford", "", "ham"},           // other
}};

// How readily a live slot of each kind brings in a name not used before:
// many surnames and towns, few states and countries.
constexpr std::array<uint64_t, kKindCount> kNoveltyWeights = {
    0, 150, 50, 20, 150, 50, 1, 1, 150};

// With --places us: states as users write them, in full, abbreviated and
// as codes, so that turning names into codes has work; a county before
// any of them is in a state that takes the county term (or, before
// Louisiana, the parish term). A county always lies in the same state,
// written the same way, so that its edit gives it one new text and the
// name file does not grow. Countries are all "USA".
constexpr std::array<std::string_view, 84> kUsStateForms = {
    "Illinois",     "Ill.",          "IL",         "ILLINOIS",
    "California",   "Calif.",        "CA",         "Cal",
    "New York",     "N.Y.",          "NY",         "Pennsylvania",
    "Penna",        "Pa.",           "Ohio",       "OHIO",
    "Texas",        "Tex.",          "Virginia",   "Va.",
    "West Virginia", "W. Va.",       "Kentucky",   "Ky.",
    "Tennessee",    "Tenn.",         "Missouri",   "Mo.",
    "Indiana",      "Ind.",          "Iowa",       "IOWA",
    "Michigan",     "Mich.",         "Wisconsin",  "Wis.",
    "Massachusetts", "Mass.",        "Connecticut", "Conn.",
    "New Jersey",   "N.J.",          "Maryland",   "Md.",
    "North Carolina", "N.C.",        "South Carolina", "S.C.",
    "Georgia",      "Ga.",           "Alabama",    "Ala.",
    "Mississippi",  "Miss.",         "Louisiana",  "La.",
    "Arkansas",     "Ark.",          "Kansas",     "Kans.",
    "Nebraska",     "Nebr.",         "Minnesota",  "Minn.",
    "Oregon",       "Oreg.",         "Washington", "Wash.",
    "Utah",         "Idaho",         "Colorado",   "Colo.",
    "Oklahoma",     "Okla.",         "Vermont",    "Vt.",
    "Maine",        "New Hampshire", "N.H.",       "Florida",
    "Fla.",         "Delaware",      "Del.",       "Montana",
};
constexpr std::string_view kUsCountry = "USA";

// Kinds whose texts come from a fixed list, not from the stems.
bool IsFixedKind(Kind kind, bool usPlaces) {
  return usPlaces && (kind == kState || kind == kCountry);
}

// `before` is the text of the level before, or kNoText.
std::string_view FixedText(Random& random, Kind kind, TextId before) {
  if (kind == kCountry) return kUsCountry;
  if (before != kNoText) return kUsStateForms[before % kUsStateForms.size()];
  return kUsStateForms[random.Below(kUsStateForms.size())];
}

std::string StemText(uint64_t stem, Kind kind) {
  std::string text;
  for (uint64_t scale = kSyllables * kSyllables; scale > 0;
       scale /= kSyllables) {
    uint64_t syllable = (stem / scale) % kSyllables;
    text.push_back(kConsonants[syllable / 5]);
    text.push_back(kVowels[syllable % 5]);
  }
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + std::string(kEndings[kind][stem % 4]);
}

// `count` distinct stems, ascending for the sorted order, else shuffled.
std::vector<uint64_t> ChooseStems(Random& random, int count, bool sorted) {
  std::vector<bool> taken(kStemCount);
  std::vector<uint64_t> stems;
  while (stems.size() < static_cast<size_t>(count)) {
    uint64_t stem = random.Below(kStemCount);
    if (!taken[stem]) {
      taken[stem] = true;
      stems.push_back(stem);
    }
  }
  std::sort(stems.begin(), stems.end());
  if (!sorted) random.Shuffle(stems);
  return stems;
}

// Chooses the text of each slot while walking the records as a rebuild
// does. A live slot brings in the next stem with a chance that rises as
// the slots left run short, so that every stem is used when there are
// enough live slots; otherwise it repeats a text of its kind.
class SyntheticNamer {
 public:
  SyntheticNamer(std::vector<uint64_t> stems, uint64_t liveSlots,
                 uint64_t liveWeight, bool usPlaces, TextTable* texts)
      : stems_(std::move(stems)),
        slotsLeft_(liveSlots),
        weightLeft_(liveWeight),
        usPlaces_(usPlaces),
        texts_(texts) {}

  // `before` is the text of the slot before, or kNoText.
  TextId LiveText(Random& random, Kind kind, TextId before) {
    if (IsFixedKind(kind, usPlaces_)) return Fixed(random, kind, before);
    uint64_t weight = kNoveltyWeights[kind];
    uint64_t left = stems_.size() - next_;
    bool bringIn = left > 0 && (left >= slotsLeft_ || pools_[kind].empty() ||
                                random.Below(weightLeft_) < left * weight);
    --slotsLeft_;
    weightLeft_ -= weight;
    return bringIn ? BringIn(kind) : Repeat(random, kind);
  }

  // A deleted record only repeats texts that live records brought in.
  TextId DeletedText(Random& random, Kind kind, TextId before) {
    if (IsFixedKind(kind, usPlaces_)) return Fixed(random, kind, before);
    return pools_[kind].empty() ? kNoText : Repeat(random, kind);
  }

  // The stems no slot used, as texts of no record.
  std::vector<TextId> Leftovers() {
    std::vector<TextId> ids;
    while (next_ < stems_.size()) ids.push_back(BringIn(kSurname));
    return ids;
  }

 private:
  TextId Fixed(Random& random, Kind kind, TextId before) {
    return texts_->Intern(FixedText(random, kind, before), Padding::kBlanksTo17);
  }

  TextId BringIn(Kind kind) {
    TextId id =
        texts_->Intern(StemText(stems_[next_++], kind), Padding::kBlanksTo17);
    pools_[kind].push_back(id);
    all_.push_back(id);
    return id;
  }

  TextId Repeat(Random& random, Kind kind) {
    const std::vector<TextId>& pool =
        pools_[kind].empty() ? all_ : pools_[kind];
    return pool[random.Below(pool.size())];
  }

  std::vector<uint64_t> stems_;
  size_t next_ = 0;
  uint64_t slotsLeft_;
  uint64_t weightLeft_;
  bool usPlaces_;
  TextTable* texts_;
  std::array<std::vector<TextId>, kKindCount> pools_;
  std::vector<TextId> all_;
};

// The live slots that take a stem, and their novelty weights.
template <size_t N>
void CountLiveSlots(const std::array<Kind, N>& kinds, bool usPlaces,
                    uint64_t* slots, uint64_t* weight) {
  for (Kind kind : kinds) {
    if (kind == kNone || IsFixedKind(kind, usPlaces)) continue;
    ++*slots;
    *weight += kNoveltyWeights[kind];
  }
}

template <size_t N>
void NameSlots(Random& random, const std::array<Kind, N>& kinds, bool live,
               SyntheticNamer& namer, std::array<TextId, N>& ids) {
  for (size_t slot = 0; slot < N; ++slot) {
    if (kinds[slot] == kNone) continue;
    TextId before = slot > 0 ? ids[slot - 1] : kNoText;
    ids[slot] = live ? namer.LiveText(random, kinds[slot], before)
                     : namer.DeletedText(random, kinds[slot], before);
  }
}

void DraftSynthetic(const Options& options, Random& random, Draft* draft) {
  StartDraft(options.individuals, options.marriages, draft);
  std::vector<std::array<Kind, kIndividualSlots>> individualKinds(1);
  std::vector<std::array<Kind, kMarriageSlots>> marriageKinds(1);
  uint64_t slots = 0;
  uint64_t weight = 0;
  for (int rin = 1; rin <= options.individuals; ++rin) {
    draft->individuals.push_back(
        MakeIndividualData(random, options.individuals, options.marriages));
    draft->individuals.back()[kIndividualFlag] = RandomFlag(random);
    individualKinds.push_back(PlanIndividual(random, options.usPlaces));
    if (draft->individuals.back()[kIndividualFlag] != 'D') {
      CountLiveSlots(individualKinds.back(), options.usPlaces, &slots,
                     &weight);
    }
  }
  for (int mrin = 1; mrin <= options.marriages; ++mrin) {
    draft->marriages.push_back(
        MakeMarriageData(random, options.individuals, options.marriages));
    draft->marriages.back()[kMarriageFlag] = RandomFlag(random);
    marriageKinds.push_back(PlanMarriage(random, options.usPlaces));
    if (draft->marriages.back()[kMarriageFlag] != 'D') {
      CountLiveSlots(marriageKinds.back(), options.usPlaces, &slots,
                     &weight);
    }
  }
  SyntheticNamer namer(ChooseStems(random, options.names, options.sorted),
                       slots, weight, options.usPlaces, &draft->texts);
  for (int rin = 1; rin <= options.individuals; ++rin) {
    NameSlots(random, individualKinds[rin],
              draft->individuals[rin][kIndividualFlag] != 'D', namer,
              draft->individualTexts[rin]);
  }
  for (int mrin = 1; mrin <= options.marriages; ++mrin) {
    NameSlots(random, marriageKinds[mrin],
              draft->marriages[mrin][kMarriageFlag] != 'D', namer,
              draft->marriageTexts[mrin]);
  }
  draft->orphans = namer.Leftovers();
}

// ---------------------------------------------------------------- sample

constexpr int kSampleIndividuals = 300;
constexpr int kSampleMarriages = 120;
constexpr int kSampleDeletedIndividuals = 12;
constexpr int kSampleLowerDIndividuals = 4;
constexpr int kSampleDeletedMarriages = 6;
constexpr int kSampleLowerDMarriages = 2;

// Smith and SMITH, like Cook (a surname and a county) and COOK, differ only
// in letter case: a rebuild makes one name of each pair.
constexpr std::array<std::string_view, 49> kSampleSurnames = {
    "Smith",     "SMITH",        "Johnson",  "Brown",           "Cook",
    "Miller",    "Davis",        "Wilson",   "Taylor",          "Anderson",
    "Thomas",    "Moore",        "Martin",   "Jackson",         "Thompson",
    "White",     "Harris",       "Clark",    "Lewis",           "Walker",
    "Young",     "Allen",        "King",     "Wright",          "Baker",
    "Adams",     "Nelson",       "Hill",     "Campbell",        "Mitchell",
    "Carter",    "Evans",        "Turner",   "Parker",          "Collins",
    "Boudreaux", "Thibodeaux",   "Fontenot", "LeBlanc",         "Tremblay",
    "Gagnon",    "MacDonald",    "Fraser",   "Ashworth",        "Whitfield",
    "Kowalski",  "Van der Berg", "O'Brien",  "Featherstonhaugh"};

constexpr std::array<std::string_view, 36> kSampleGivenNames = {
    "John",   "William", "James",         "Mary",   "Elizabeth", "Sarah",
    "George", "Thomas",  "Margaret",      "Anna",   "Charles",   "Henry",
    "Joseph", "Martha",  "Catherine",     "Robert", "Edward",    "Susan",
    "Jane",   "Ann",     "Emma",          "Alice",  "Frank",     "Samuel",
    "Louise", "Marie",   "Jean-Baptiste", "Pierre", "Hannah",    "Ellen",
    "Isaac",  "Ruth",    "Clara",         "Walter", "Amelie",    "Mary Ann"};

constexpr std::array<std::string_view, 6> kSampleTitles = {
    "Jr.", "Sr.", "III", "Rev.", "Dr.", "Capt."};

constexpr std::array<std::string_view, 6> kSampleOtherNames = {
    "Salt Lake", "Logan", "Manti", "St. George", "Mesa", "Idaho Falls"};

// A place as users write it: each level lists its written forms, split
// by '|'; an empty form leaves the level empty.
struct PlaceTemplate {
  std::array<std::string_view, 4> levels;
};

// City, county, state or province, country.
constexpr std::array<PlaceTemplate, 24> kCountyInLevelTwo = {{
    {{"Chicago|Evanston|Oak Park|Cicero",
      "Cook|Cook Co.|Cook County|Cook CO|COOK", "Illinois|Ill.|IL|Ill",
      "USA|usa|"}},
    {{"Springfield", "Sangamon|Sangamon Co.", "Illinois|IL", "USA|"}},
    {{"Oakland|Concord|Richmond", "Contra Costa|Contra Costa Co.",
      "California|Calif.|CA|Cal", "USA|"}},
    {{"Los Angeles|Pasadena|Long Beach",
      "Los Angeles|Los Angeles Co.|Los Angeles County", "California|Calif.|CA",
      "USA|usa|"}},
    {{"Redlands|San Bernardino", "San Bernardino", "California|Calif.",
      "|USA"}},
    {{"Tulsa|Broken Arrow", "Tulsa|Tulsa Co.", "Oklahoma|Okla.|OK|Okla",
      "USA|"}},
    {{"Fargo", "Cass", "North Dakota|N. Dak.|ND|N.D.", "USA|"}},
    {{"Washington", "", "DC|District of Columbia|D.C.", "USA|"}},
    {{"Philadelphia", "Philadelphia|Philadelphia Co.",
      "Pennsylvania|Penna|PA|Pa.", "USA|"}},
    {{"Pittsburgh", "Allegheny|Allegheny County", "Pennsylvania|Penna|Pa.",
      "|USA"}},
    {{"New York|Brooklyn|Manhattan", "New York|Kings|Kings Co.",
      "New York|NY|N.Y.", "USA|usa|"}},
    {{"Wheeling", "Ohio|Ohio Co.", "West Virginia|W. Va.|WV|W.Va.", "USA|"}},
    {{"Charleston", "Kanawha", "West Virginia|W. Va.", "USA|"}},
    {{"New Orleans", "Orleans Parish|Orleans|Orleans Par.|Orleans Par",
      "Louisiana|La|LA", "USA|"}},
    {{"New Roads", "Pointe Coupee|Pointe Coupee Par", "Louisiana|La", "USA|"}},
    {{"Baton Rouge", "East Baton Rouge", "Louisiana|LA|La.", "|USA"}},
    {{"Kansas City", "Jackson|Jackson Co.", "Missouri|Mo.|MO", "USA|"}},
    {{"Louisville", "Jefferson", "Kentucky|Ky.|KY", "USA"}},
    {{"Toronto", "York", "Ontario|ON|Ont.", "Canada"}},
    {{"Montreal|Quebec", "", "Quebec|PQ", "Canada"}},
    {{"Vancouver|Victoria", "", "British Columbia|BC", "Canada"}},
    {{"Halifax", "Halifax", "Nova Scotia|NS", "Canada"}},
    {{"Canterbury|Maidstone|Dover", "Kent", "", "England"}},
    {{"Leeds|York|Sheffield", "Yorkshire", "", "England"}},
}};

// Burials: cemetery or township, city, county, state.
constexpr std::array<PlaceTemplate, 8> kCountyInLevelThree = {{
    {{"Rosehill Cem.|Graceland Cem.|", "Chicago", "Cook|Cook Co.|Cook County",
      "Illinois|Ill.|IL"}},
    {{"Forest Lawn|", "Glendale|Los Angeles", "Los Angeles|Los Angeles Co.",
      "California|Calif.|CA"}},
    {{"St. Louis No. 1|Metairie Cem.", "New Orleans", "Orleans Parish|Orleans",
      "Louisiana|La|LA"}},
    {{"Hillside Cem.|", "Redlands", "San Bernardino|San Bernardino Co",
      "California|Calif."}},
    {{"Rose Hill|", "Tulsa", "Tulsa|Tulsa Co.", "Okla.|Oklahoma"}},
    {{"Arlington Cem.|", "Arlington", "Arlington", "Virginia|Va.|VA"}},
    {{"Green-Wood Cem.", "Brooklyn", "Kings", "New York|NY"}},
    {{"Mount Olivet|", "Washington", "", "DC|District of Columbia"}},
}};

// Texts that only deleted records use, and texts that no record uses.
constexpr std::array<std::string_view, 3> kDeletedOnlySurnames = {
    "Pettigrew", "Quackenbush", "Zabriskie"};
constexpr PlaceTemplate kDeletedOnlyPlace = {
    {"Tombstone", "Cochise", "Arizona Terr.", ""}};
constexpr std::array<std::string_view, 6> kOrphanTexts = {
    "Wainwright",           "Peoria", "Muskingum", "Oxfordshire",
    "Prince Edward Island", "Mrs."};

// How often the parts of a sample individual are there.
constexpr std::array<int, 5> kSampleNamePercents = {98, 95, 50, 10, 6};
constexpr std::array<int, 4> kSamplePlacePercents = {85, 35, 55, 40};
constexpr std::array<int, 4> kSampleLevelPercents = {92, 85, 95, 100};
constexpr int kSampleOtherPercent = 8;

std::vector<std::string_view> SplitForms(std::string_view level) {
  std::vector<std::string_view> forms;
  for (size_t start = 0;;) {
    size_t bar = level.find('|', start);
    forms.push_back(level.substr(start, bar - start));
    if (bar == std::string_view::npos) return forms;
    start = bar + 1;
  }
}

// Deals indices 0 to count - 1 in shuffled rounds, so that every item is
// drawn once a round: the sample then holds every name and written form.
class Deck {
 public:
  explicit Deck(size_t count) : order_(count), next_(count) {
    for (size_t i = 0; i < count; ++i) order_[i] = i;
  }
  size_t Draw(Random& random) {
    if (next_ == order_.size()) {
      random.Shuffle(order_);
      next_ = 0;
    }
    return order_[next_++];
  }

 private:
  std::vector<size_t> order_;
  size_t next_;
};

// Draws the places of one convention, each level's written forms in turn.
class PlaceDealer {
 public:
  template <size_t N>
  explicit PlaceDealer(const std::array<PlaceTemplate, N>& places)
      : places_(places.begin(), places.end()),
        deck_(N),
        turns_(N, std::array<size_t, 4>{}) {}

  std::array<std::string_view, 4> Draw(Random& random) {
    size_t place = deck_.Draw(random);
    std::array<std::string_view, 4> levels{};
    for (int level = 0; level < 4; ++level) {
      if (!random.Percent(kSampleLevelPercents[level])) continue;
      std::vector<std::string_view> forms =
          SplitForms(places_[place].levels[level]);
      levels[level] = forms[turns_[place][level]++ % forms.size()];
    }
    return levels;
  }

 private:
  std::vector<PlaceTemplate> places_;
  Deck deck_;
  std::vector<std::array<size_t, 4>> turns_;
};

class SampleNamer {
 public:
  SampleNamer(Random& random, Draft* draft)
      : random_(random),
        draft_(draft),
        surnames_(kSampleSurnames.size()),
        givenNames_(kSampleGivenNames.size()),
        titles_(kSampleTitles.size()),
        others_(kSampleOtherNames.size()),
        levelTwo_(kCountyInLevelTwo),
        levelThree_(kCountyInLevelThree) {}

  void NameIndividual(IndividualTexts& ids) {
    constexpr std::array<int, 4> kPlaceSlots = {6, 10, 14, 18};
    SetIf(ids[0], kSampleNamePercents[0],
          kSampleSurnames[surnames_.Draw(random_)]);
    for (int slot = 1; slot <= 3; ++slot) {
      SetIf(ids[slot], kSampleNamePercents[slot],
            kSampleGivenNames[givenNames_.Draw(random_)]);
    }
    SetIf(ids[4], kSampleNamePercents[4], kSampleTitles[titles_.Draw(random_)]);
    for (int place = 0; place < 4; ++place) {
      if (!random_.Percent(kSamplePlacePercents[place])) continue;
      PlaceDealer& dealer = place == 3 ? levelThree_ : levelTwo_;
      SetPlace(dealer.Draw(random_), &ids[kPlaceSlots[place] - 1]);
    }
    NameOthers(&ids[21], 3);
  }

  void NameMarriage(MarriageTexts& ids) {
    if (random_.Percent(kMarriagePlacePercent)) {
      SetPlace(levelTwo_.Draw(random_), &ids[0]);
    }
    NameOthers(&ids[4], 1);
  }

  // Further names only, slots 22 to 24: still names a rebuild must carry.
  void NameOnlyOthers(IndividualTexts& ids) {
    for (int slot = 21; slot < 24; ++slot) {
      ids[slot] = Intern(kSampleOtherNames[others_.Draw(random_)]);
    }
  }

  void NameDeletedIndividual(IndividualTexts& ids) {
    ids[0] = Intern(
        kDeletedOnlySurnames[random_.Below(kDeletedOnlySurnames.size())]);
    ids[1] = Intern(kSampleGivenNames[random_.Below(kSampleGivenNames.size())]);
    SetPlace(kDeletedOnlyPlace.levels, &ids[5]);
  }

  void NameDeletedMarriage(MarriageTexts& ids) {
    SetPlace(kDeletedOnlyPlace.levels, &ids[0]);
  }

  TextId Intern(std::string_view text) {
    uint64_t roll = random_.Below(10);
    Padding padding = roll < 5   ? Padding::kBlanksTo17
                      : roll < 8 ? Padding::kBlanksTo16
                                 : Padding::kNul;
    return draft_->texts.Intern(text, padding);
  }

 private:
  void SetIf(TextId& id, int percent, std::string_view text) {
    if (random_.Percent(percent)) id = Intern(text);
  }

  void SetPlace(const std::array<std::string_view, 4>& levels, TextId* ids) {
    for (int level = 0; level < 4; ++level) {
      if (!levels[level].empty()) ids[level] = Intern(levels[level]);
    }
  }

  void NameOthers(TextId* ids, int count) {
    for (int i = 0; i < count; ++i) {
      if (random_.Percent(kSampleOtherPercent)) {
        ids[i] = Intern(kSampleOtherNames[others_.Draw(random_)]);
      }
    }
  }

  Random& random_;
  Draft* draft_;
  Deck surnames_;
  Deck givenNames_;
  Deck titles_;
  Deck others_;
  PlaceDealer levelTwo_;
  PlaceDealer levelThree_;
};

// `count` distinct numbers from 1 to `high`, as a set of flags.
std::vector<bool> PickRecords(Random& random, int count, int high) {
  std::vector<bool> picked(high + 1);
  for (int n = 0; n < count;) {
    int record = random.Between(1, high);
    if (!picked[record]) {
      picked[record] = true;
      ++n;
    }
  }
  return picked;
}

// The flags of the sample's records: exactly `deleted` with 'D' and
// `lowerD` with 'd', at random places, none among the last `kept` records.
std::vector<uint8_t> SampleFlags(Random& random, int records, int kept,
                                 int deleted, int lowerD) {
  std::vector<bool> marked =
      PickRecords(random, deleted + lowerD, records - kept);
  std::vector<uint8_t> flags(records + 1, 0);
  int seen = 0;
  for (int record = 1; record <= records - kept; ++record) {
    if (marked[record]) flags[record] = seen++ < deleted ? 'D' : 'd';
  }
  return flags;
}

void DraftSample(Random& random, Draft* draft) {
  StartDraft(kSampleIndividuals, kSampleMarriages, draft);
  SampleNamer namer(random, draft);
  // The last two individuals are live: one with names only in slots 22
  // to 24, one with no names at all.
  std::vector<uint8_t> flags =
      SampleFlags(random, kSampleIndividuals, 2, kSampleDeletedIndividuals,
                  kSampleLowerDIndividuals);
  for (int rin = 1; rin <= kSampleIndividuals; ++rin) {
    draft->individuals.push_back(
        MakeIndividualData(random, kSampleIndividuals, kSampleMarriages));
    draft->individuals.back()[kIndividualFlag] = flags[rin];
    IndividualTexts& ids = draft->individualTexts[rin];
    if (flags[rin] == 'D') {
      namer.NameDeletedIndividual(ids);
    } else if (rin == kSampleIndividuals - 1) {
      namer.NameOnlyOthers(ids);
    } else if (rin < kSampleIndividuals - 1) {
      namer.NameIndividual(ids);
    }
  }
  flags = SampleFlags(random, kSampleMarriages, 0, kSampleDeletedMarriages,
                      kSampleLowerDMarriages);
  for (int mrin = 1; mrin <= kSampleMarriages; ++mrin) {
    draft->marriages.push_back(
        MakeMarriageData(random, kSampleIndividuals, kSampleMarriages));
    draft->marriages.back()[kMarriageFlag] = flags[mrin];
    if (flags[mrin] == 'D') {
      namer.NameDeletedMarriage(draft->marriageTexts[mrin]);
    } else {
      namer.NameMarriage(draft->marriageTexts[mrin]);
    }
  }
  for (std::string_view text : kOrphanTexts) {
    draft->orphans.push_back(namer.Intern(text));
  }
}

// ---------------------------------------------------------------- numbering

// Calls `visit(id, live)` for every slot text in the order a rebuild walks
// the records: individuals by RIN, slots in order, then marriages.
template <typename Visit>
void WalkSlots(const Draft& draft, Visit visit) {
  for (size_t rin = 1; rin < draft.individuals.size(); ++rin) {
    bool live = draft.individuals[rin][kIndividualFlag] != 'D';
    for (TextId id : draft.individualTexts[rin]) {
      if (id != kNoText) visit(id, live);
    }
  }
  for (size_t mrin = 1; mrin < draft.marriages.size(); ++mrin) {
    bool live = draft.marriages[mrin][kMarriageFlag] != 'D';
    for (TextId id : draft.marriageTexts[mrin]) {
      if (id != kNoText) visit(id, live);
    }
  }
}

// The texts in the order of their NAME2.DAT records from record 2 on: the
// order of first use, as if they had been typed with the records, and the
// texts no record uses put in at random places.
std::vector<TextId> OrderNames(Random& random, const Draft& draft) {
  std::vector<bool> seen(draft.texts.size());
  std::vector<TextId> order;
  WalkSlots(draft, [&](TextId id, bool) {
    if (!seen[id]) {
      seen[id] = true;
      order.push_back(id);
    }
  });
  for (TextId id : draft.orphans) {
    if (seen[id]) continue;
    seen[id] = true;
    order.insert(
        order.begin() + static_cast<ptrdiff_t>(random.Below(order.size() + 1)),
        id);
  }
  return order;
}

// The number of texts live records use, counting texts that differ only
// in letter case or in trailing blanks once, as a rebuild does.
size_t CountLiveNames(const Draft& draft) {
  std::set<std::string> keys;
  WalkSlots(draft, [&](TextId id, bool live) {
    if (live) {
      keys.insert(ComparisonKey(
          StoredText(draft.texts.text(id), draft.texts.padding(id))));
    }
  });
  return keys.size();
}

template <size_t N, size_t M>
void StoreSlots(const std::array<TextId, M>& ids,
                const std::array<int, M>& offsets,
                const std::vector<int>& recordOf,
                std::array<uint8_t, N>& bytes) {
  for (size_t slot = 0; slot < M; ++slot) {
    if (ids[slot] != kNoText)
      PutWord(&bytes[offsets[slot]], recordOf[ids[slot]]);
  }
}

void StoreAllSlots(const std::vector<TextId>& order, Draft* draft) {
  std::vector<int> recordOf(draft->texts.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    recordOf[order[i]] = static_cast<int>(i) + 2;
  }
  for (size_t rin = 1; rin < draft->individuals.size(); ++rin) {
    StoreSlots(draft->individualTexts[rin], kIndividualSlotOffsets, recordOf,
               draft->individuals[rin]);
  }
  for (size_t mrin = 1; mrin < draft->marriages.size(); ++mrin) {
    StoreSlots(draft->marriageTexts[mrin], kMarriageSlotOffsets, recordOf,
               draft->marriages[mrin]);
  }
}

// ---------------------------------------------------------------- files

std::string NameHeader(size_t recordCount) {
  std::string header(kNodeSize, ' ');
  std::string digits = std::to_string(recordCount - 1);
  header.replace(1, digits.size(), digits);
  header[11] = '0';
  return header;
}

std::string NameNode(const std::string& stored) {
  return std::string(2, '\0') + stored + std::string(2, '\0');
}

// Sets the link at `offset` (0 left, 19 right) of node `record`.
void SetLink(std::string& file, size_t record, size_t offset, size_t child) {
  file[record * kNodeSize + offset] = static_cast<char>(child & 0xFF);
  file[record * kNodeSize + offset + 1] =
      static_cast<char>((child >> 8) & 0xFF);
}

// NAME2.DAT as a binary search tree under the upper-case order, built by
// adding the nodes in record order from the root "NAME". A new node's
// parent is its in-order neighbour that was added later. Texts that differ
// only in letter case are ordered by their bytes, so that each has a place.
std::string BuildNameFile(const Draft& draft, const std::vector<TextId>& order,
                          Padding rootPadding) {
  std::vector<std::string> stored = {StoredText("NAME", rootPadding)};
  for (TextId id : order) {
    stored.push_back(StoredText(draft.texts.text(id), draft.texts.padding(id)));
  }
  std::string file = NameHeader(stored.size() + 1);
  std::map<std::string, size_t> placed;
  for (size_t i = 0; i < stored.size(); ++i) {
    size_t record = i + 1;
    file += NameNode(stored[i]);
    std::string key = ComparisonKey(stored[i]) + stored[i];
    auto next = placed.lower_bound(key);
    size_t above = next == placed.end() ? 0 : next->second;
    size_t below = next == placed.begin() ? 0 : std::prev(next)->second;
    if (below > above) SetLink(file, below, 19, record);
    if (above > below) SetLink(file, above, 0, record);
    placed.emplace(key, record);
  }
  return file;
}

template <size_t N>
std::string JoinRecords(const std::vector<std::array<uint8_t, N>>& records) {
  std::string file;
  file.reserve(records.size() * N);
  for (const auto& record : records) file.append(record.begin(), record.end());
  return file;
}

// PAF's index of individuals; nothing reads it, so it only looks the part:
// a header, then RIN, surname and first given name for each live record.
std::string BuildAlphaFile(const Draft& draft) {
  std::string file(kAlphaEntrySize, ' ');
  std::string count = std::to_string(draft.individuals.size() - 1);
  file.replace(1, count.size(), count);
  for (size_t rin = 1; rin < draft.individuals.size(); ++rin) {
    const IndividualBytes& bytes = draft.individuals[rin];
    if (bytes[kIndividualFlag] == 'D') continue;
    std::string entry(kAlphaEntrySize, '\0');
    entry[0] = static_cast<char>(rin & 0xFF);
    entry[1] = static_cast<char>(rin >> 8);
    entry.replace(2, 4, reinterpret_cast<const char*>(bytes.data()), 4);
    file += entry;
  }
  return file;
}

struct OutputFile {
  std::string name;
  std::string bytes;
};

// The names a PAF directory may hold that a new database would clash with.
constexpr std::array<std::string_view, 5> kPafFileNames = {
    "INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT", "NAME2.TMP"};

// Makes the directory, and clears it of PAF files with --force; without
// it, finding one is an error.
bool PrepareDirectory(const Options& options, std::string* error) {
  std::error_code ec;
  fs::create_directories(options.directory, ec);
  std::vector<fs::path> clashes;
  for (fs::directory_iterator it(options.directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string upper = UpperCased(it->path().filename().string());
    if (std::find(kPafFileNames.begin(), kPafFileNames.end(), upper) !=
        kPafFileNames.end()) {
      clashes.push_back(it->path());
    }
  }
  if (ec) {
    *error = "cannot use " + options.directory + ": " + ec.message();
    return false;
  }
  if (!clashes.empty() && !options.force) {
    *error = options.directory + " already holds " +
             clashes[0].filename().string() +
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

bool WriteFiles(const std::string& directory,
                const std::vector<OutputFile>& files, std::string* error) {
  for (const OutputFile& file : files) {
    fs::path path = fs::path(directory) / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(),
              static_cast<std::streamsize>(file.bytes.size()));
    out.close();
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

// ---------------------------------------------------------------- main

int Fail(int status, const std::string& message) {
  std::cerr << "paf-gen: " << message << "\n";
  return status;
}

int Run(const Options& options) {
  std::string error;
  if (!PrepareDirectory(options, &error)) return Fail(1, error);
  Random random(options.seed);
  Draft draft;
  if (options.sample) {
    DraftSample(random, &draft);
  } else {
    DraftSynthetic(options, random, &draft);
  }
  std::vector<TextId> order = OrderNames(random, draft);
  size_t liveNames = CountLiveNames(draft);
  // The root "NAME" is record 1 and the names follow it.
  if (order.size() + 1 > kMaxRecordNumber ||
      liveNames + kSetUpRecords > kMaxRecordNumber) {
    return Fail(2, "the names do not fit in 65535 name records");
  }
  StoreAllSlots(order, &draft);
  Padding rootPadding =
      options.sample ? Padding::kBlanksTo16 : Padding::kBlanksTo17;
  std::vector<OutputFile> files = {
      {FileName("INDIV2.DAT", options.lowerCase),
       JoinRecords(draft.individuals)},
      {FileName("MARR2.DAT", options.lowerCase), JoinRecords(draft.marriages)},
      {FileName("NAME2.DAT", options.lowerCase),
       BuildNameFile(draft, order, rootPadding)}};
  if (options.alpha) {
    files.push_back(
        {FileName("ALPHA.DAT", options.lowerCase), BuildAlphaFile(draft)});
  }
  if (!WriteFiles(options.directory, files, &error)) return Fail(1, error);
  std::cout << "paf-gen: " << options.directory << ": "
            << draft.individuals.size() << " individual, "
            << draft.marriages.size() << " marriage and " << order.size() + 2
            << " name records (headers included); " << order.size()
            << " names, " << liveNames
            << " distinct ones (letter case ignored) used by live records\n";
  return 0;
}

}  // namespace
}  // namespace vortanelle

int main(int argc, char** argv) {
  vortanelle::Options options;
  std::string error;
  if (!vortanelle::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << "paf-gen: " << error << "\n"
              << "Run paf-gen --help for the options.\n";
    return 2;
  }
  if (options.help) {
    std::cout << vortanelle::kUsage;
    return 0;
  }
  return vortanelle::Run(options);
}
