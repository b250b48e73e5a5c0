#include "paf/database_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "paf/merge_reason.h"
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

// A text as a note or a problem shows it: all it holds, bytes after its
// end and blanks included, but no NUL padding at the end.
std::string_view Shown(std::string_view text) {
  const size_t end = text.find_last_not_of('\0');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The text as a lookup in the stored tree compares it: the 17 bytes as
// stored, a to z upper-cased, by unsigned byte value. A rebuild reads the
// texts otherwise (trailing blanks cut, nothing after the end), but does
// not walk the old tree; PAF does, this way.
Key LookupKey(std::string_view bytes, int32_t record) {
  Key key;
  const char* text = bytes.data() + record * kNameNodeSize + kNodeTextOffset;
  for (size_t i = 0; i < kNameFieldLength; ++i) {
    key[i] = static_cast<uint8_t>(UpperCaseChar(text[i]));
  }
  return key;
}

std::string Number(int64_t n) { return std::to_string(n); }

const char* SideName(size_t offset) {
  return offset == kNodeLeftLinkOffset ? "the left" : "the right";
}

void NoteLinkPastEnd(int32_t record, size_t offset, int32_t child, int32_t count,
                     const std::string& file, Findings* findings) {
  findings->Add(FindingKind::kLinkPastEnd, file, record,
                std::string(SideName(offset)) + " link names record " + Number(child) +
                    ", past the end (" + Number(count) + " records)");
}

// Each record's two links as far as they can be followed: a link past
// the end, to the root or to a record that another link names already is
// noted and then taken as no link. What is left gives every record at
// most one parent and the root none, so that a walk down it always ends.
// The records the root reaches claim their children first, so that a
// stray link from a record it does not reach never takes a subtree from
// it; the others follow in record order.
class Links {
 public:
  // The links are read once, in file order, as the walks that follow go
  // in tree order, all over the file.
  Links(std::string_view bytes, int32_t count, const std::string& file, Findings* findings)
      : count_(count), child_(2 * static_cast<size_t>(count), 0), parent_(count, 0) {
    for (int32_t record = 1; record < count; ++record) {
      child_[2 * record] = LinkAt(bytes, record, kNodeLeftLinkOffset);
      child_[2 * record + 1] = LinkAt(bytes, record, kNodeRightLinkOffset);
    }
    for (int32_t record : ClaimOrder(child_, count)) {
      for (size_t side = 0; side < 2; ++side) {
        const size_t offset = side == 0 ? kNodeLeftLinkOffset : kNodeRightLinkOffset;
        int32_t& child = child_[2 * record + side];
        if (child == 0) continue;
        if (Keep(record, offset, child, file, findings)) {
          parent_[child] = record;
        } else {
          child = 0;
        }
      }
    }
  }

  int32_t Left(int32_t record) const { return child_[2 * record]; }
  int32_t Right(int32_t record) const { return child_[2 * record + 1]; }
  int32_t Parent(int32_t record) const { return parent_[record]; }

 private:
  // The records the root reaches, as a walk down the raw links meets them,
  // then every other record in order.
  static std::vector<int32_t> ClaimOrder(const std::vector<int32_t>& raw, int32_t count) {
    std::vector<int32_t> order;
    if (count < 2) return order;
    order.reserve(count - 1);
    std::vector<char> met(count, 0);
    std::vector<int32_t> to_visit{1};
    met[1] = 1;
    while (!to_visit.empty()) {
      const int32_t record = to_visit.back();
      to_visit.pop_back();
      order.push_back(record);
      for (size_t side : {1, 0}) {
        const int32_t child = raw[2 * static_cast<size_t>(record) + side];
        if (child > 1 && child < count && !met[child]) {
          met[child] = 1;
          to_visit.push_back(child);
        }
      }
    }
    for (int32_t record = 2; record < count; ++record) {
      if (!met[record]) order.push_back(record);
    }
    return order;
  }

  bool Keep(int32_t record, size_t offset, int32_t child, const std::string& file,
            Findings* findings) const {
    if (child >= count_) {
      NoteLinkPastEnd(record, offset, child, count_, file, findings);
      return false;
    }
    if (child == 1) {
      findings->Add(FindingKind::kReachedAgain, file, 1,
                    "a link leads to it again: " + std::string(SideName(offset)) +
                        " link of record " + Number(record) +
                        " names the root, which no link may name");
      return false;
    }
    if (parent_[child] != 0) {
      findings->Add(FindingKind::kReachedAgain, file, child,
                    "a link leads to it again: the links loop or two of them share it (records " +
                        Number(parent_[child]) + " and " + Number(record) + ")");
      return false;
    }
    return true;
  }

  int32_t count_;
  // Left, right of each record: as read, then those kept.
  std::vector<int32_t> child_;
  std::vector<int32_t> parent_;
};

// Walks the tree from the root in order without recursion (a tree built
// from sorted names is a chain as long as the file). Each node is
// visited once, so its text is compared with the one before it as it
// comes, with no table of all the texts.
class TreeWalk {
 public:
  TreeWalk(std::string_view bytes, const Links& links, int32_t count, NameFileOrigin origin,
           CodePage page, const std::string& file, Findings* findings)
      : bytes_(bytes),
        links_(links),
        count_(count),
        origin_(origin),
        page_(page),
        file_(file),
        findings_(findings),
        seen_(count, 0) {}

  void Run() {
    int32_t node = 1;
    std::vector<int32_t> path;
    while (node != 0 || !path.empty()) {
      for (; node != 0; node = links_.Left(node)) {
        seen_[node] = 1;
        path.push_back(node);
      }
      node = path.back();
      path.pop_back();
      Visit(node);
      node = links_.Right(node);
    }
    for (int32_t record = 1; record < count_; ++record) {
      if (!seen_[record]) {
        findings_->Add(FindingKind::kUnreached, file_, record, "no link from the root reaches it");
      }
    }
    NoteCutOffLoops();
  }

 private:
  void Visit(int32_t node) {
    const Key key = LookupKey(bytes_, node);
    if (previous_ != 0) {
      const int order = std::memcmp(key.data(), previous_key_.data(), key.size());
      if (order < 0 || (order == 0 && origin_ == NameFileOrigin::kRebuilt)) {
        std::string what;
        if (findings_->Keeps(FindingKind::kOutOfOrder)) {
          what = "its text " + QuotedText(Shown(TextAt(bytes_, node)), page_) + " sorts " +
                 (order == 0 ? "equal to " : "below ") +
                 QuotedText(Shown(TextAt(bytes_, previous_)), page_) + " of record " +
                 Number(previous_) + ", which comes before it in the tree";
        }
        findings_->Add(FindingKind::kOutOfOrder, file_, node, std::move(what));
      }
    }
    previous_ = node;
    previous_key_ = key;
  }

  // Marks what hangs below `top`, as far as it is not marked yet.
  void MarkBelow(int32_t top) {
    std::vector<int32_t> stack = {top};
    while (!stack.empty()) {
      const int32_t node = stack.back();
      stack.pop_back();
      if (node == 0 || seen_[node]) continue;
      seen_[node] = 1;
      stack.push_back(links_.Left(node));
      stack.push_back(links_.Right(node));
    }
  }

  // Of the records the root does not reach, those below a record no link
  // names are a cut-off subtree; every one left over lies on, or hangs
  // from, a loop that no link enters from outside. Each such loop is
  // noted once, at the record where going up from a record of it comes
  // back round.
  void NoteCutOffLoops() {
    if (std::find(seen_.begin() + 1, seen_.end(), 0) == seen_.end()) return;
    for (int32_t record = 2; record < count_; ++record) {
      if (!seen_[record] && links_.Parent(record) == 0) MarkBelow(record);
    }
    std::vector<int32_t> climbed(count_, 0);
    for (int32_t record = 2; record < count_; ++record) {
      if (seen_[record]) continue;
      int32_t node = record;
      while (climbed[node] != record) {
        climbed[node] = record;
        node = links_.Parent(node);
      }
      findings_->Add(FindingKind::kReachedAgain, file_, node,
                     "a link leads to it again: the links loop through record " +
                         Number(links_.Parent(node)) +
                         ", and no link from outside the loop "
                         "reaches it");
      MarkBelow(node);
    }
  }

  std::string_view bytes_;
  const Links& links_;
  int32_t count_;
  NameFileOrigin origin_;
  CodePage page_;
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
// them; each is noted against the first of its kind, with what makes
// them one.
void NoteCaseTwins(std::string_view bytes, const std::string& file,
                   const std::vector<uint8_t>& used, CodePage page, Findings* findings) {
  std::vector<std::pair<NameField, int32_t>> keyed;
  std::vector<NameField> texts(used.size());
  for (int32_t record = 1; record < static_cast<int32_t>(used.size()); ++record) {
    if (!used[record]) continue;
    texts[record] = ReadText(bytes, record);
    keyed.push_back({StoredNameForm(UpperCased(texts[record])), record});
  }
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
      what = QuotedText(Shown(texts[b]), page) + " and record " + Number(a) + " " +
             QuotedText(Shown(texts[a]), page) + " are " +
             MergeReason(MergeSteps(texts[b], texts[a])) + ": a rebuild makes them one";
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

namespace {

// The records a link can name, after noting bytes past the last whole
// record.
int32_t WholeRecords(uint64_t size, const std::string& file, Findings* findings) {
  if (size % kNameNodeSize != 0) {
    findings->Add(
        FindingKind::kPartialRecord, file, static_cast<int64_t>(size / kNameNodeSize),
        Number(static_cast<int64_t>(size % kNameNodeSize)) + " bytes after the last whole record");
  }
  return static_cast<int32_t>(std::min<uint64_t>(size / kNameNodeSize, kMaxNameRecord + 1));
}

}  // namespace

int32_t LinkReach(uint64_t size, const std::string& file, Findings* findings) {
  return WholeRecords(size, file, findings);
}

void LookAtLinks(std::string_view records, int32_t first, int32_t count, const std::string& file,
                 Findings* findings) {
  const auto in_block = static_cast<int32_t>(records.size() / kNameNodeSize);
  for (int32_t at = first == 0 ? 1 : 0; at < in_block && first + at < count; ++at) {
    for (size_t offset : {kNodeLeftLinkOffset, kNodeRightLinkOffset}) {
      const int32_t child = LinkAt(records, at, offset);
      if (child >= count) NoteLinkPastEnd(first + at, offset, child, count, file, findings);
    }
  }
}

void CheckNameTree(std::string_view bytes, const std::string& file, NameFileOrigin origin,
                   Findings* findings, CodePage page) {
  const int32_t count = WholeRecords(bytes.size(), file, findings);
  if (bytes.size() / kNameNodeSize > kMaxNameRecord + 1) {
    findings->Add(FindingKind::kUnreached, file, kMaxNameRecord + 1,
                  "this record and all after it lie past record 65535, where no link reaches");
  }
  if (count < 2) {
    findings->Add(FindingKind::kHeaderCount, file, count, "the file ends before the root record 1");
    return;
  }
  CheckHeader(bytes, count, origin, file, findings);
  if (origin == NameFileOrigin::kRebuilt) CheckStoredLengths(bytes, count, file, findings);
  const Links links(bytes, count, file, findings);
  TreeWalk(bytes, links, count, origin, page, file, findings).Run();
}

namespace {

// Whether every slot of the record names a record below `count`: one
// comparison for the record, so that the usual case costs a few loads.
template <size_t kSlots>
bool AllSlotsBelow(const uint8_t* record, const std::array<int, kSlots>& offsets, int32_t count) {
  uint16_t highest = 0;
  for (int offset : offsets) {
    uint16_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, record + offset, sizeof word);  // low byte first, as stored
    } else {
      word = static_cast<uint16_t>(WordFromBytes(record[offset], record[offset + 1]));
    }
    highest = std::max(highest, word);
  }
  return highest < count;
}

}  // namespace

void CheckSlots(std::string_view records, size_t record_size, uint64_t first, int32_t name_count,
                const std::string& file, Findings* findings, std::vector<uint8_t>* used) {
  const bool individual = record_size == kIndividualRecordSize;
  const size_t flag = individual ? kIndividualFlagOffset : kMarriageFlagOffset;
  const auto* offsets = individual ? kIndividualSlotOffsets.data() : kMarriageSlotOffsets.data();
  const int slots = individual ? kIndividualSlotCount : kMarriageSlotCount;
  const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
  // The record's number is counted along, not divided out of its place.
  auto number = static_cast<int64_t>(first) - 1;
  for (size_t at = 0; at + record_size <= records.size(); at += record_size) {
    ++number;
    if (number == 0 || bytes[at + flag] == 'D') continue;
    if (!used && (individual ? AllSlotsBelow(bytes + at, kIndividualSlotOffsets, name_count)
                             : AllSlotsBelow(bytes + at, kMarriageSlotOffsets, name_count))) {
      continue;
    }
    for (int k = 0; k < slots; ++k) {
      const uint8_t* slot = bytes + at + offsets[k];
      const int32_t value = WordFromBytes(slot[0], slot[1]);
      if (value < name_count) {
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
