// The records of INDIV2.DAT and MARR2.DAT and their numbered name slots,
// and where the parts of a node of the name file lie.
//
// Of a record only the name slots and the deleted flag mean anything here;
// every other byte is written back exactly as it was read.
#ifndef VORTANELLE_PAF_RECORDS_H_
#define VORTANELLE_PAF_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace vortanelle {

constexpr size_t kIndividualRecordSize = 92;
constexpr size_t kMarriageRecordSize = 28;
// Where the deleted flag is.
constexpr size_t kIndividualFlagOffset = 10;
constexpr size_t kMarriageFlagOffset = 27;
constexpr int kIndividualSlotCount = 24;
constexpr int kMarriageSlotCount = 5;

struct IndividualRecord {
  std::array<uint8_t, kIndividualRecordSize> bytes{};
};

struct MarriageRecord {
  std::array<uint8_t, kMarriageRecordSize> bytes{};
};

// A slot's value together with the offsets of its low and high byte.
struct NameSlot {
  int32_t value = 0;
  int lowOffset = 0;
  int highOffset = 0;
};

// low + 256 * high, never negative: 0xFF 0xFF gives 65535.
constexpr int32_t WordFromBytes(uint8_t low, uint8_t high) {
  return static_cast<int32_t>(low) + 256 * static_cast<int32_t>(high);
}

// A node of NAME2.DAT (21 bytes, see name_tree.h): the left link, the 17
// positions of the text, the right link. A link is a word as a slot is.
constexpr size_t kNodeLeftLinkOffset = 0;
constexpr size_t kNodeTextOffset = 2;
constexpr size_t kNodeRightLinkOffset = 19;

// Offset of the low byte of each slot; the high byte follows it.
inline constexpr std::array<int, kIndividualSlotCount> kIndividualSlotOffsets = {
    0,  2,  4,  6,  8,  // 1-5: names
    15, 17, 19, 21,     // 6-9: birth place
    27, 29, 31, 33,     // 10-13: christening place
    39, 41, 43, 45,     // 14-17: death place
    51, 53, 55, 57,     // 18-21: burial place
    62, 67, 72};        // 22-24
inline constexpr std::array<int, kMarriageSlotCount> kMarriageSlotOffsets = {
    10, 12, 14, 16,  // 1-4: marriage place
    21};             // 5

// Whether a slot holds a level of a place (birth, christening, death,
// burial; marriage) rather than a name.
constexpr bool IsIndividualPlaceSlot(int slot) { return slot >= 6 && slot <= 21; }
constexpr bool IsMarriagePlaceSlot(int slot) { return slot >= 1 && slot <= 4; }

// Slot 1 to 24; other numbers give a slot of value 0 at offset 0 that
// nothing may be stored into.
inline NameSlot GetIndividualSlot(int slot, const IndividualRecord& record) {
  if (slot < 1 || slot > kIndividualSlotCount) return NameSlot{};
  int low = kIndividualSlotOffsets[slot - 1];
  return NameSlot{WordFromBytes(record.bytes[low], record.bytes[low + 1]), low, low + 1};
}
// Slot 1 to 5, likewise.
inline NameSlot GetMarriageSlot(int slot, const MarriageRecord& record) {
  if (slot < 1 || slot > kMarriageSlotCount) return NameSlot{};
  int low = kMarriageSlotOffsets[slot - 1];
  return NameSlot{WordFromBytes(record.bytes[low], record.bytes[low + 1]), low, low + 1};
}

// The same, chosen by the record's kind.
inline NameSlot GetNameSlot(int slot, const IndividualRecord& record) {
  return GetIndividualSlot(slot, record);
}
inline NameSlot GetNameSlot(int slot, const MarriageRecord& record) {
  return GetMarriageSlot(slot, record);
}

// Stores the low 16 bits of value at the two offsets, low byte first.
inline void PutSlotValue(uint8_t* record, int32_t value, int lowOffset, int highOffset) {
  record[lowOffset] = static_cast<uint8_t>(value & 0xFF);
  record[highOffset] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
template <size_t N>
void PutSlotValue(std::array<uint8_t, N>& record, int32_t value, int lowOffset, int highOffset) {
  PutSlotValue(record.data(), value, lowOffset, highOffset);
}

// A record whose flag byte is 'D' exactly is deleted; 'd' is live.
constexpr bool IsDeletedFlag(uint8_t flag) { return flag == 'D'; }
bool IsDeleted(const IndividualRecord& record);
bool IsDeleted(const MarriageRecord& record);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_RECORDS_H_
