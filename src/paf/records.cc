/*
 * Picks the flag's offset by the record's type, so callers need not know it.
 */
#include "paf/records.h"

namespace vortanelle {

bool IsDeleted(const IndividualRecord& record) {
  return IsDeletedFlag(record.bytes[kIndividualFlagOffset]);
}

bool IsDeleted(const MarriageRecord& record) {
  return IsDeletedFlag(record.bytes[kMarriageFlagOffset]);
}

}  // namespace vortanelle
