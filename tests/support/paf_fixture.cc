/*
 * Assembles record and name file images as strings. Build fills individual and marriage records
 * through the slot tables of the paf headers, while Link and padding make up name nodes. Records
 * joins the pieces into a whole file, where a piece's position is its record number.
 */
#include "support/paf_fixture.h"

#include "paf/name_field.h"
#include "paf/name_tree.h"
#include "paf/records.h"

namespace vortanelle {
namespace {

template <class Record>
std::string Build(const Slots& slots, char flag, size_t flag_offset,
                  NameSlot (*get)(int, const Record&)) {
  // The order matters: pattern, then flag, then zeros in each slot, then the given values, so that
  // slots not named lose the pattern.
  Record record;
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    record.bytes[i] = static_cast<uint8_t>(0x80 + i);
  }
  record.bytes[flag_offset] = static_cast<uint8_t>(flag);
  // A slot whose highOffset is 0 marks the end of the table.
  for (int k = 1; get(k, record).highOffset != 0; ++k) {
    NameSlot s = get(k, record);
    PutSlotValue(record.bytes, 0, s.lowOffset, s.highOffset);
  }
  for (auto [k, value] : slots) {
    NameSlot s = get(k, record);
    PutSlotValue(record.bytes, value, s.lowOffset, s.highOffset);
  }
  return std::string(record.bytes.begin(), record.bytes.end());
}

// Two bytes, low byte first: 258 gives 02 01.
std::string Link(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

}  // namespace

std::string Individual(const Slots& slots, char flag) {
  return Build<IndividualRecord>(slots, flag, kIndividualFlagOffset, &GetIndividualSlot);
}

std::string Marriage(const Slots& slots, char flag) {
  return Build<MarriageRecord>(slots, flag, kMarriageFlagOffset, &GetMarriageSlot);
}

std::string IndividualHeader() { return std::string(kIndividualRecordSize, 'H'); }
std::string MarriageHeader() { return std::string(kMarriageRecordSize, 'M'); }

std::string OldNameFile(const std::vector<std::string>& texts) {
  // The count includes the root, so 16 texts give " 17". Padding to one node's size makes the root
  // record 1.
  std::string file = " " + std::to_string(texts.size() + 1);
  file.resize(kNameNodeSize, ' ');
  file[11] = '0';
  std::vector<std::string> all = {"NAME"};
  all.insert(all.end(), texts.begin(), texts.end());
  for (const std::string& text : all) {
    std::string padded = text;
    padded.resize(kNameFieldLength, ' ');
    file += Link(0) + padded + Link(0);
  }
  return file;
}

// Node(2, "Cook", 3) gives 02 00, "Cook" with 13 NULs, then 03 00. A longer text would be cut to
// the field.
std::string Node(int left, std::string_view text, int right) {
  std::string padded(text);
  padded.resize(kNameFieldLength, '\0');
  return Link(left) + padded + Link(right);
}

std::string Records(const std::vector<std::string>& records) {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

}  // namespace vortanelle
