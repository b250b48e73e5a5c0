/*
 * Checks how a 16-bit value is split into two record bytes and joined again, which offsets each
 * name slot uses, and which flag marks a record as deleted. Records get known bytes first, so an
 * access at a wrong offset shows up as a wrong number. Slot numbers count from 1, so the offset
 * lists are indexed with slot - 1.
 */
#include "paf/records.h"

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

TEST(RecordsTest, WordFromBytesIsUnsigned) {
  // The first argument is the low byte: 0x2C + 256 * 0x01 = 44 + 256 = 300.
  EXPECT_EQ(WordFromBytes(0x2C, 0x01), 300);
  EXPECT_EQ(WordFromBytes(0xFF, 0xFF), 65535);
  EXPECT_EQ(WordFromBytes(0, 0), 0);
}

TEST(RecordsTest, PutSlotValueStoresLowByteFirst) {
  IndividualRecord record;
  // The fill differs from the bytes stored below, so bytes 16 and 19 would reveal a write outside
  // the two given offsets.
  record.bytes.fill(0xAA);
  PutSlotValue(record.bytes, 513, 17, 18);
  EXPECT_EQ(record.bytes[17], 0x01);
  EXPECT_EQ(record.bytes[18], 0x02);
  PutSlotValue(record.bytes, 0, 17, 18);
  EXPECT_EQ(record.bytes[17], 0);
  EXPECT_EQ(record.bytes[18], 0);
  PutSlotValue(record.bytes, 0x12345, 17, 18);  // only the low 16 bits
  EXPECT_EQ(record.bytes[17], 0x45);
  EXPECT_EQ(record.bytes[18], 0x23);
  EXPECT_EQ(record.bytes[16], 0xAA);
  EXPECT_EQ(record.bytes[19], 0xAA);
}

// Each slot reads the two bytes at its offsets and no others: give every
// byte pair a distinct value and check the table slot by slot.
TEST(RecordsTest, SlotTablesReadTheirOwnBytes) {
  const int individual_low[] = {0,  2,  4,  6,  8,  15, 17, 19, 21, 27, 29, 31,
                                33, 39, 41, 43, 45, 51, 53, 55, 57, 62, 67, 72};
  IndividualRecord person;
  // With each byte holding its own index, a value tells which offsets were read: slot 6 gives 15 +
  // 256 * 16 = 4111.
  for (size_t i = 0; i < person.bytes.size(); ++i) person.bytes[i] = i;
  for (int slot = 1; slot <= kIndividualSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    NameSlot s = GetIndividualSlot(slot, person);
    int low = individual_low[slot - 1];
    EXPECT_EQ(s.lowOffset, low);
    EXPECT_EQ(s.highOffset, low + 1);
    EXPECT_EQ(s.value, low + 256 * (low + 1));
  }
  const int marriage_low[] = {10, 12, 14, 16, 21};
  MarriageRecord marriage;
  for (size_t i = 0; i < marriage.bytes.size(); ++i) marriage.bytes[i] = i;
  for (int slot = 1; slot <= kMarriageSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    NameSlot s = GetMarriageSlot(slot, marriage);
    EXPECT_EQ(s.lowOffset, marriage_low[slot - 1]);
    EXPECT_EQ(s.value, marriage_low[slot - 1] + 256 * (marriage_low[slot - 1] + 1));
  }
  // Slot numbers just outside the tables, one past the 24 individual offsets and one before the
  // first marriage slot, give value 0.
  EXPECT_EQ(GetIndividualSlot(25, person).value, 0);
  EXPECT_EQ(GetMarriageSlot(0, marriage).value, 0);
}

TEST(RecordsTest, OnlyCapitalDMarksADeletedRecord) {
  IndividualRecord person;
  MarriageRecord marriage;
  const std::pair<uint8_t, bool> cases[] = {{'D', true}, {'d', false}, {0, false}, {' ', false}};
  for (auto [flag, deleted] : cases) {
    // The flag stands at byte 10 of an individual but at byte 27 of a marriage.
    person.bytes[10] = flag;
    marriage.bytes[27] = flag;
    EXPECT_EQ(IsDeleted(person), deleted) << int(flag);
    EXPECT_EQ(IsDeleted(marriage), deleted) << int(flag);
  }
}

}  // namespace
}  // namespace vortanelle
