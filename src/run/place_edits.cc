#include "run/place_edits.h"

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

bool CountyChosen(const RunOptions& o) {
  return o.countyChoice == '1' || o.countyChoice == '2';
}
bool StateChosen(const RunOptions& o) {
  return o.stateChoice == '3' || o.stateChoice == '4';
}

// The slot of a level (2 to 4) of a place from its answer ('2' to '4').
int LevelSlot(int place_start, char level) { return place_start + (level - '1'); }

// usaMark is filled by hand because its zero default would name place 0.
SlotRules EmptyRules(int places) {
  SlotRules rules;
  rules.usaMark.fill(kNoPlace);
  rules.places = places;
  return rules;
}

template <size_t N>
void SetUsaRules(const RunOptions& o, int place, int start,
                 const std::array<int, N>& slot_offsets, SlotRules* rules) {
  if (o.usaChoice == '5') rules->usaMark[LevelSlot(start, '3')] = place;
  if (o.usaChoice == '6') rules->usaMark[LevelSlot(start, '4')] = place;
  rules->levelFourOffset[place] = slot_offsets[LevelSlot(start, '4') - 1];
}

void SetCountyRule(char answer, int start, SlotRules* rules) {
  if (answer == '2' || answer == '3') rules->county[LevelSlot(start, answer)] = true;
}

// Sets the bits of the slots that some edit looks at.
SlotRules WithEditedSlots(SlotRules rules) {
  // Slot k takes bit k, so bit 0 stays clear and the slot count must stay below 32.
  for (int k = 1; k <= kIndividualSlotCount; ++k) {
    if (rules.county[k] || rules.state[k] || rules.usaMark[k] != kNoPlace) {
      rules.editedSlots |= 1u << k;
    }
  }
  return rules;
}

}  // namespace

// The birth & death answer decides the county level of those two places
// and alone the state level three of all four; any '4' among the state
// answers sends the state edit to level four of all four places.
SlotRules IndividualSlotRules(const RunOptions& o) {
  SlotRules rules = EmptyRules(4);
  const std::array<char, 4> county_answers = {
      o.countyLevelBirthDeath, o.countyLevelChristening, o.countyLevelBirthDeath,
      o.countyLevelBurial};
  bool level_three = o.stateLevelBirthDeath == '3';
  bool level_four = o.stateLevelBirthDeath == '4' || o.stateLevelChristening == '4' ||
                    o.stateLevelBurial == '4';
  for (int place = 0; place < 4; ++place) {
    int start = kIndividualPlaceStart[place];
    if (CountyChosen(o)) SetCountyRule(county_answers[place], start, &rules);
    if (StateChosen(o)) {
      rules.state[LevelSlot(start, '3')] = level_three;
      rules.state[LevelSlot(start, '4')] = level_four;
    }
    SetUsaRules(o, place, start, kIndividualSlotOffsets, &rules);
  }
  return WithEditedSlots(rules);
}

// The marriage place follows the birth & death answers alone.
SlotRules MarriageSlotRules(const RunOptions& o) {
  SlotRules rules = EmptyRules(1);
  if (CountyChosen(o)) SetCountyRule(o.countyLevelBirthDeath, kMarriagePlaceStart, &rules);
  char state = o.stateLevelBirthDeath;
  if (StateChosen(o) && (state == '3' || state == '4')) {
    rules.state[LevelSlot(kMarriagePlaceStart, state)] = true;
  }
  SetUsaRules(o, 0, kMarriagePlaceStart, kMarriageSlotOffsets, &rules);
  return WithEditedSlots(rules);
}

PlaceEdits::PlaceEdits(const RunOptions& options, const OldNameFile& old_names,
                       ChangeLog* log)
    : options_(options),
      old_names_(old_names),
      log_(log),
      individual_(IndividualSlotRules(options)),
      marriage_(MarriageSlotRules(options)) {}

Status PlaceEdits::Classify(int32_t pointer, char mode, std::vector<uint8_t>& known,
                            PlaceVerdict* verdict) const {
  *verdict = PlaceVerdict::kNone;
  if (pointer <= 0) return Status::Ok();
  if (static_cast<size_t>(pointer) >= known.size()) known.resize(pointer + 1, 0);
  if (known[pointer] == 0) {
    NameField field;
    VORTANELLE_RETURN_IF_ERROR(old_names_.ReadName(pointer, &field));
    known[pointer] = static_cast<uint8_t>(ClassifyPlaceText(field, mode));
  }
  *verdict = static_cast<PlaceVerdict>(known[pointer]);
  return Status::Ok();
}

Status PlaceEdits::CountyVerdict(int32_t pointer, PlaceVerdict* verdict) {
  return Classify(pointer, kCountyMode, county_verdicts_, verdict);
}

void PlaceEdits::EditName(const SlotRules& rules, int k, PlaceVerdict v, NameField& name,
                          SlotEdits* edits) const {
  if (rules.county[k]) {
    const NameField before = name;
    const bool adding = options_.countyChoice == '1';
    if (v == PlaceVerdict::kUnitedStates || v == PlaceVerdict::kLouisiana) {
      if (adding) AddCountyTerm(name, v);
      if (options_.countyChoice == '2') DeleteCountyTerm(name, v);
    }
    edits->Add(adding ? EditKind::kCountyTermAdded : EditKind::kCountyTermDeleted, before,
               name, adding && CountyTermCutName(before, name));
  }
  if (rules.state[k]) {
    const NameField before = name;
    if (options_.stateChoice == '3') StateToPostalCode(name);
    if (options_.stateChoice == '4') PostalCodeToState(name);
    edits->Add(options_.stateChoice == '3' ? EditKind::kStateToCode : EditKind::kCodeToState,
               before, name, false);
  }
}

Status PlaceEdits::MarkUsa(const SlotRules& rules, int k, int32_t old_pointer,
                           const NameField& name) {
  int place = rules.usaMark[k];
  if (place == kNoPlace) return Status::Ok();
  if (options_.usaChoice == '5') {
    PlaceVerdict verdict = PlaceVerdict::kNone;
    VORTANELLE_RETURN_IF_ERROR(Classify(old_pointer, ' ', usa_verdicts_, &verdict));
    if (verdict == PlaceVerdict::kUnitedStates) marks_[place] = true;
  } else if (name.find("USA") != std::string::npos) {
    marks_[place] = true;
    marked_texts_[place] = std::string(TextBeforeNul(name));
  }
  return Status::Ok();
}

}  // namespace vortanelle
