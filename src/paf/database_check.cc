/*
 * Looks for faults in the bytes of a name file and of the records that point into it, and gathers
 * them in a Findings. CheckNameTree settles how many whole records there are, tests the header and
 * walks the links from record 1; that count bounds the reads that follow. CheckSlots can mark the
 * names that live records use, and NoteNames depends on those marks, so the slots have to be read
 * first. CheckNameFile and CheckRecordSlots run the same checks on a Findings of their own and
 * turn the first problem into a Status.
 */
#include "paf/database_check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "paf/name_field.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"

namespace vortanelle {
namespace {

// The text runs right up to the right link, and that link ends the node, so any record number
// below the count of whole records can be read in full.
static_assert(kNodeTextOffset + kNameFieldLength == kNodeRightLinkOffset &&
              kNodeRightLinkOffset + 2 == kNameNodeSize);

using Key = std::array<uint8_t, kNameFieldLength>;

int32_t LinkAt(std::string_view bytes, int32_t record, size_t offset) {
  size_t at = record * kNameNodeSize + offset;
  // The casts keep a byte of 0x80 or more from turning negative where char is signed.
  return WordFromBytes(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]));
}

NameField TextAt(std::string_view bytes, int32_t record) {
  return NameField(bytes.substr(record * kNameNodeSize + kNodeTextOffset, kNameFieldLength));
}

// The text a rebuild reads from a found file: trailing blanks cut.
NameField ReadText(std::string_view bytes, int32_t record) {
  NameField text = TextAt(bytes, record);
  TrimTrailingBlanks(text);
  return text;
}

// The text as the walk compares it, upper-cased: as stored for a rebuilt
// file, as read for a found one.
Key WalkKey(std::string_view bytes, int32_t record, NameFileOrigin origin) {
  std::array<char, kNameFieldLength> text;
  std::memcpy(text.data(), bytes.data() + record * kNameNodeSize + kNodeTextOffset,
              kNameFieldLength);
  // This decides whether "COOK  " equals "COOK": in a found file the blanks are cut first and the
  // two match; in a rebuilt file they stay and the longer text sorts above.
  if (origin == NameFileOrigin::kFound) TrimTrailingBlanks(text.data(), text.size());
  Key key;
  for (size_t i = 0; i < kNameFieldLength; ++i) {
    key[i] = static_cast<uint8_t>(UpperCaseChar(text[i]));
  }
  return key;
}

std::string Number(int64_t n) { return std::to_string(n); }

// Gives the link, or 0 after noting one that leads past the end.
int32_t FollowLink(std::string_view bytes, int32_t count, int32_t node, size_t offset,
                   const std::string& file, Findings* findings) {
  // Link 0 means no child, since record 0 is the header. A link past the end is noted and then
  // also treated as no child, so the walk can go on with the rest of the tree.
  int32_t child = LinkAt(bytes, node, offset);
  if (child < count) return child;
  findings->Add(FindingKind::kLinkPastEnd, file, node,
                std::string(offset == kNodeLeftLinkOffset ? "the left" : "the right") +
                    " link names record " + Number(child) + ", past the end (" + Number(count) +
                    " records)");
  return 0;
}

// Walks the tree in order without recursion (a tree built from sorted
// names is a chain as long as the file), going down no link twice. Each
// node is visited once, so its text is compared with the one before it
// as it comes, with no table of all the texts.
class TreeWalk {
 public:
  TreeWalk(std::string_view bytes, int32_t count, NameFileOrigin origin, const std::string& file,
           Findings* findings)
      : bytes_(bytes),
        count_(count),
        origin_(origin),
        file_(file),
        findings_(findings),
        seen_(count, 0) {}

