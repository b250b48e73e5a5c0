/*
 * Serves name texts from the file held in memory; the string read goes through the array read,
 * which checks the bounds, copies and trims.
 */
#include "paf/old_name_file.h"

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

}  // namespace vortanelle
