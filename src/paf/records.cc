#include "paf/records.h"

namespace vortanelle {
namespace {

constexpr int kIndividualFlagOffset = 10;
constexpr int kMarriageFlagOffset = 27;

}  // namespace

bool IsDeleted(const IndividualRecord& record) {
  return record.bytes[kIndividualFlagOffset] == 'D';
}

bool IsDeleted(const MarriageRecord& record) {
  return record.bytes[kMarriageFlagOffset] == 'D';
}

}  // namespace vortanelle
