#include "paf_gen/synthetic.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortanelle::paf_gen {
namespace {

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
constexpr std::array<SlotChance, 8> kIndividualNameChances = {{{1, kSurname, 95},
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
constexpr int kMarriageOtherPercent = 5;
// How often each level of a present place holds a name.
constexpr std::array<int, 4> kLevelPercents = {90, 70, 85, 60};

// Fills the kinds of the four levels of a place. A United States county
// is always followed by its state.
void PlanPlace(Random& random, bool usPlaces, Kind* levels) {
  for (int level = 0; level < 4; ++level) {
    if (random.Percent(kLevelPercents[level])) levels[level] = kPlaceKinds[level];
  }
  if (usPlaces && levels[1] == kCounty) levels[2] = kState;
}

std::array<Kind, kIndividualSlotCount> PlanIndividual(Random& random, bool usPlaces) {
  std::array<Kind, kIndividualSlotCount> kinds{};
  for (const SlotChance& chance : kIndividualNameChances) {
    if (random.Percent(chance.percent)) kinds[chance.slot - 1] = chance.kind;
  }
  for (const PlaceChance& place : kIndividualPlaceChances) {
    if (random.Percent(place.percent)) PlanPlace(random, usPlaces, &kinds[place.firstSlot - 1]);
  }
  return kinds;
}

std::array<Kind, kMarriageSlotCount> PlanMarriage(Random& random, bool usPlaces) {
  std::array<Kind, kMarriageSlotCount> kinds{};
  if (random.Percent(kMarriagePlacePercent)) PlanPlace(random, usPlaces, &kinds[0]);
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
constexpr std::array<uint64_t, kKindCount> kNoveltyWeights = {0, 150, 50, 20, 150, 50, 1, 1, 150};

// With --places us: states as users write them, in full, abbreviated and
// as codes, so that turning names into codes has work; a county before
// any of them is in a state that takes the county term (or, before
// Louisiana, the parish term). A county always lies in the same state,
// written the same way, so that its edit gives it one new text and the
// name file does not grow. Countries are all "USA".
constexpr std::array<std::string_view, 84> kUsStateForms = {
    "Illinois",
    "Ill.",
    "IL",
    "ILLINOIS",
    "California",
    "Calif.",
    "CA",
    "Cal",
    "New York",
    "N.Y.",
    "NY",
    "Pennsylvania",
    "Penna",
    "Pa.",
    "Ohio",
    "OHIO",
    "Texas",
    "Tex.",
    "Virginia",
    "Va.",
    "West Virginia",
    "W. Va.",
    "Kentucky",
    "Ky.",
    "Tennessee",
    "Tenn.",
    "Missouri",
    "Mo.",
    "Indiana",
    "Ind.",
    "Iowa",
    "IOWA",
    "Michigan",
    "Mich.",
    "Wisconsin",
    "Wis.",
    "Massachusetts",
    "Mass.",
    "Connecticut",
    "Conn.",
    "New Jersey",
    "N.J.",
    "Maryland",
    "Md.",
    "North Carolina",
    "N.C.",
    "South Carolina",
    "S.C.",
    "Georgia",
    "Ga.",
    "Alabama",
    "Ala.",
    "Mississippi",
    "Miss.",
    "Louisiana",
    "La.",
    "Arkansas",
    "Ark.",
    "Kansas",
    "Kans.",
    "Nebraska",
    "Nebr.",
    "Minnesota",
    "Minn.",
    "Oregon",
    "Oreg.",
    "Washington",
    "Wash.",
    "Utah",
    "Idaho",
    "Colorado",
    "Colo.",
    "Oklahoma",
    "Okla.",
    "Vermont",
    "Vt.",
    "Maine",
    "New Hampshire",
    "N.H.",
    "Florida",
    "Fla.",
    "Delaware",
    "Del.",
    "Montana",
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
  for (uint64_t scale = kSyllables * kSyllables; scale > 0; scale /= kSyllables) {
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

// In a stem list, an entry that repeats an earlier one in capitals.
constexpr uint64_t kTwinBit = uint64_t{1} << 62;

std::string CapitalsOf(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Makes `percent` of the stems twins of the stems before them: each twin
// follows its stem at once, so that it is used once its stem is (the
// sorted order stays sorted, twin and stem comparing equal).
std::vector<uint64_t> WithCaseTwins(std::vector<uint64_t> stems, int percent) {
  const size_t twins = stems.size() * static_cast<size_t>(percent) / 100;
  if (twins == 0) return stems;
  std::vector<uint64_t> entries;
  const size_t originals = stems.size() - twins;
  for (size_t i = 0; i < originals; ++i) {
    entries.push_back(stems[i]);
    // Spread over the originals: the twin of every (originals / twins)-th.
    if (i * twins / originals != (i + 1) * twins / originals) {
      entries.push_back(kTwinBit | (entries.size() - 1));
    }
  }
  return entries;
}

// Chooses the text of each slot while walking the records as a rebuild
// does. A live slot brings in the next stem with a chance that rises as
// the slots left run short, so that every stem is used when there are
// enough live slots; otherwise it repeats a text of its kind.
class SyntheticNamer {
 public:
  // Each entry of `stems` is a stem, or with kTwinBit the place in
  // `stems` of an earlier entry whose text it repeats in capitals.
  SyntheticNamer(std::vector<uint64_t> stems, uint64_t liveSlots, uint64_t liveWeight,
                 bool usPlaces, TextTable* texts)
      : stems_(std::move(stems)),
        textOf_(stems_.size(), kNoText),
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
    const size_t at = next_++;
    const uint64_t entry = stems_[at];
    std::string text = (entry & kTwinBit) == 0
                           ? StemText(entry, kind)
                           : CapitalsOf(texts_->text(textOf_[entry - kTwinBit]));
    TextId id = texts_->Intern(text, Padding::kBlanksTo17);
    textOf_[at] = id;
    pools_[kind].push_back(id);
    all_.push_back(id);
    return id;
  }

  TextId Repeat(Random& random, Kind kind) {
    const std::vector<TextId>& pool = pools_[kind].empty() ? all_ : pools_[kind];
    return pool[random.Below(pool.size())];
  }

  std::vector<uint64_t> stems_;
  std::vector<TextId> textOf_;  // by place in stems_, once brought in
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
void CountLiveSlots(const std::array<Kind, N>& kinds, bool usPlaces, uint64_t* slots,
                    uint64_t* weight) {
  for (Kind kind : kinds) {
    if (kind == kNone || IsFixedKind(kind, usPlaces)) continue;
    ++*slots;
    *weight += kNoveltyWeights[kind];
  }
}

template <size_t N>
void NameSlots(Random& random, const std::array<Kind, N>& kinds, bool live, SyntheticNamer& namer,
               std::array<TextId, N>& ids) {
  for (size_t slot = 0; slot < N; ++slot) {
    if (kinds[slot] == kNone) continue;
    TextId before = slot > 0 ? ids[slot - 1] : kNoText;
    ids[slot] = live ? namer.LiveText(random, kinds[slot], before)
                     : namer.DeletedText(random, kinds[slot], before);
  }
}

}  // namespace

void DraftSynthetic(const Options& options, Random& random, Draft* draft) {
  StartDraft(options.individuals, options.marriages, draft);
  std::vector<std::array<Kind, kIndividualSlotCount>> individualKinds(1);
  std::vector<std::array<Kind, kMarriageSlotCount>> marriageKinds(1);
  uint64_t slots = 0;
  uint64_t weight = 0;
  for (int rin = 1; rin <= options.individuals; ++rin) {
    draft->individuals.push_back(
        MakeIndividualData(random, options.individuals, options.marriages));
    draft->individuals.back()[kIndividualFlagOffset] = RandomFlag(random);
    individualKinds.push_back(PlanIndividual(random, options.usPlaces));
    if (draft->individuals.back()[kIndividualFlagOffset] != 'D') {
      CountLiveSlots(individualKinds.back(), options.usPlaces, &slots, &weight);
    }
  }
  for (int mrin = 1; mrin <= options.marriages; ++mrin) {
    draft->marriages.push_back(MakeMarriageData(random, options.individuals, options.marriages));
    draft->marriages.back()[kMarriageFlagOffset] = RandomFlag(random);
    marriageKinds.push_back(PlanMarriage(random, options.usPlaces));
    if (draft->marriages.back()[kMarriageFlagOffset] != 'D') {
      CountLiveSlots(marriageKinds.back(), options.usPlaces, &slots, &weight);
    }
  }
  // The unused names are stems held back from the slots; the case twins
  // are made of the stems the slots take.
  std::vector<uint64_t> stems = ChooseStems(random, options.names, options.sorted);
  const size_t unused = stems.size() * static_cast<size_t>(options.unusedPercent) / 100;
  const std::vector<uint64_t> held_back(stems.end() - static_cast<std::ptrdiff_t>(unused),
                                        stems.end());
  stems.resize(stems.size() - unused);
  SyntheticNamer namer(WithCaseTwins(std::move(stems), options.caseTwinPercent), slots, weight,
                       options.usPlaces, &draft->texts);
  for (int rin = 1; rin <= options.individuals; ++rin) {
    NameSlots(random, individualKinds[rin], draft->individuals[rin][kIndividualFlagOffset] != 'D',
              namer, draft->individualTexts[rin]);
  }
  for (int mrin = 1; mrin <= options.marriages; ++mrin) {
    NameSlots(random, marriageKinds[mrin], draft->marriages[mrin][kMarriageFlagOffset] != 'D',
              namer, draft->marriageTexts[mrin]);
  }
  draft->orphans = namer.Leftovers();
  for (uint64_t stem : held_back) {
    draft->orphans.push_back(draft->texts.Intern(StemText(stem, kSurname), Padding::kBlanksTo17));
  }
}

}  // namespace vortanelle::paf_gen
