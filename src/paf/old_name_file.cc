#include "paf/old_name_file.h"

#include <bit>
#include <cstring>

#include "paf/name_tree.h"
#include "paf/records.h"

namespace vortanelle {

void TrimTrailingBlanks(NameField& text) { TrimTrailingBlanks(text.data(), text.size()); }

void TrimTrailingBlanks(char* text, size_t size) {
  for (size_t i = size; i-- > 0;) {
    if (text[i] == ' ') text[i] = '\0';
    // A blank just turned into NUL is not above 0x20, so the scan goes on to the position before
    // it.
    if (static_cast<unsigned char>(text[i]) > 0x20) break;
  }
}

Status OldNameFile::ReadName(int32_t record, NameField* text) const {
  text->clear();
  // The text stays empty here, not 17 NULs as the array form gives.
  if (record <= 0) return Status::Ok();
  std::array<char, kNameFieldLength> chars;
  VORTANELLE_RETURN_IF_ERROR(ReadName(record, &chars));
  text->assign(chars.data(), chars.size());
  return Status::Ok();
}

Status OldNameFile::ReadName(int32_t record, std::array<char, kNameFieldLength>* text) const {
  text->fill('\0');
  if (record <= 0) return Status::Ok();
  if (!Holds(record)) return Status::Error(kShortRead, file_name_, {}, record);
  const size_t at = static_cast<size_t>(record) * kNameNodeSize + kNodeTextOffset;
  std::memcpy(text->data(), bytes_.data() + at, kNameFieldLength);
  TrimTrailingBlanks(text->data(), text->size());
  return Status::Ok();
}

// Each record goes into a table of twice as many entries as records, by
// the hash of its key; an entry holds the record number and the hash's
// top bits, so that only a likely twin has its key made again.
std::vector<uint8_t> FindNameTwins(const OldNameFile& names) {
  const size_t reach = names.reach();
  std::vector<uint8_t> twins(reach, 0);
  const size_t mask = std::bit_ceil(std::max<size_t>(2 * reach, 2)) - 1;
  // A 15-bit tag << 17, kTaken, and the record below; 0 is empty.
  constexpr uint32_t kTaken = 1u << 16;
  std::vector<uint32_t> table(mask + 1, 0);
  std::array<char, kNameFieldLength> text;
  auto key_of = [&](size_t record) {
    if (record == 0) return NameTree::KeyOf(kRootName);  // the root's own entry
    static_cast<void>(names.ReadName(static_cast<int32_t>(record), &text));
    return NameTree::KeyOf(std::string_view(text.data(), text.size()));
  };
  // The root's text goes in first, as if record 0 held it; a record met
  // under it is a twin of record 1.
  auto enter = [&](size_t record) {
    const NameTree::Key key = key_of(record);
    const size_t hash = NameTree::HashOf(key);
    const auto tag = static_cast<uint32_t>(hash >> 49);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t entry = table[at];
      if (entry == 0) {
        table[at] = tag << 17 | kTaken | static_cast<uint32_t>(record);
        return;
      }
      const size_t other = entry & 0xFFFF;
      if (entry >> 17 != tag || key_of(other) != key) continue;
      const size_t twin = other == 0 ? 1 : other;
      if (twin != record) twins[record] = twins[twin] = 1;
      return;
    }
  };
  if (reach > 1) enter(0);
  for (size_t record = 1; record < reach; ++record) enter(record);
  return twins;
}

}  // namespace vortanelle