  // Needs a count of at least 2, as it starts at record 1 unasked. `path` holds the nodes entered
  // but not yet visited. With root 1, its children 2 and 4, and 3 to the left of 2, it grows to 1,
  // 2, 3, and the visits come as 3, 2, 1, 4.
  void Run() {
    int32_t node = 1;
    std::vector<int32_t> path;
    while (node != 0 || !path.empty()) {
      for (; node != 0; node = Follow(node, kNodeLeftLinkOffset)) {
        // A node met again ends only this descent; the nodes waiting on the path are still
        // visited. As a node is entered once at most, links that loop cannot keep the walk going.
        if (!Enter(node)) break;
        path.push_back(node);
      }
      // Reached when the last node's right link leads back to a node already seen, say the root:
      // nothing was pushed, so there is nothing to pop.
      if (path.empty()) break;
      node = path.back();
      path.pop_back();
      Visit(node);
      node = Follow(node, kNodeRightLinkOffset);
    }
    // Every node below a cut link is noted here, not just the topmost one.
    for (int32_t record = 1; record < count_; ++record) {
      if (!seen_[record]) {
        findings_->Add(FindingKind::kUnreached, file_, record, "no link from the root reaches it");
      }
    }
  }

 private:
  int32_t Follow(int32_t node, size_t link_offset) {
    return FollowLink(bytes_, count_, node, link_offset, file_, findings_);
  }

  // Marks the node on the way down rather than at its visit, so that a loop of left links is
  // caught while its nodes are still on the path.
  bool Enter(int32_t node) {
    if (!seen_[node]) {
      seen_[node] = 1;
      return true;
    }
    findings_->Add(FindingKind::kReachedAgain, file_, node,
                   "a link leads to it again: the links loop or two of them share it");
    return false;
  }

  void Visit(int32_t node) {
    const Key key = WalkKey(bytes_, node, origin_);
    // 0 stands for no node visited yet; the header record is never visited, so the value is free.
    if (previous_ != 0) {
      const int order = std::memcmp(key.data(), previous_key_.data(), key.size());
      if (order < 0 || (order == 0 && origin_ == NameFileOrigin::kRebuilt)) {
        findings_->Add(FindingKind::kOutOfOrder, file_, node,
                       std::string("its text sorts ") + (order == 0 ? "equal to" : "below") +
                           " that of record " + Number(previous_) +
                           ", which comes before it in the tree");
      }
    }
    previous_ = node;
    previous_key_ = key;
  }

  std::string_view bytes_;
  int32_t count_;
  NameFileOrigin origin_;
  const std::string& file_;
  Findings* findings_;
  std::vector<uint8_t> seen_;
  int32_t previous_ = 0;
  Key previous_key_{};
};

// The number a found header gives for the records after it: the digits
// after the leading blanks; -1 when there are none.
int64_t HeaderCount(std::string_view header) {
  // A header of blanks alone gives npos, which fails the test below before any byte is read, and
  // the result stays -1. At most 11 digits are taken, which an int64_t holds easily.
  size_t at = header.find_first_not_of(' ');
  int64_t value = -1;
  for (; at < 11 && header[at] >= '0' && header[at] <= '9'; ++at) {
    value = (value < 0 ? 0 : value * 10) + (header[at] - '0');
  }
  return value;
}

void CheckHeader(std::string_view bytes, int32_t count, NameFileOrigin origin,
                 const std::string& file, Findings* findings) {
  const std::string_view header = bytes.substr(0, kNameNodeSize);
  if (origin == NameFileOrigin::kRebuilt) {
    // A rebuilt header must match byte for byte, padding included, not just give the right number.
    if (header != TreeHeaderBytes(count)) {
      findings->Add(FindingKind::kHeaderCount, file, 0, "the header does not count the records");
    }
    return;
  }
  const int64_t counted = HeaderCount(header);
  // The header does not count itself: a file of 5 records must say 4.
  if (counted == count - 1) return;
  findings->Add(FindingKind::kHeaderCount, file, 0,
                (counted < 0 ? std::string("the header holds no record count")
                             : "the header counts " + Number(counted) + " records after it") +
                    ", the file holds " + Number(count - 1));
}

void CheckStoredLengths(std::string_view bytes, int32_t count, const std::string& file,
                        Findings* findings) {
  for (int32_t record = 1; record < count; ++record) {
    if (bytes[record * kNameNodeSize + kNodeTextOffset + kStoredNameLength] != '\0') {
      findings->Add(FindingKind::kLongText, file, record, "its text is longer than 16 characters");
    }
  }
}

