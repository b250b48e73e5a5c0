// The records of INDIV2.DAT and MARR2.DAT and their numbered name slots.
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

// Slot 1 to 24; other numbers give a slot of value 0 at offset 0 that
// nothing may be stored into.
NameSlot GetIndividualSlot(int slot, const IndividualRecord& record);
// Slot 1 to 5, likewise.
NameSlot GetMarriageSlot(int slot, const MarriageRecord& record);

// Stores the low 16 bits of value at the two offsets, low byte first.
template <size_t N>
void PutSlotValue(std::array<uint8_t, N>& record, int32_t value,
                  int lowOffset, int highOffset) {
  record[lowOffset] = static_cast<uint8_t>(value & 0xFF);
  record[highOffset] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A record whose flag byte is 'D' exactly is deleted; 'd' is live.
bool IsDeleted(const IndividualRecord& record);
bool IsDeleted(const MarriageRecord& record);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_RECORDS_H_
