#include "paf/database_check.h"

#include <vector>

#include "paf/name_field.h"
#include "paf/name_tree.h"
#include "paf/records.h"

namespace vortanelle {
namespace {

int32_t LinkAt(std::string_view bytes, int32_t record, size_t offset) {
  size_t at = record * kNameNodeSize + offset;
  return static_cast<uint8_t>(bytes[at]) + 256 * static_cast<uint8_t>(bytes[at + 1]);
}

// Whether node a's text sorts below node b's, upper-cased, byte by byte.
bool SortsBelow(std::string_view bytes, int32_t a, int32_t b) {
  const char* x = bytes.data() + a * kNameNodeSize + 2;
  const char* y = bytes.data() + b * kNameNodeSize + 2;
  for (size_t i = 0; i < kNameFieldLength; ++i) {
    auto cx = static_cast<uint8_t>(UpperCaseChar(x[i]));
    auto cy = static_cast<uint8_t>(UpperCaseChar(y[i]));
    if (cx != cy) return cx < cy;
  }
  return false;
}

Status Fault(const std::string& file, std::string what, int64_t record = -1) {
  return Status::Error(kSelfCheck, file, std::move(what), record);
}

// The in-order walk without recursion: a tree built from sorted names is
// a chain as long as the file.
Status WalkInOrder(std::string_view bytes, int32_t count, const std::string& file) {
  std::vector<bool> seen(count, false);
  std::vector<int32_t> path;
  int32_t previous = 0;
  int32_t reached = 0;
  int32_t node = 1;
  while (node != 0 || !path.empty()) {
    for (; node != 0; node = LinkAt(bytes, node, 0)) {
      if (node >= count) return Fault(file, "a link points past the end");
      if (seen[node]) return Fault(file, "a node is reached twice", node);
      seen[node] = true;
      path.push_back(node);
    }
    node = path.back();
    path.pop_back();
    if (reached > 0 && !SortsBelow(bytes, previous, node)) {
      return Fault(file, "names out of order", node);
    }
    previous = node;
    ++reached;
    node = LinkAt(bytes, node, 19);
  }
  if (reached != count - 1) return Fault(file, "a node is not reached from the root");
  return Status::Ok();
}

}  // namespace

Status CheckNameFile(std::string_view bytes, const std::string& file_name) {
  if (bytes.size() % kNameNodeSize != 0 || bytes.size() < 2 * kNameNodeSize) {
    return Fault(file_name, "not a whole number of name records");
  }
  const int32_t count = static_cast<int32_t>(bytes.size() / kNameNodeSize);
  if (count - 1 > kMaxNameRecord) return Fault(file_name, "too many records");
  if (bytes.substr(0, kNameNodeSize) != TreeHeaderBytes(count)) {
    return Fault(file_name, "the header does not count the records", 0);
  }
  for (int32_t record = 1; record < count; ++record) {
    if (bytes[record * kNameNodeSize + 18] != '\0') {
      return Fault(file_name, "a name is longer than 16 characters", record);
    }
  }
  return WalkInOrder(bytes, count, file_name);
}

Status CheckRecordSlots(std::string_view records, size_t record_size, uint64_t first,
                        int32_t name_count, const std::string& file_name) {
  const bool individual = record_size == kIndividualRecordSize;
  const size_t flag = individual ? kIndividualFlagOffset : kMarriageFlagOffset;
  const auto* offsets = individual ? kIndividualSlotOffsets.data() : kMarriageSlotOffsets.data();
  const int slots = individual ? kIndividualSlotCount : kMarriageSlotCount;
  const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
  for (size_t at = 0; at + record_size <= records.size(); at += record_size) {
    int64_t number = static_cast<int64_t>(first + at / record_size);
    if (number == 0 || bytes[at + flag] == 'D') continue;
    for (int k = 0; k < slots; ++k) {
      const uint8_t* slot = bytes + at + offsets[k];
      if (WordFromBytes(slot[0], slot[1]) >= name_count) {
        return Fault(file_name, "a name slot points past the names", number);
      }
    }
  }
  return Status::Ok();
}

}  // namespace vortanelle