// Expects the text as ReadText gives it. "Ann" followed by NULs alone has no leftover; "Ann", a
// NUL and then "x" has.
bool HasLeftover(const NameField& text) {
  const size_t end = text.find('\0');
  if (end == std::string::npos) return true;  // position 17 holds a character
  return text.find_first_not_of('\0', end) != std::string::npos;
}

// Used names a rebuild makes one: the texts equal as its tree compares
// them; each is noted against the first of its kind.
void NoteCaseTwins(std::string_view bytes, const std::string& file,
                   const std::vector<uint8_t>& used, CodePage page, Findings* findings) {
  std::vector<std::pair<NameField, int32_t>> keyed;
  std::vector<NameField> texts(used.size());
  for (int32_t record = 1; record < static_cast<int32_t>(used.size()); ++record) {
    if (!used[record]) continue;
    texts[record] = ReadText(bytes, record);
    keyed.push_back({StoredNameForm(UpperCased(texts[record])), record});
  }
  // Pairs sort by text and then by record number, so the first of each run of equal texts is its
  // lowest record. With equal texts in records 4, 9 and 12, both 9 and 12 are noted against 4.
  std::sort(keyed.begin(), keyed.end());
  size_t first = 0;
  for (size_t i = 1; i < keyed.size(); ++i) {
    if (keyed[i].first != keyed[first].first) {
      first = i;
      continue;
    }
    const int32_t a = keyed[first].second, b = keyed[i].second;
    std::string what;
    if (findings->Keeps(FindingKind::kCaseTwin)) {
      what = QuotedText(TextBeforeNul(texts[b]), page) + " and record " + Number(a) + " " +
             QuotedText(TextBeforeNul(texts[a]), page) +
             " differ only in letter case: a rebuild makes them one";
    }
    findings->Add(FindingKind::kCaseTwin, file, b, std::move(what));
  }
}

}  // namespace

void Findings::Add(FindingKind kind, const std::string& file, int64_t record, std::string what) {
  // Tested before the count goes up: with 19 counted the next finding is kept as the 20th, and
  // later ones are only counted.
  if (Keeps(kind)) kept_.push_back({kind, file, record, std::move(what)});
  ++counts_[static_cast<int>(kind)];
}

// Sums the counts, not the kept findings, so problems beyond the first 20 of a kind are included.
int64_t Findings::problems() const {
  int64_t n = 0;
  for (int kind = 0; kind < kFindingKinds; ++kind) {
    if (IsProblem(static_cast<FindingKind>(kind))) n += counts_[kind];
  }
  return n;
}

void CheckNameTree(std::string_view bytes, const std::string& file, NameFileOrigin origin,
                   Findings* findings) {
  const int32_t count =
      static_cast<int32_t>(std::min<uint64_t>(bytes.size() / kNameNodeSize, kMaxNameRecord + 1));
  // The finding carries the number the cut-off record would have had: 45 bytes make records 0 and
  // 1, and the 3 bytes left over are noted at record 2.
  if (bytes.size() % kNameNodeSize != 0) {
    findings->Add(FindingKind::kPartialRecord, file, bytes.size() / kNameNodeSize,
                  Number(bytes.size() % kNameNodeSize) + " bytes after the last whole record");
  }
  if (bytes.size() / kNameNodeSize > kMaxNameRecord + 1) {
    findings->Add(FindingKind::kUnreached, file, kMaxNameRecord + 1,
                  "this record and all after it lie past record 65535, where no link reaches");
  }
  // The walk and the header test both rely on record 1 being there, so nothing more can be
  // checked.
  if (count < 2) {
    findings->Add(FindingKind::kHeaderCount, file, count, "the file ends before the root record 1");
    return;
  }
  CheckHeader(bytes, count, origin, file, findings);
  if (origin == NameFileOrigin::kRebuilt) CheckStoredLengths(bytes, count, file, findings);
  TreeWalk(bytes, count, origin, file, findings).Run();
}

namespace {

// Whether every slot of the record names a record below `count`: one
// comparison for the record, so that the usual case costs a few loads.
template <size_t kSlots>
bool AllSlotsBelow(const uint8_t* record, const std::array<int, kSlots>& offsets, int32_t count) {
  int32_t highest = 0;
  for (int offset : offsets) {
    // If the largest slot value is below the count, all of them are.
    highest = std::max(highest, WordFromBytes(record[offset], record[offset + 1]));
  }
  return highest < count;
}

}  // namespace

