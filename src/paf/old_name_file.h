// The name file as it stood before the run, read by record number.
//
// The file is read into memory once, in large blocks, and never written;
// a name record that lies past its end reads as a short read, exactly as
// a seek and read of that record would fail.
#ifndef VORTANELLE_PAF_OLD_NAME_FILE_H_
#define VORTANELLE_PAF_OLD_NAME_FILE_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "paf/name_field.h"
#include "paf/name_tree.h"

namespace vortanelle {

class OldNameFile {
 public:
  // `bytes` is the file's content (at least the records slots can reach);
  // `file_name` names it in error reports; `record_count` is the whole
  // file's size in records.
  OldNameFile(std::string bytes, std::string file_name, int64_t record_count)
      : bytes_(std::move(bytes)), file_name_(std::move(file_name)), record_count_(record_count) {}

  // The 17-position text of the record, trailing blanks turned into NUL.
  // A record number of 0 or less gives the empty text without a read.
  Status ReadName(int32_t record, NameField* text) const;
  // The same into a fixed array of 17 positions, all NUL for record 0,
  // for the many reads that need no string.
  Status ReadName(int32_t record, std::array<char, kNameFieldLength>* text) const;

  // Whether ReadName of the record succeeds.
  bool Holds(int32_t record) const {
    return record <= 0 || (static_cast<size_t>(record) + 1) * kNameNodeSize <= bytes_.size();
  }

  int64_t record_count() const { return record_count_; }
  // One past the highest record ReadName reads, at most kMaxNameRecord + 1:
  // the size of a table by old record that a slot's pointer indexes once
  // it is held.
  size_t reach() const {
    return std::min(bytes_.size() / kNameNodeSize, static_cast<size_t>(kMaxNameRecord) + 1);
  }

 private:
  std::string bytes_;
  std::string file_name_;
  int64_t record_count_;
};

// By old record, 0 to reach() - 1: 1 where another record of the file
// reads as the same name to the new tree (the same NameTree::Key), so
// that the two can end in one node; 0 where none does, and for a record
// the file does not hold. Record 1, the old root, goes into the new root
// when no slot names it, so it also counts as a twin of every record that
// reads as kRootName. Only names with a twin can be merged.
std::vector<uint8_t> FindNameTwins(const OldNameFile& names);

// Turns the trailing blanks of a 17-position text into NUL: from the last
// position down, blanks become NUL and control characters are passed
// over; the first character above 0x20 ends it.
void TrimTrailingBlanks(NameField& text);
void TrimTrailingBlanks(char* text, size_t size);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_OLD_NAME_FILE_H_
