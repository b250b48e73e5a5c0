/*
 * Drafts the sample database from fixed lists of names and places, with all random choices drawn
 * from one generator. DraftSample first picks the flags of the individuals, then makes each
 * record's bytes and has one SampleNamer fill its slots with text ids; the marriages follow in the
 * same way, and the orphans come last. The namer keeps its decks and turns through the whole run,
 * so one record carries on where the last one stopped. Adding, dropping or moving a single draw
 * therefore changes the output that follows it.
 */
#include "paf_gen/sample.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vortanelle::paf_gen {
namespace {

constexpr int kSampleIndividuals = 300;
constexpr int kSampleMarriages = 120;
constexpr int kSampleDeletedIndividuals = 12;
// Records flagged 'd' are named like live ones and counted as live; they show that only 'D'
// deletes.
constexpr int kSampleLowerDIndividuals = 4;
constexpr int kSampleDeletedMarriages = 6;
constexpr int kSampleLowerDMarriages = 2;

// Smith and SMITH, like Cook (a surname and a county) and COOK, differ only
// in letter case: a rebuild makes one name of each pair.
constexpr std::array<std::string_view, 49> kSampleSurnames = {
    "Smith",           "SMITH",    "Johnson",   "Brown",    "Cook",         "Miller",
    "Davis",           "Wilson",   "Taylor",    "Anderson", "Thomas",       "Moore",
    "Martin",          "Jackson",  "Thompson",  "White",    "Harris",       "Clark",
    "Lewis",           "Walker",   "Young",     "Allen",    "King",         "Wright",
    "Baker",           "Adams",    "Nelson",    "Hill",     "Campbell",     "Mitchell",
    "Carter",          "Evans",    "Turner",    "Parker",   "Collins",      "Boudreaux",
    "Thibodeaux",      "Fontenot", "LeBlanc",   "Tremblay", "Gagnon",       "MacDonald",
    "Fraser",          "Ashworth", "Whitfield", "Kowalski", "Van der Berg", "O'Brien",
    "Featherstonhaugh"};

// Thomas is a surname as well; the text table gives both uses one id and so one name record.
constexpr std::array<std::string_view, 36> kSampleGivenNames = {
    "John",     "William", "James",         "Mary",    "Elizabeth", "Sarah",  "George",    "Thomas",
    "Margaret", "Anna",    "Charles",       "Henry",   "Joseph",    "Martha", "Catherine", "Robert",
    "Edward",   "Susan",   "Jane",          "Ann",     "Emma",      "Alice",  "Frank",     "Samuel",
    "Louise",   "Marie",   "Jean-Baptiste", "Pierre",  "Hannah",    "Ellen",  "Isaac",     "Ruth",
    "Clara",    "Walter",  "Amelie",        "Mary Ann"};

constexpr std::array<std::string_view, 6> kSampleTitles = {"Jr.",  "Sr.", "III",
                                                           "Rev.", "Dr.", "Capt."};

constexpr std::array<std::string_view, 6> kSampleOtherNames = {
    "Salt Lake", "Logan", "Manti", "St. George", "Mesa", "Idaho Falls"};

// A place as users write it: each level lists its written forms, split
// by '|'; an empty form leaves the level empty.
struct PlaceTemplate {
  // At least one form per level; a level that is just "" has a single empty form.
  std::array<std::string_view, 4> levels;
};

// City, county, state or province, country.
constexpr std::array<PlaceTemplate, 24> kCountyInLevelTwo = {{
    {{"Chicago|Evanston|Oak Park|Cicero", "Cook|Cook Co.|Cook County|Cook CO|COOK",
      "Illinois|Ill.|IL|Ill", "USA|usa|"}},
    {{"Springfield", "Sangamon|Sangamon Co.", "Illinois|IL", "USA|"}},
    {{"Oakland|Concord|Richmond", "Contra Costa|Contra Costa Co.", "California|Calif.|CA|Cal",
      "USA|"}},
    {{"Los Angeles|Pasadena|Long Beach", "Los Angeles|Los Angeles Co.|Los Angeles County",
      "California|Calif.|CA", "USA|usa|"}},
    {{"Redlands|San Bernardino", "San Bernardino", "California|Calif.", "|USA"}},
    {{"Tulsa|Broken Arrow", "Tulsa|Tulsa Co.", "Oklahoma|Okla.|OK|Okla", "USA|"}},
    {{"Fargo", "Cass", "North Dakota|N. Dak.|ND|N.D.", "USA|"}},
    {{"Washington", "", "DC|District of Columbia|D.C.", "USA|"}},
    {{"Philadelphia", "Philadelphia|Philadelphia Co.", "Pennsylvania|Penna|PA|Pa.", "USA|"}},
    {{"Pittsburgh", "Allegheny|Allegheny County", "Pennsylvania|Penna|Pa.", "|USA"}},
    {{"New York|Brooklyn|Manhattan", "New York|Kings|Kings Co.", "New York|NY|N.Y.", "USA|usa|"}},
    {{"Wheeling", "Ohio|Ohio Co.", "West Virginia|W. Va.|WV|W.Va.", "USA|"}},
    {{"Charleston", "Kanawha", "West Virginia|W. Va.", "USA|"}},
    {{"New Orleans", "Orleans Parish|Orleans|Orleans Par.|Orleans Par", "Louisiana|La|LA", "USA|"}},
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
    {{"Rosehill Cem.|Graceland Cem.|", "Chicago", "Cook|Cook Co.|Cook County", "Illinois|Ill.|IL"}},
    {{"Forest Lawn|", "Glendale|Los Angeles", "Los Angeles|Los Angeles Co.",
      "California|Calif.|CA"}},
    {{"St. Louis No. 1|Metairie Cem.", "New Orleans", "Orleans Parish|Orleans", "Louisiana|La|LA"}},
    {{"Hillside Cem.|", "Redlands", "San Bernardino|San Bernardino Co", "California|Calif."}},
    {{"Rose Hill|", "Tulsa", "Tulsa|Tulsa Co.", "Okla.|Oklahoma"}},
    {{"Arlington Cem.|", "Arlington", "Arlington", "Virginia|Va.|VA"}},
    {{"Green-Wood Cem.", "Brooklyn", "Kings", "New York|NY"}},
    {{"Mount Olivet|", "Washington", "", "DC|District of Columbia"}},
}};

// Texts that only deleted records use, and texts that no record uses.
constexpr std::array<std::string_view, 3> kDeletedOnlySurnames = {"Pettigrew", "Quackenbush",
                                                                  "Zabriskie"};
// Goes to SetPlace without being split, so each level must be one plain form with no '|'.
constexpr PlaceTemplate kDeletedOnlyPlace = {{"Tombstone", "Cochise", "Arizona Terr.", ""}};
constexpr std::array<std::string_view, 6> kOrphanTexts = {
    "Wainwright", "Peoria", "Muskingum", "Oxfordshire", "Prince Edward Island", "Mrs."};

// How often the parts of a sample individual are there.
constexpr std::array<int, 5> kSampleNamePercents = {98, 95, 50, 10, 6};
constexpr std::array<int, 4> kSamplePlacePercents = {85, 35, 55, 40};
// The last level is never dropped by the roll, but an empty form can still leave it out: "USA|"
// names the country every other time.
constexpr std::array<int, 4> kSampleLevelPercents = {92, 85, 95, 100};
constexpr int kSampleOtherPercent = 8;

// Returns at least one form, so its size can be used as a divisor: "USA|" gives "USA" and "", and
// "" gives one empty form. The views point into the text passed in and must not outlive it.
std::vector<std::string_view> SplitForms(std::string_view level) {
  std::vector<std::string_view> forms;
  for (size_t start = 0;;) {
    size_t bar = level.find('|', start);
    // At the last form bar is npos, and the huge length is cut off at the end of the text.
    forms.push_back(level.substr(start, bar - start));
    if (bar == std::string_view::npos) return forms;
    start = bar + 1;
  }
}

// Deals indices 0 to count - 1 in shuffled rounds, so that every item is
// drawn once a round: the sample then holds every name and written form.
class Deck {
 public:
  // Starting at the end makes the first Draw shuffle. count must be above 0, or Draw would read
  // past an empty vector.
  explicit Deck(size_t count) : order_(count), next_(count) {
    for (size_t i = 0; i < count; ++i) order_[i] = i;
  }
  size_t Draw(Random& random) {
    // With 49 surnames the first 49 draws are all different, and the 50th starts a newly shuffled
    // round.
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
      : places_(places.begin(), places.end()), deck_(N), turns_(N, std::array<size_t, 4>{}) {}

  std::array<std::string_view, 4> Draw(Random& random) {
    size_t place = deck_.Draw(random);
    std::array<std::string_view, 4> levels{};
    for (int level = 0; level < 4; ++level) {
      // A level left out does not use up its turn, so the form due comes up the next time this
      // place shows the level.
      if (!random.Percent(kSampleLevelPercents[level])) continue;
      std::vector<std::string_view> forms = SplitForms(places_[place].levels[level]);
      // Each level counts alone and wraps at its own length. If no level was left out before, the
      // fifth draw of the Chicago place has count 4 everywhere: "Chicago" (4 % 4), "COOK" (4 % 5),
      // "Illinois" (4 % 4) and "usa" (4 % 3).
      levels[level] = forms[turns_[place][level]++ % forms.size()];
    }
    return levels;
  }

 private:
  std::vector<PlaceTemplate> places_;
  Deck deck_;
  std::vector<std::array<size_t, 4>> turns_;
};

// Fills the slots of one record at a time. Parts left out are not written, so the ids passed in
// must hold kNoText beforehand. The generator and the draft are borrowed and must outlive the
// namer.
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
    // Counted from 1, hence the - 1 below: slot 6 is ids[5], and four levels fill ids[5] to
    // ids[8]. The last place ends at ids[20], just before the further names.
    constexpr std::array<int, 4> kPlaceSlots = {6, 10, 14, 18};
    // The name is drawn before SetIf rolls, so a name left out has still used its turn in this
    // round.
    SetIf(ids[0], kSampleNamePercents[0], kSampleSurnames[surnames_.Draw(random_)]);
    // Three draws for each individual use up the 36 given names in 12 individuals.
    for (int slot = 1; slot <= 3; ++slot) {
      SetIf(ids[slot], kSampleNamePercents[slot], kSampleGivenNames[givenNames_.Draw(random_)]);
    }
    SetIf(ids[4], kSampleNamePercents[4], kSampleTitles[titles_.Draw(random_)]);
    for (int place = 0; place < 4; ++place) {
      // Here the roll comes first, and a missing place takes nothing from the deck.
      if (!random_.Percent(kSamplePlacePercents[place])) continue;
      // The fourth place is the burial, whose county stands in the third level.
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
    // Picked without the decks, so deleted records take no turn from the live ones. This surname
    // and the place below occur in no live record, which leaves their texts in the name file but
    // out of the live count.
    ids[0] = Intern(kDeletedOnlySurnames[random_.Below(kDeletedOnlySurnames.size())]);
    ids[1] = Intern(kSampleGivenNames[random_.Below(kSampleGivenNames.size())]);
    SetPlace(kDeletedOnlyPlace.levels, &ids[5]);
  }

