// The database the generator writes, while its texts are still apart from
// the records, and the bytes of the records other than the name slots.
//
// Of the records only the name slots and the deleted flag mean anything to
// a rebuild; every other byte is filled with data that merely looks the
// part (sex, dates, RIN and MRIN links).
#ifndef VORTANELLE_TOOLS_PAF_GEN_DRAFT_H_
#define VORTANELLE_TOOLS_PAF_GEN_DRAFT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paf/records.h"
#include "paf_gen/random.h"

namespace vortanelle::paf_gen {

using IndividualBytes = std::array<uint8_t, kIndividualRecordSize>;
using MarriageBytes = std::array<uint8_t, kMarriageRecordSize>;
using TextId = int32_t;
constexpr TextId kNoText = -1;
using IndividualTexts = std::array<TextId, kIndividualSlotCount>;
using MarriageTexts = std::array<TextId, kMarriageSlotCount>;

// How often a marriage has a place.
constexpr int kMarriagePlacePercent = 60;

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
std::string StoredText(std::string_view text, Padding padding);

// The text as a rebuild compares it: trailing blanks gone, upper-cased
// a to z, NUL-padded to 17 positions.
std::string ComparisonKey(std::string_view stored);

// Stores the low 16 bits of value at `at`, low byte first.
void PutWord(uint8_t* at, int value);

// A record's bytes but for its name slots and flag; links point at
// records from 1 to `individuals` or `marriages`.
IndividualBytes MakeIndividualData(Random& random, int individuals, int marriages);
MarriageBytes MakeMarriageData(Random& random, int individuals, int marriages);

// Gives *draft the two header records and room for the texts of
// `individuals` and `marriages` records, no slot named yet.
void StartDraft(int individuals, int marriages, Draft* draft);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_DRAFT_H_
