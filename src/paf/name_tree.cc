#include "paf/name_tree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "base/lead_sort.h"
#include "paf/records.h"

namespace vortanelle {
namespace {
// Twice the most records a file can have keeps the table at most half full.
constexpr size_t kBuckets = 2 * (kMaxNameRecord + 1);

void PutLink(std::string& bytes, int32_t record, size_t offset, int32_t child) {
  size_t at = record * kNameNodeSize + offset;
  bytes[at] = static_cast<char>(child & 0xFF);
  bytes[at + 1] = static_cast<char>((child >> 8) & 0xFF);
}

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

NameTree::NameTree(bool with_usa) : buckets_(kBuckets) {
  bytes_.reserve((kMaxNameRecord + 1) * kNameNodeSize);
  keys_.reserve(kMaxNameRecord + 1);
  // The provisional header holds the byte 2, not the digit, at offset 1.
  std::string header(kNameNodeSize, ' ');
  header[1] = 0x02;
  header[11] = '0';
  bytes_ = header;
  keys_.push_back(Key{});
  int32_t record = 0;
  static_cast<void>(InsertName(kRootName, &record));
  if (with_usa) static_cast<void>(InsertName("USA", &record));
}

// The stored form, upper-cased: the characters before the first NUL, at
// most 16 of them, then NUL.
NameTree::Key NameTree::KeyOf(std::string_view text) {
  Key key{};
  for (size_t i = 0; i < text.size() && i < kStoredNameLength && text[i] != '\0'; ++i) {
    key[i] = static_cast<uint8_t>(UpperCaseChar(text[i]));
  }
  return key;
}

// Two words and the last byte, each mixed in with one multiplication,
// rather than seventeen bytes one at a time.
size_t NameTree::HashOf(const Key& key) {
  uint64_t high = 0, low = 0;
  std::memcpy(&high, key.data(), 8);
  std::memcpy(&low, key.data() + 8, 8);
  uint64_t hash = (high ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  hash = (hash ^ (hash >> 31) ^ low) * 0x94D049BB133111EBull;
  hash = (hash ^ (hash >> 29) ^ key[16]) * 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(hash ^ (hash >> 32));
}

NameTree::Bucket& NameTree::EntryFor(const Key& key, size_t hash) {
  const auto tag = static_cast<uint16_t>(hash >> 48);
  size_t at = hash & (kBuckets - 1);
  for (;; at = (at + 1) & (kBuckets - 1)) {
    Bucket& bucket = buckets_[at];
    if (bucket.record == 0) {
      bucket.tag = tag;
      return bucket;
    }
    if (bucket.tag == tag && keys_[bucket.record] == key) return bucket;
  }
}

void NameTree::AddNode(std::string_view text, const Key& key) {
  char node[kNameNodeSize] = {};
  for (size_t i = 0; i < kStoredNameLength && key[i] != 0; ++i) node[kNodeTextOffset + i] = text[i];
  bytes_.append(node, kNameNodeSize);
  keys_.push_back(key);
  linked_ = false;
}

Status NameTree::InsertName(std::string_view text, int32_t* record) {
  Prepared prepared;
  Prepare(text, &prepared);
  return InsertPrepared(prepared, record);
}

void NameTree::Prepare(std::string_view text, Prepared* prepared) {
  const size_t length = std::min(text.size(), prepared->text.size());
  std::memcpy(prepared->text.data(), text.data(), length);
  std::fill(prepared->text.begin() + static_cast<std::ptrdiff_t>(length), prepared->text.end(),
            '\0');
  prepared->key = KeyOf(text);
  prepared->hash = HashOf(prepared->key);
}

void NameTree::Prefetch(const Prepared& prepared) const {
#if defined(__GNUC__)
  __builtin_prefetch(&buckets_[prepared.hash & (kBuckets - 1)]);
#endif
}

Status NameTree::InsertPrepared(const Prepared& prepared, int32_t* record) {
  uint16_t& entry = EntryFor(prepared.key, prepared.hash).record;
  if (entry == 0) {
    if (record_count() > kMaxNameRecord) {
      return Status::Error(kNameFileFull, "NAME2.TMP",
                           "the new name file cannot hold more than 65535 names");
    }
    entry = static_cast<uint16_t>(record_count());
    AddNode(std::string_view(prepared.text.data(), prepared.text.size()), prepared.key);
  }
  *record = entry;
  return Status::Ok();
}

namespace {

// The sort key of each key, record numbers from `first` on; room is
// made for every record a file can hold, so that names added later join
// without a move.
std::vector<NameTree::SortKey> SortKeysOf(std::span<const NameTree::Key> keys, int32_t first) {
  std::vector<NameTree::SortKey> sort_keys;
  sort_keys.reserve(kMaxNameRecord + 1);
  int32_t record = first;
  for (const NameTree::Key& key : keys) {
    NameTree::SortKey k{0, 0, key[16], record++};
    for (int i = 0; i < 8; ++i) k.high = k.high << 8 | key[i];
    for (int i = 8; i < 16; ++i) k.low = k.low << 8 | key[i];
    sort_keys.push_back(k);
  }
  return sort_keys;
}

}  // namespace

std::vector<NameTree::SortKey> NameTree::SortedKeys(std::span<const Key> keys, int32_t first) {
  std::vector<SortKey> sorted = SortKeysOf(keys, first);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::vector<NameTree::SortKey> NameTree::MergedKeys(const std::vector<SortKey>& a,
                                                    const std::vector<SortKey>& b) {
  std::vector<SortKey> merged;
  merged.reserve(kMaxNameRecord + 1);
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged));
  return merged;
}

// Kept only when it can be what SortedKeys gave for this tree: records 1
// to its size.
void NameTree::UseSorted(std::vector<SortKey> sorted) {
  sorted_.clear();
  if (sorted.size() >= static_cast<size_t>(record_count())) return;
  sorted_ = std::move(sorted);
}

namespace {

// Records `first` on in the order of their keys.
std::vector<int32_t> RecordsInKeyOrder(const std::vector<NameTree::Key>& keys, int32_t first) {
  std::vector<uint64_t> leads;
  leads.reserve(keys.size() - static_cast<size_t>(first));
  for (size_t record = first; record < keys.size(); ++record) leads.push_back(LeadOf(keys[record]));
  std::vector<int32_t> order = OrderByLead(std::move(leads), [&keys, first](int32_t a, int32_t b) {
    return keys[first + a] < keys[first + b];
  });
  for (int32_t& record : order) record += first;
  return order;
}

}  // namespace

// Takes the nodes out of a list in sorted order from the last added to
// the second; each one's neighbours in the list at that moment are its
// predecessor and successor among the nodes added before it.
void NameTree::LinkNodes() const {
  if (linked_) return;
  const int32_t count = record_count();
  // The names sorted before, and those added since merged in.
  std::vector<int32_t> order;
  order.reserve(count - 1);
  for (const SortKey& key : sorted_) order.push_back(key.record);
  sorted_.clear();
  const auto presorted = static_cast<int32_t>(order.size());
  const std::vector<int32_t> added = RecordsInKeyOrder(keys_, presorted + 1);
  order.insert(order.end(), added.begin(), added.end());
  if (presorted > 0) {
    std::inplace_merge(order.begin(), order.begin() + presorted, order.end(),
                       [this](int32_t a, int32_t b) { return keys_[a] < keys_[b]; });
  }
  std::vector<int32_t> before(count, 0), after(count, 0);
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) before[order[i]] = order[i - 1];
    if (i + 1 < order.size()) after[order[i]] = order[i + 1];
  }
  for (int32_t record = 1; record < count; ++record) {
    PutLink(bytes_, record, kNodeLeftLinkOffset, 0);
    PutLink(bytes_, record, kNodeRightLinkOffset, 0);
  }
  for (int32_t record = count - 1; record >= 2; --record) {
    int32_t predecessor = before[record], successor = after[record];
    if (successor > predecessor) {
      PutLink(bytes_, successor, kNodeLeftLinkOffset, record);
    } else {
      PutLink(bytes_, predecessor, kNodeRightLinkOffset, record);
    }
    if (predecessor != 0) after[predecessor] = successor;
    if (successor != 0) before[successor] = predecessor;
  }
  linked_ = true;
}

std::string_view NameTree::StoredText(int32_t record) const {
  return TextBeforeNul(
      std::string_view(bytes_).substr(record * kNameNodeSize + kNodeTextOffset, kStoredNameLength));
}

void NameTree::WriteTreeHeader() {
  bytes_.replace(0, kNameNodeSize, TreeHeaderBytes(record_count()));
}

const std::string& NameTree::bytes() const {
  LinkNodes();
  return bytes_;
}

}  // namespace vortanelle
