/*
 * Builds random person and marriage records as raw fixed-size bytes, and shapes name text for
 * storage and comparison. StartDraft resets a draft to its two header records and blank text
 * slots; the two Make functions each return one record's bytes and leave storing them to the
 * caller. Every field draws from the same Random, so adding, dropping or reordering a draw changes
 * all the values after it.
 */
#include "paf_gen/draft.h"

#include <algorithm>

#include "paf/name_field.h"

namespace vortanelle::paf_gen {
namespace {

// A date as PAF might keep it in four bytes: year, month, day; or zeros.
void PutDate(Random& random, uint8_t* at, int percentKnown) {
  // Returning early leaves the bytes untouched, so an unknown date is zeros only because the
  // callers zero the record first.
  if (!random.Percent(percentKnown)) return;
  PutWord(at, random.Between(1700, 1990));
  // Month and day can each be 0 on their own, giving partly known dates.
  at[2] = static_cast<uint8_t>(random.Between(0, 12));
  at[3] = static_cast<uint8_t>(random.Between(0, 28));
}

// A link to a record from 1 to `count`, or 0.
int RandomLink(Random& random, int count, int percentSet) {
  // A count below 1 returns before any draw is made.
  if (count < 1 || !random.Percent(percentSet)) return 0;
  return random.Between(1, count);
}

// Record 0 of INDIV2.DAT and MARR2.DAT: the number of records after it as
// text, then blanks.
template <size_t N>
std::array<uint8_t, N> MakeCountHeader(int count) {
  std::array<uint8_t, N> bytes;
  bytes.fill(' ');
  std::string digits = std::to_string(count);
  // Digits start at byte 1, so 120 becomes a blank, "120", then blanks to the end.
  std::copy(digits.begin(), digits.end(), bytes.begin() + 1);
  return bytes;
}

}  // namespace

IndividualBytes MakeIndividualData(Random& random, int individuals, int marriages) {
  IndividualBytes bytes{};
  constexpr std::array<char, 3> kSexes = {'M', 'F', ' '};
  // The blank can come up only in the 3 percent of cases that choose among all three entries.
  bytes[11] = static_cast<uint8_t>(kSexes[random.Below(random.Percent(97) ? 2 : 3)]);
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
  if (random.Percent(10)) bytes[18] = static_cast<uint8_t>(random.Between(1, 99));
  PutWord(&bytes[23], RandomLink(random, individuals, 70));  // first child
  PutWord(&bytes[25], RandomLink(random, marriages, 5));     // next of wife
  return bytes;
}

void StartDraft(int individuals, int marriages, Draft* draft) {
  draft->individuals.assign(1, MakeCountHeader<kIndividualRecordSize>(individuals));
  draft->marriages.assign(1, MakeCountHeader<kMarriageRecordSize>(marriages));
  IndividualTexts noIndividualTexts;
  noIndividualTexts.fill(kNoText);
  MarriageTexts noMarriageTexts;
  noMarriageTexts.fill(kNoText);
  // One extra entry keeps the index equal to the record number, with entry 0 matching the header.
  draft->individualTexts.assign(individuals + 1, noIndividualTexts);
  draft->marriageTexts.assign(marriages + 1, noMarriageTexts);
}

std::string StoredText(std::string_view text, Padding padding) {
  std::string stored(text.substr(0, kStoredNameLength));
  char pad = padding == Padding::kNul ? '\0' : ' ';
  stored.resize(kStoredNameLength, pad);
  // Tests the uncut length, so text that fills or exceeds the field still ends in NUL.
  bool blank17 = padding == Padding::kBlanksTo17 && text.size() < kStoredNameLength;
  stored.push_back(blank17 ? ' ' : '\0');
  return stored;
}

std::string ComparisonKey(std::string_view stored) {
  std::string key = UpperCased(stored);
  // The explicit length 2 keeps the NUL in the set. If nothing else remains, npos + 1 wraps to 0
  // and the whole key is erased.
  key.erase(key.find_last_not_of(std::string_view(" \0", 2)) + 1);
  key.resize(kNameFieldLength, '\0');
  return key;
}

void PutWord(uint8_t* at, int value) {
  // Low byte first: 1990 is 0x07C6, stored as C6 07. Bits above the low 16 are dropped.
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace vortanelle::paf_gen
