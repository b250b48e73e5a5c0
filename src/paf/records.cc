#include "paf/records.h"

namespace vortanelle {
namespace {

constexpr int kIndividualFlagOffset = 10;
constexpr int kMarriageFlagOffset = 27;

// Offset of the low byte of each slot; the high byte follows it.
constexpr std::array<int, kIndividualSlotCount> kIndividualSlotOffsets = {
    0,  2,  4,  6,  8,                // 1-5: names
    15, 17, 19, 21,                   // 6-9: birth place
    27, 29, 31, 33,                   // 10-13: christening place
    39, 41, 43, 45,                   // 14-17: death place
    51, 53, 55, 57,                   // 18-21: burial place
    62, 67, 72};                      // 22-24
constexpr std::array<int, kMarriageSlotCount> kMarriageSlotOffsets = {
    10, 12, 14, 16,                   // 1-4: marriage place
    21};                              // 5

template <size_t N, size_t M>
NameSlot GetSlot(int slot, const std::array<uint8_t, N>& bytes,
                 const std::array<int, M>& offsets) {
  if (slot < 1 || slot > static_cast<int>(M)) return NameSlot{};
  int low = offsets[slot - 1];
  return NameSlot{WordFromBytes(bytes[low], bytes[low + 1]), low, low + 1};
}

}  // namespace

NameSlot GetIndividualSlot(int slot, const IndividualRecord& record) {
  return GetSlot(slot, record.bytes, kIndividualSlotOffsets);
}

NameSlot GetMarriageSlot(int slot, const MarriageRecord& record) {
  return GetSlot(slot, record.bytes, kMarriageSlotOffsets);
}

bool IsDeleted(const IndividualRecord& record) {
  return record.bytes[kIndividualFlagOffset] == 'D';
}

bool IsDeleted(const MarriageRecord& record) {
  return record.bytes[kMarriageFlagOffset] == 'D';
}

}  // namespace vortanelle
