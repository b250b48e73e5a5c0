/*
 * Grows a binary tree inside a string of 21-byte records, linked by record number, and puts the
 * final header over record 0 once all texts are in.
 */
#include "support/walked_tree.h"

#include "paf/name_field.h"
#include "support/paf_fixture.h"

namespace vortanelle {
namespace {

constexpr size_t kNode = 21;

std::string Stored(std::string_view text) {
  std::string stored(TextBeforeNul(text).substr(0, 16));
  stored.resize(17, '\0');
  return stored;
}

}  // namespace

int32_t WalkedTree::Insert(std::string_view text) {
  std::string stored = Stored(text);
  std::string u = UpperCased(stored);
  int32_t current = 1;
  for (;;) {
    std::string n = UpperCased(bytes_.substr(current * kNode + 2, 17));
    if (u == n) return current;
    // The left link is at offset 0, the right one at 19, after two link bytes and 17 of text.
    size_t link_at = current * kNode + (u < n ? 0 : 19);
    int32_t child =
        static_cast<uint8_t>(bytes_[link_at]) + 256 * static_cast<uint8_t>(bytes_[link_at + 1]);
    if (child != 0) {
      current = child;
      continue;
    }
    // Taken before the append: 63 bytes hold records 0 to 2, so the new one is 3.
    int32_t added = static_cast<int32_t>(bytes_.size() / kNode);
    bytes_[link_at] = static_cast<char>(added & 0xFF);
    bytes_[link_at + 1] = static_cast<char>(added >> 8);
    bytes_ += Node(0, stored.substr(0, 16), 0);
    return added;
  }
}

std::string ExpectedNameFile(bool with_usa, const std::vector<std::string>& arrivals) {
  // "USA" sorts after "NAME", so record 2 hangs on the root's right link.
  std::string start = std::string(21, '\0') + Node(0, "NAME", with_usa ? 2 : 0);
  if (with_usa) start += Node(0, "USA", 0);
  WalkedTree tree(start);
  for (const std::string& text : arrivals) tree.Insert(text);
  std::string file = tree.bytes();
  // Record 0 is not counted.
  std::string header = " " + std::to_string(file.size() / kNode - 1);
  header.resize(21, ' ');
  header[11] = '0';
  return file.replace(0, kNode, header);
}

}  // namespace vortanelle
