#include "paf/records.h"

namespace vortanelle {

bool IsDeleted(const IndividualRecord& record) {
  return record.bytes[kIndividualFlagOffset] == 'D';
}

bool IsDeleted(const MarriageRecord& record) {
  return record.bytes[kMarriageFlagOffset] == 'D';
}

}  // namespace vortanelle