// `records` may be a block from the middle of a file: `first` turns places in it into record
// numbers, so with `first` at 40 the opening record is 40 and is not skipped as a header.
void CheckSlots(std::string_view records, size_t record_size, uint64_t first, int32_t name_count,
                const std::string& file, Findings* findings, std::vector<uint8_t>* used) {
  const bool individual = record_size == kIndividualRecordSize;
  const size_t flag = individual ? kIndividualFlagOffset : kMarriageFlagOffset;
  const auto* offsets = individual ? kIndividualSlotOffsets.data() : kMarriageSlotOffsets.data();
  const int slots = individual ? kIndividualSlotCount : kMarriageSlotCount;
  const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
  for (size_t at = 0; at + record_size <= records.size(); at += record_size) {
    int64_t number = static_cast<int64_t>(first + at / record_size);
    if (number == 0 || bytes[at + flag] == 'D') continue;
    // The quick test serves only when no marks are wanted; with `used` given, every slot must be
    // looked at to mark its name.
    if (!used && (individual ? AllSlotsBelow(bytes + at, kIndividualSlotOffsets, name_count)
                             : AllSlotsBelow(bytes + at, kMarriageSlotOffsets, name_count))) {
      continue;
    }
    for (int k = 0; k < slots; ++k) {
      const uint8_t* slot = bytes + at + offsets[k];
      const int32_t value = WordFromBytes(slot[0], slot[1]);
      if (value < name_count) {
        // Needs `used` to have at least `name_count` entries. An empty slot, holding 0, marks
        // entry 0, which NoteNames never looks at.
        if (used) (*used)[value] = 1;
        continue;
      }
      findings->Add(FindingKind::kSlotPastEnd, file, number,
                    "slot " + Number(k + 1) + " names name record " + Number(value) +
                        ", past the end of the name file (" + Number(name_count) + " records)");
    }
  }
}

void NoteNames(std::string_view bytes, const std::string& file, const std::vector<uint8_t>& used,
               CodePage page, Findings* findings) {
  const auto count = static_cast<int32_t>(std::min(used.size(), bytes.size() / kNameNodeSize));
  // Starts at 2 because record 1 is the root of the tree and is not reported as unused.
  for (int32_t record = 2; record < count; ++record) {
    if (used[record]) continue;
    std::string what;
    if (findings->Keeps(FindingKind::kUnusedName)) {
      what = QuotedText(TextBeforeNul(ReadText(bytes, record)), page) +
             " is used by no live record: a rebuild drops it";
    }
    findings->Add(FindingKind::kUnusedName, file, record, std::move(what));
  }
  NoteCaseTwins(bytes, file, used, page, findings);
  for (int32_t record = 1; record < count; ++record) {
    if (!used[record]) continue;
    NameField text = ReadText(bytes, record);
    if (!HasLeftover(text)) continue;
    findings->Add(FindingKind::kLeftoverBytes, file, record,
                  QuotedText(text, page) + " has bytes after its end: a rebuild keeps only " +
                      QuotedText(TextBeforeNul(text).substr(0, kStoredNameLength), page));
  }
}

Status CheckNameFile(std::string_view bytes, const std::string& file_name) {
  Findings findings;
  CheckNameTree(bytes, file_name, NameFileOrigin::kRebuilt, &findings);
  if (findings.problems() == 0) return Status::Ok();
  // The list cannot be empty here, as the first finding of a kind is always kept, and
  // CheckNameTree adds no notes, so this is a problem.
  const Finding& first = findings.kept().front();
  return Status::Error(kSelfCheck, file_name, first.what, first.record);
}

Status CheckRecordSlots(std::string_view records, size_t record_size, uint64_t first,
                        int32_t name_count, const std::string& file_name) {
  Findings findings;
  // No `used` is passed, so records whose slots are all in range take the quick way.
  CheckSlots(records, record_size, first, name_count, file_name, &findings);
  if (findings.problems() == 0) return Status::Ok();
  const Finding& found = findings.kept().front();
  return Status::Error(kSelfCheck, file_name, found.what, found.record);
}

}  // namespace vortanelle
