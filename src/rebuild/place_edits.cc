#include "rebuild/place_edits.h"

#include "places/classify_place.h"
#include "places/county_terms.h"
#include "places/postal_codes.h"
#include "places/state_names.h"

namespace vortanelle {
namespace {

// The four places of an individual: birth, christening, death, burial.
// Each is four slots, levels 1 to 4, from its first slot on.
constexpr std::array<int, 4> kIndividualPlaceStart = {6, 10, 14, 18};
constexpr int kMarriagePlaceStart = 1;

bool CountyChosen(const RunOptions& o) { return o.countyChoice != CountyChoice::kNone; }
bool StateChosen(const RunOptions& o) { return o.stateChoice != StateChoice::kNone; }

// The slot of a level (2 to 4) of a place.
int LevelSlot(int place_start, PlaceLevel level) { return place_start + LevelNumber(level) - 1; }

SlotRules EmptyRules(int places) {
  SlotRules rules;
  rules.usaMark.fill(kNoPlace);
  rules.places = places;
  return rules;
}

template <size_t N>
void SetUsaRules(const RunOptions& o, int place, int start, const std::array<int, N>& slot_offsets,
                 SlotRules* rules) {
  if (o.usaChoice == UsaChoice::kPut) {
    rules->usaMark[LevelSlot(start, PlaceLevel::kThree)] = place;
  }
  if (o.usaChoice == UsaChoice::kRemove) {
    rules->usaMark[LevelSlot(start, PlaceLevel::kFour)] = place;
  }
  rules->levelFourOffset[place] = slot_offsets[LevelSlot(start, PlaceLevel::kFour) - 1];
}

void SetCountyRule(PlaceLevel answer, int start, SlotRules* rules) {
  if (answer == PlaceLevel::kTwo || answer == PlaceLevel::kThree) {
    rules->county[LevelSlot(start, answer)] = true;
  }
}

// Sets the bits of the slots that some edit looks at.
SlotRules WithEditedSlots(SlotRules rules) {
  for (int k = 1; k <= kIndividualSlotCount; ++k) {
    if (rules.county[k] || rules.state[k] || rules.usaMark[k] != kNoPlace) {
      rules.editedSlots |= 1u << k;
    }
  }
  return rules;
}

}  // namespace

// The birth & death answer decides the county level of those two places
// and alone the state level three of all four; any level four among the
// state answers sends the state edit to level four of all four places.
SlotRules IndividualSlotRules(const RunOptions& o) {
  SlotRules rules = EmptyRules(4);
  const std::array<PlaceLevel, 4> county_answers = {o.countyLevelBirthDeath,
                                                    o.countyLevelChristening,
                                                    o.countyLevelBirthDeath, o.countyLevelBurial};
  bool level_three = o.stateLevelBirthDeath == PlaceLevel::kThree;
  bool level_four = o.stateLevelBirthDeath == PlaceLevel::kFour ||
                    o.stateLevelChristening == PlaceLevel::kFour ||
                    o.stateLevelBurial == PlaceLevel::kFour;
  for (int place = 0; place < 4; ++place) {
    int start = kIndividualPlaceStart[place];
    if (CountyChosen(o)) SetCountyRule(county_answers[place], start, &rules);
    if (StateChosen(o)) {
      rules.state[LevelSlot(start, PlaceLevel::kThree)] = level_three;
      rules.state[LevelSlot(start, PlaceLevel::kFour)] = level_four;
    }
    SetUsaRules(o, place, start, kIndividualSlotOffsets, &rules);
  }
  return WithEditedSlots(rules);
}

// The marriage place follows the birth & death answers alone.
SlotRules MarriageSlotRules(const RunOptions& o) {
  SlotRules rules = EmptyRules(1);
  if (CountyChosen(o)) SetCountyRule(o.countyLevelBirthDeath, kMarriagePlaceStart, &rules);
  const PlaceLevel state = o.stateLevelBirthDeath;
  if (StateChosen(o) && (state == PlaceLevel::kThree || state == PlaceLevel::kFour)) {
    rules.state[LevelSlot(kMarriagePlaceStart, state)] = true;
  }
  SetUsaRules(o, 0, kMarriagePlaceStart, kMarriageSlotOffsets, &rules);
  return WithEditedSlots(rules);
}

PlaceEdits::PlaceEdits(const RunOptions& options, const OldNameFile& old_names)
    : options_(options),
      old_names_(old_names),
      individual_(IndividualSlotRules(options)),
      marriage_(MarriageSlotRules(options)),
      county_verdicts_(old_names.reach(), 0),
      usa_verdicts_(old_names.reach(), 0) {}

PlaceVerdict PlaceEdits::Classify(int32_t pointer, PlaceMode mode, std::vector<char>& known) const {
  if (pointer <= 0) return PlaceVerdict::kNone;
  NameField field;
  static_cast<void>(old_names_.ReadName(pointer, &field));
  const PlaceVerdict verdict = ClassifyPlaceText(field, mode);
  known[pointer] = static_cast<char>(verdict);
  return verdict;
}

bool PlaceEdits::EditName(const SlotRules& rules, int k, PlaceVerdict v, NameField& name,
                          SlotEdits* edits) const {
  bool kept = true;
  if (rules.county[k]) {
    const NameField before = name;
    const bool adding = options_.countyChoice == CountyChoice::kAddTerm;
    if (v == PlaceVerdict::kUnitedStates || v == PlaceVerdict::kLouisiana) {
      if (adding) AddCountyTerm(name, v);
      if (options_.countyChoice == CountyChoice::kDeleteTerm) DeleteCountyTerm(name, v);
    }
    kept = edits->Add(adding ? EditKind::kCountyTermAdded : EditKind::kCountyTermDeleted, before,
                      name, adding && CountyTermCutName(before, name));
  }
  if (rules.state[k]) {
    const NameField before = name;
    const bool to_codes = options_.stateChoice == StateChoice::kNamesToCodes;
    if (to_codes) StateToPostalCode(name);
    if (options_.stateChoice == StateChoice::kCodesToNames) PostalCodeToState(name);
    kept = edits->Add(to_codes ? EditKind::kStateToCode : EditKind::kCodeToState, before, name,
                      false) &&
           kept;
  }
  return kept;
}

bool PlaceEdits::MarksUsa(int32_t old_pointer, const NameField& name) const {
  if (options_.usaChoice == UsaChoice::kPut) {
    return Verdict(old_pointer, PlaceMode::kPlain, usa_verdicts_) == PlaceVerdict::kUnitedStates;
  }
  return options_.usaChoice == UsaChoice::kRemove && name.find("USA") != std::string::npos;
}

}  // namespace vortanelle