  void NameDeletedMarriage(MarriageTexts& ids) { SetPlace(kDeletedOnlyPlace.levels, &ids[0]); }

  TextId Intern(std::string_view text) {
    // Rolls 0 to 4 pad to 17, 5 to 7 to 16, and 8 and 9 with NUL: 50, 30 and 20 percent. The roll
    // is made even for a known text, which keeps the padding of its first use.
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
      // An empty level leaves its slot at kNoText instead of naming an empty text.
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
  // A number already picked is drawn again without counting, so count must not exceed high or the
  // loop never ends.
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
std::vector<uint8_t> SampleFlags(Random& random, int records, int kept, int deleted, int lowerD) {
  std::vector<bool> marked = PickRecords(random, deleted + lowerD, records - kept);
  std::vector<uint8_t> flags(records + 1, 0);
  int seen = 0;
  for (int record = 1; record <= records - kept; ++record) {
    // The marked records are dealt out in ascending order: with records 5, 9 and 20 marked and
    // `deleted` 2, 5 and 9 get 'D' and 20 gets 'd'.
    if (marked[record]) flags[record] = seen++ < deleted ? 'D' : 'd';
  }
  return flags;
}
}  // namespace

void DraftSample(Random& random, Draft* draft) {
  // Must come first: it adds the header at index 0, so that the record pushed for RIN n lands at
  // index n, and it makes the text arrays indexed below.
  StartDraft(kSampleIndividuals, kSampleMarriages, draft);
  SampleNamer namer(random, draft);
  // The last two individuals are live: one with names only in slots 22
  // to 24, one with no names at all.
  std::vector<uint8_t> flags = SampleFlags(random, kSampleIndividuals, 2, kSampleDeletedIndividuals,
                                           kSampleLowerDIndividuals);
  for (int rin = 1; rin <= kSampleIndividuals; ++rin) {
    draft->individuals.push_back(MakeIndividualData(random, kSampleIndividuals, kSampleMarriages));
    draft->individuals.back()[kIndividualFlagOffset] = flags[rin];
    IndividualTexts& ids = draft->individualTexts[rin];
    // RIN 300 matches none of the branches and so keeps its empty slots.
    if (flags[rin] == 'D') {
      namer.NameDeletedIndividual(ids);
    } else if (rin == kSampleIndividuals - 1) {
      namer.NameOnlyOthers(ids);
    } else if (rin < kSampleIndividuals - 1) {
      namer.NameIndividual(ids);
    }
  }
  // Nothing is kept back here, so the last marriages may be flagged too.
  flags = SampleFlags(random, kSampleMarriages, 0, kSampleDeletedMarriages, kSampleLowerDMarriages);
  for (int mrin = 1; mrin <= kSampleMarriages; ++mrin) {
    draft->marriages.push_back(MakeMarriageData(random, kSampleIndividuals, kSampleMarriages));
    draft->marriages.back()[kMarriageFlagOffset] = flags[mrin];
    if (flags[mrin] == 'D') {
      namer.NameDeletedMarriage(draft->marriageTexts[mrin]);
    } else {
      namer.NameMarriage(draft->marriageTexts[mrin]);
    }
  }
  for (std::string_view text : kOrphanTexts) {
    // Interned through the namer to get the same mix of paddings. A text that a record also used
    // would no longer be an orphan, as OrderNames skips it.
    draft->orphans.push_back(namer.Intern(text));
  }
}

}  // namespace vortanelle::paf_gen
