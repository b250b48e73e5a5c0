#include "paf/old_name_file.h"

#include "paf/name_tree.h"

namespace vortanelle {

void TrimTrailingBlanks(NameField& text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == ' ') text[i] = '\0';
    if (static_cast<unsigned char>(text[i]) > 0x20) break;
  }
}

Status OldNameFile::ReadName(int32_t record, NameField* text) const {
  text->clear();
  if (record <= 0) return Status::Ok();
  if (!Holds(record)) return Status::Error(kShortRead, file_name_, {}, record);
  text->assign(bytes_, static_cast<size_t>(record) * kNameNodeSize + 2, kNameFieldLength);
  TrimTrailingBlanks(*text);
  return Status::Ok();
}

}  // namespace vortanelle
