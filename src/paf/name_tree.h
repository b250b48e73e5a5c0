// The new name file, built in memory and written out whole.
//
// The file is a binary search tree of 21-byte nodes (left link, 17-byte
// text, right link) that PAF walks by its links, so its shape must be
// exactly the one that inserting the names one by one from the root
// gives: unbalanced, in the order the names arrive. Walking that tree for
// every name costs a path's length per lookup, and a sorted arrival makes
// the path as long as the file. Instead a hash table finds each name, and
// the links are worked out when the file is wanted: a name's parent is
// its in-order predecessor or successor among the names added before it,
// whichever was added later, and taking the names away again from the
// last one, out of a list in sorted order, shows exactly those neighbours.
#ifndef VORTANELLE_PAF_NAME_TREE_H_
#define VORTANELLE_PAF_NAME_TREE_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "paf/name_field.h"

namespace vortanelle {

constexpr size_t kNameNodeSize = 21;
constexpr int32_t kMaxNameRecord = 65535;
// The text of the root, record 1 of every name file the tree writes.
inline constexpr std::string_view kRootName = "NAME";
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
  // with the next free record number (record_count()), and gives the
  // node's record number.
  // Fails with kNameFileFull, changing nothing, when a new node would
  // need a record number above 65535.
  Status InsertName(std::string_view text, int32_t* record);

  // A text made ready to go in, on any thread, so that InsertPrepared
  // has only the table to look at; many texts are inserted in a row, and
  // the table entry of each can be fetched while those before it go in.
  struct Prepared;
  static void Prepare(std::string_view text, Prepared* prepared);
  void Prefetch(const Prepared& prepared) const;
  // As InsertName of the text that was prepared.
  Status InsertPrepared(const Prepared& prepared, int32_t* record);

  // Replaces record 0 by the header for the file as it stands, of
  // record_count() records.
  void WriteTreeHeader();

  // The text node `record` holds, before its first NUL: the letter case
  // of the first text that found the node.
  std::string_view StoredText(int32_t record) const;

  // A name's key as the links order the nodes: two big-endian words and
  // the last byte compare as the seventeen bytes do, and faster.
  struct SortKey {
    uint64_t high = 0, low = 0;
    uint8_t last = 0;
    int32_t record = 0;
    bool operator<(const SortKey& o) const {
      return high != o.high ? high < o.high : low != o.low ? low < o.low : last < o.last;
    }
  };
  // A name as the tree compares it: the stored form, upper-cased. Two
  // texts with the same key go into one node.
  using Key = std::array<uint8_t, kNameFieldLength>;
  static Key KeyOf(std::string_view text);
  static size_t HashOf(const Key& key);
  struct Prepared {
    std::array<char, kNameFieldLength> text{};  // as given, NUL-padded
    Key key{};
    size_t hash = 0;
  };
  // The keys of records 1 on, as added so far. Adding names never moves
  // or changes them (room for every record a file can hold is made at the
  // start), so they may be sorted on another thread while more names go
  // in; handed back by UseSorted, the sort leaves the links only the
  // names added since to sort.
  std::span<const Key> KeysSoFar() const { return {keys_.data() + 1, keys_.size() - 1}; }
  // Those of records first on, sorted; and two sorted runs as one.
  static std::vector<SortKey> SortedKeys(std::span<const Key> keys, int32_t first = 1);
  static std::vector<SortKey> MergedKeys(const std::vector<SortKey>& a,
                                         const std::vector<SortKey>& b);
  void UseSorted(std::vector<SortKey> sorted);

  int32_t record_count() const { return static_cast<int32_t>(keys_.size()); }
  // The whole file, record 0 first, links included.
  const std::string& bytes() const;

 private:
  // A hash table entry: a record number (0 = empty) and bits of its key's
  // hash, which rule out most other keys without reading them. Four bytes,
  // so that the whole table takes half the cache it would otherwise.
  struct Bucket {
    uint16_t record = 0;
    uint16_t tag = 0;
  };
  // The entry that holds the key's record, or the empty entry where it
  // belongs.
  Bucket& EntryFor(const Key& key, size_t hash);
  void AddNode(std::string_view text, const Key& key);
  void LinkNodes() const;

  mutable std::string bytes_;
  mutable bool linked_ = true;
  std::vector<Key> keys_;  // by record number; record 0 unused
  std::vector<Bucket> buckets_;
  // Records 1 to sorted_.size() in key order, from UseSorted.
  mutable std::vector<SortKey> sorted_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_NAME_TREE_H_
