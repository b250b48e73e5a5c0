#include "paf/name_tree.h"

#include <cassert>
#include <iterator>

namespace vortanelle {
namespace {

constexpr size_t kLeftOffset = 0;
constexpr size_t kTextOffset = 2;
constexpr size_t kRightOffset = 19;

}  // namespace

NameField StoredNameForm(std::string_view text) {
  std::string_view before_nul = TextBeforeNul(text);
  return MakeNameField(before_nul.substr(0, kStoredNameLength));
}

std::string TreeHeaderBytes(int32_t record_count) {
  std::string header(kNameNodeSize, ' ');
  std::string digits = std::to_string(record_count - 1);
  header.replace(1, digits.size(), digits);
  header[11] = '0';
  return header.substr(0, kNameNodeSize);
}

NameTree::NameTree(bool with_usa) {
  // The provisional header holds the byte 2, not the digit, at offset 1.
  std::string header(kNameNodeSize, ' ');
  header[1] = 0x02;
  header[11] = '0';
  bytes_ = header;
  AppendNode(StoredNameForm("NAME"));
  index_[KeyOf(StoredNameForm("NAME"))] = 1;
  if (with_usa) {
    AppendNode(StoredNameForm("USA"));
    index_[KeyOf(StoredNameForm("USA"))] = kUsaRecord;
    SetLink(1, /*right=*/true, kUsaRecord);
  }
}

NameTree::Key NameTree::KeyOf(std::string_view stored) {
  Key key{};
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(UpperCaseChar(stored[i]));
  }
  return key;
}

void NameTree::AppendNode(std::string_view stored) {
  std::string node(kNameNodeSize, '\0');
  node.replace(kTextOffset, kStoredNameLength, stored.substr(0, kStoredNameLength));
  bytes_ += node;
}

int32_t NameTree::Link(int32_t record, bool right) const {
  size_t at = record * kNameNodeSize + (right ? kRightOffset : kLeftOffset);
  return static_cast<uint8_t>(bytes_[at]) +
         256 * static_cast<uint8_t>(bytes_[at + 1]);
}

void NameTree::SetLink(int32_t record, bool right, int32_t child) {
  size_t at = record * kNameNodeSize + (right ? kRightOffset : kLeftOffset);
  bytes_[at] = static_cast<char>(child & 0xFF);
  bytes_[at + 1] = static_cast<char>((child >> 8) & 0xFF);
}

Status NameTree::InsertName(std::string_view text, int32_t* record) {
  NameField stored = StoredNameForm(text);
  Key key = KeyOf(stored);
  auto next = index_.lower_bound(key);
  if (next != index_.end() && next->first == key) {
    *record = next->second;
    return Status::Ok();
  }
  int32_t added = next_free();
  if (added > kMaxNameRecord) {
    return Status::Error(kNameFileFull, "NAME2.TMP",
                         "the new name file cannot hold more than 65535 names");
  }
  // The root is always in the index, so the text has a neighbour on at
  // least one side. The later-added neighbour lies deeper and has the free
  // link on the text's side.
  int32_t successor = next != index_.end() ? next->second : 0;
  int32_t predecessor = next != index_.begin() ? std::prev(next)->second : 0;
  bool below_parent = successor > predecessor;
  int32_t parent = below_parent ? successor : predecessor;
  assert(Link(parent, /*right=*/!below_parent) == 0);
  SetLink(parent, /*right=*/!below_parent, added);
  AppendNode(stored);
  index_.emplace_hint(next, key, added);
  *record = added;
  return Status::Ok();
}

void NameTree::WriteTreeHeader(int32_t record_count) {
  bytes_.replace(0, kNameNodeSize, TreeHeaderBytes(record_count));
}

}  // namespace vortanelle
