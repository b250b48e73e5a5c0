// The new name file, built in memory and written out whole.
//
// The file is a binary search tree of 21-byte nodes (left link, 17-byte
// text, right link) that PAF walks by its links, so its shape must be
// exactly the one that inserting the names one by one from the root gives:
// unbalanced, in the order the names arrive. An ordered index of the nodes
// finds each name, and a new name's parent, in O(log n) instead of a walk:
// the parent is the new text's in-order predecessor or successor,
// whichever was added later.
#ifndef VORTANELLE_PAF_NAME_TREE_H_
#define VORTANELLE_PAF_NAME_TREE_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "console/status.h"
#include "paf/name_field.h"

namespace vortanelle {

constexpr size_t kNameNodeSize = 21;
constexpr int32_t kMaxNameRecord = 65535;
constexpr int32_t kUsaRecord = 2;

// The form a node holds a text in: the characters before its first NUL,
// at most 16, padded with NUL to 17 positions.
NameField StoredNameForm(std::string_view text);

// The 21 bytes of header record 0 for a file of `record_count` records.
std::string TreeHeaderBytes(int32_t record_count);

class NameTree {
 public:
  // Sets up the provisional header, the root "NAME" and, with `with_usa`,
  // the node "USA" as the root's right child.
  explicit NameTree(bool with_usa);

  // Finds the text in the tree, ignoring the case of a to z, or adds it
  // with the next free record number, and gives the node's record number.
  // Fails with kNameFileFull, changing nothing, when a new node would
  // need a record number above 65535.
  Status InsertName(std::string_view text, int32_t* record);

  // Replaces record 0 by the header for a file of `record_count` records.
  void WriteTreeHeader(int32_t record_count);

  int32_t next_free() const { return record_count(); }
  int32_t record_count() const {
    return static_cast<int32_t>(bytes_.size() / kNameNodeSize);
  }
  // The whole file, record 0 first.
  const std::string& bytes() const { return bytes_; }

 private:
  using Key = std::array<uint8_t, kNameFieldLength>;
  static Key KeyOf(std::string_view stored);
  void AppendNode(std::string_view stored);
  void SetLink(int32_t record, bool right, int32_t child);
  int32_t Link(int32_t record, bool right) const;

  std::string bytes_;
  std::map<Key, int32_t> index_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_NAME_TREE_H_
