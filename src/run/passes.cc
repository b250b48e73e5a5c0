#include "run/passes.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "paf/database_check.h"
#include "paf/records.h"
#include "run/meanwhile.h"

namespace vortanelle {
namespace {

constexpr int64_t kProgressIntervalMillis = 50;

// What the two passes need to know of their record kind.
template <class Record>
struct PassKind;

template <>
struct PassKind<IndividualRecord> {
  static constexpr char kPass = 'I';
  static constexpr int kSlots = kIndividualSlotCount;
  static constexpr const auto& kOffsets = kIndividualSlotOffsets;
  static constexpr size_t kFlagOffset = kIndividualFlagOffset;
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::individualsRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::individualsDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.individual_rules(); }
};

template <>
struct PassKind<MarriageRecord> {
  static constexpr char kPass = 'M';
  static constexpr int kSlots = kMarriageSlotCount;
  static constexpr const auto& kOffsets = kMarriageSlotOffsets;
  static constexpr size_t kFlagOffset = kMarriageFlagOffset;
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::marriagesRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::marriagesDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.marriage_rules(); }
};

// Shows the number of the record in hand at most every 50 ms, and always
// the last one when the pass ends, so the screen ends as if every number
// had been drawn.
class ProgressCounter {
 public:
  ProgressCounter(PassProgress& progress, RunClock& clock, char pass, int64_t records)
      : progress_(progress), clock_(clock), pass_(pass), records_(records) {}

  // Called once a block: even a slow disk hands over a block of records
  // in well under 50 ms.
  Status Show(int64_t number) {
    pending_ = number;
    const bool drawn = drawn_number_ >= 0;
    int64_t now = clock_.NowMillis();
    if (drawn && now - last_draw_ < kProgressIntervalMillis) return Status::Ok();
    last_draw_ = now;
    return Draw();
  }

  // The record in hand, drawn at the next Show or Settle.
  void Reach(int64_t number) { pending_ = number; }

  Status Settle() {
    if (pending_ == drawn_number_) return Status::Ok();
    return Draw();
  }

 private:
  Status Draw() {
    drawn_number_ = pending_;
    return progress_.ShowRecord(pass_, pending_, records_);
  }

  PassProgress& progress_;
  RunClock& clock_;
  char pass_;
  int64_t records_;
  int64_t pending_ = -1;
  int64_t drawn_number_ = -1;  // -1 until the first number is drawn
  int64_t last_draw_ = 0;
};

class Passes {
 public:
  explicit Passes(const PassState& state) : s_(state) {}

  Status Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
             NewFile& new_marriages);

 private:
  // What the edits made of one old name in one kind of slot.
  struct EditedName {
    NameField name;  // as edited
    int32_t node = 0;
    bool changed = false;
    EditTallies tallies;  // where the places with these edits are counted
  };

  template <class Record>
  Status RunPass(OldFile& source, NewFile& target, bool handle);
  template <class Record>
  Status CopyAndHandle(OldFile& source, NewFile& target, bool handle, ProgressCounter& progress);
  template <class Record>
  Status HandleBlock(std::string& block, const std::string& file_name, uint64_t first,
                     ProgressCounter& progress);
  template <class Record>
  Status HandleRecord(uint8_t* bytes, RecordRef where);
  Status CarryEditedName(const SlotRules& rules, int k, int32_t old_record, int32_t next_old_record,
                         RecordRef where, int32_t* new_record);
  Status ReadNameError(int32_t old_record) const;
  Status EditOnce(const SlotRules& rules, int k, int32_t old_record, PlaceVerdict verdict,
                  const EditedName** result);
  std::vector<int32_t>& EditedIndex(const SlotRules& rules, int k, PlaceVerdict verdict);
  Status MakeEditedName(const SlotRules& rules, int k, int32_t old_record, PlaceVerdict verdict,
                        EditedName* edited);
  Status CarryUneditedName(int32_t old_record, RecordRef where, int32_t* new_record);

  PassState s_;
  std::deque<EditedName> edited_;  // stays in place as it grows
  std::array<std::vector<int32_t>, 12> edited_index_;
};

Status Passes::Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
                   NewFile& new_marriages) {
  VORTANELLE_RETURN_IF_ERROR(s_.progress.BeginPass(PassKind<IndividualRecord>::kPass));
  VORTANELLE_RETURN_IF_ERROR(
      RunPass<IndividualRecord>(individuals, new_individuals, /*handle=*/true));
  if (s_.syncWhenWritten) new_individuals.file->SyncInBackground();
  // The names of the individuals are sorted for the links while the
  // marriages are handled; the few the marriages add are sorted after.
  auto sorted = Meanwhile([keys = s_.tree.KeysSoFar()] { return NameTree::SortedKeys(keys); });
  bool handle_marriages = marriages.size / kMarriageRecordSize >= 2;
  if (handle_marriages) {
    VORTANELLE_RETURN_IF_ERROR(s_.progress.BeginPass(PassKind<MarriageRecord>::kPass));
  }
  VORTANELLE_RETURN_IF_ERROR(RunPass<MarriageRecord>(marriages, new_marriages, handle_marriages));
  if (s_.syncWhenWritten) new_marriages.file->SyncInBackground();
  s_.tree.UseSorted(sorted.get());
  return Status::Ok();
}

// Copies the file block by block into its new file, rewriting the name
// slots of each live record from record 1 on when `handle` is set.
template <class Record>
Status Passes::RunPass(OldFile& source, NewFile& target, bool handle) {
  ProgressCounter progress(s_.progress, s_.clock, PassKind<Record>::kPass,
                           static_cast<int64_t>(source.size / sizeof(Record{}.bytes)));
  Status status = CopyAndHandle<Record>(source, target, handle, progress);
  Status drawn = progress.Settle();
  return status.ok() ? drawn : status;
}

template <class Record>
Status Passes::CopyAndHandle(OldFile& source, NewFile& target, bool handle,
                             ProgressCounter& progress) {
  constexpr size_t kSize = sizeof(Record{}.bytes);
  // The digest of each block written is taken beside that of the next
  // block read, and the last one's after the loop.
  std::string block, written;
  for (uint64_t start = 0; start < source.size; start += kBlockRecords * kSize) {
    size_t want =
        static_cast<size_t>(std::min<uint64_t>(kBlockRecords * kSize, source.size - start));
    block.resize(want);
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(source.file->ReadAt(start, block.data(), want, &got));
    if (got < want) {
      return Status::Error(kShortRead, source.name, {}, (start + got) / kSize);
    }
    ChecksumStream::AddSideBySide(source.digest, block, target.digest, written);
    if (handle) {
      VORTANELLE_RETURN_IF_ERROR(HandleBlock<Record>(block, source.name, start / kSize, progress));
      // Checked as it goes out, while the block is at hand: a slot can
      // only name a node that the tree already holds.
      VORTANELLE_RETURN_IF_ERROR(
          CheckRecordSlots(block, kSize, start / kSize, s_.tree.record_count(), target.name));
    }
    VORTANELLE_RETURN_IF_ERROR(target.Write(start, block));
    // The disk takes the blocks while the rest is worked out, so the
    // sync at the end has little left to wait for.
    target.file->StartSync();
    block.swap(written);
  }
  target.digest.Add(written);
  return Status::Ok();
}

// Every record of the block from record 1 on; a partial record at the
// end of the file fails its read like any short read. The clock and the
// stop flag are looked at once a block, not once a record.
template <class Record>
Status Passes::HandleBlock(std::string& block, const std::string& file_name, uint64_t first,
                           ProgressCounter& progress) {
  constexpr size_t kSize = sizeof(Record{}.bytes);
  const size_t start = first == 0 ? kSize : 0;  // record 0 is the header
  if (start >= block.size()) return Status::Ok();
  VORTANELLE_RETURN_IF_ERROR(progress.Show(static_cast<int64_t>(first + start / kSize)));
  VORTANELLE_RETURN_IF_ERROR(StopRequested(s_.clock));
  for (size_t at = start; at < block.size(); at += kSize) {
    const auto number = static_cast<int64_t>(first + at / kSize);
    progress.Reach(number);
    if (at + kSize > block.size()) {
      return Status::Error(kShortRead, file_name, {}, number);
    }
    // The slots are rewritten where they lie in the block.
    auto* bytes = reinterpret_cast<uint8_t*>(block.data() + at);
    if (IsDeletedFlag(bytes[PassKind<Record>::kFlagOffset])) {
      ++(s_.log.*PassKind<Record>::kDeleted);
      continue;
    }
    ++(s_.log.*PassKind<Record>::kRewritten);
    const RecordRef where{PassKind<Record>::kPass, static_cast<uint32_t>(number)};
    VORTANELLE_RETURN_IF_ERROR(HandleRecord<Record>(bytes, where));
  }
  return Status::Ok();
}

// The old pointer in slot k of a record of kind Kind, or 0 past the last
// slot, where no name is held.
template <class Kind>
int32_t OldPointer(const uint8_t* bytes, int k) {
  if (k > Kind::kSlots) return 0;
  const int low = Kind::kOffsets[k - 1];
  return WordFromBytes(bytes[low], bytes[low + 1]);
}

// The slots in ascending order; a classification made for one slot
// reads a higher slot, which still points into the old name file.
template <class Record>
Status Passes::HandleRecord(uint8_t* bytes, RecordRef where) {
  using Kind = PassKind<Record>;
  const SlotRules& rules = Kind::Rules(s_.edits);
  for (int k = 1; k <= Kind::kSlots; ++k) {
    // Slot k and those above it are still as read: only lower slots have
    // been rewritten.
    const int32_t old_record = OldPointer<Kind>(bytes, k);
    if (old_record == 0) continue;
    int32_t new_record = rules.Unedited(k) ? s_.log.KeptNode(old_record) : 0;
    if (new_record != 0) {
      // Most slots: a name no edit looks at, kept before. Being kept, it
      // needs no mark of use.
      s_.log.NoteKept(old_record, new_record, where);
    } else {
      if (old_record < static_cast<int32_t>(s_.used.size())) s_.used[old_record] = 1;
      VORTANELLE_RETURN_IF_ERROR(
          rules.Unedited(k) ? CarryUneditedName(old_record, where, &new_record)
                            : CarryEditedName(rules, k, old_record, OldPointer<Kind>(bytes, k + 1),
                                              where, &new_record));
    }
    const int low = Kind::kOffsets[k - 1];
    PutSlotValue(bytes, new_record, low, low + 1);
  }
  s_.edits.ApplyUsaLevelFour(rules, bytes, where);
  return Status::Ok();
}

Status Passes::CarryEditedName(const SlotRules& rules, int k, int32_t old_record,
                               int32_t next_old_record, RecordRef where, int32_t* new_record) {
  // A slot past the end fails on its own record before the next is read.
  if (!s_.oldNames.Holds(old_record)) return ReadNameError(old_record);
  PlaceVerdict verdict = PlaceVerdict::kNone;
  if (rules.county[k]) {
    VORTANELLE_RETURN_IF_ERROR(s_.edits.CountyVerdict(next_old_record, &verdict));
  }
  const EditedName* edited = nullptr;
  VORTANELLE_RETURN_IF_ERROR(EditOnce(rules, k, old_record, verdict, &edited));
  if (edited->changed) {
    s_.log.NoteEdits(edited->tallies, where);
  } else {
    s_.log.NoteKept(old_record, edited->node, where);
  }
  *new_record = edited->node;
  return s_.edits.MarkUsa(rules, k, old_record, edited->name);
}

Status Passes::ReadNameError(int32_t old_record) const {
  NameField name;
  return s_.oldNames.ReadName(old_record, &name);
}

// The edits of a slot depend only on the old name, the steps its rules
// name and the verdict, so each distinct such edit is made, looked up in
// the tree and found in the record of changes once.
Status Passes::EditOnce(const SlotRules& rules, int k, int32_t old_record, PlaceVerdict verdict,
                        const EditedName** result) {
  std::vector<int32_t>& index = EditedIndex(rules, k, verdict);
  int32_t& at = index[old_record];
  if (at == 0) {
    EditedName edited;
    VORTANELLE_RETURN_IF_ERROR(MakeEditedName(rules, k, old_record, verdict, &edited));
    edited_.push_back(std::move(edited));
    at = static_cast<int32_t>(edited_.size());
  }
  *result = &edited_[at - 1];
  return Status::Ok();
}

// Where the edited names of one kind of slot and verdict are found by
// old record number (0: not made yet, else place in edited_ plus one).
std::vector<int32_t>& Passes::EditedIndex(const SlotRules& rules, int k, PlaceVerdict verdict) {
  const int steps = (rules.county[k] ? 1 : 0) + (rules.state[k] ? 2 : 0);
  const int verdicts = verdict == PlaceVerdict::kUnitedStates ? 1
                       : verdict == PlaceVerdict::kLouisiana  ? 2
                                                              : 0;
  std::vector<int32_t>& index = edited_index_[steps * 3 + verdicts];
  if (index.empty()) index.assign(kMaxNameRecord + 1, 0);
  return index;
}

Status Passes::MakeEditedName(const SlotRules& rules, int k, int32_t old_record,
                              PlaceVerdict verdict, EditedName* edited) {
  VORTANELLE_RETURN_IF_ERROR(s_.oldNames.ReadName(old_record, &edited->name));
  SlotEdits edits;
  s_.edits.EditName(rules, k, verdict, edited->name, &edits);
  VORTANELLE_RETURN_IF_ERROR(s_.tree.InsertName(edited->name, &edited->node));
  edited->changed = edits.count > 0;
  if (edited->changed) {
    edited->tallies = s_.log.TalliesFor(edits, s_.tree.StoredText(edited->node));
  }
  return Status::Ok();
}

// An old name that no edit touches always finds the same node: the one
// the record of changes has it kept in, by this slot kind or by an edit
// that left it as it was. So a name used a thousand times is looked up
// once, and only one entry by old record is read for it.
Status Passes::CarryUneditedName(int32_t old_record, RecordRef where, int32_t* new_record) {
  int32_t known = s_.log.KeptNode(old_record);
  if (known == 0) {
    std::array<char, kNameFieldLength> name;
    VORTANELLE_RETURN_IF_ERROR(s_.oldNames.ReadName(old_record, &name));
    VORTANELLE_RETURN_IF_ERROR(
        s_.tree.InsertName(std::string_view(name.data(), name.size()), &known));
  }
  *new_record = known;
  s_.log.NoteKept(old_record, known, where);
  return Status::Ok();
}

}  // namespace

Status RunPasses(const PassState& state, OldFile& individuals, NewFile& new_individuals,
                 OldFile& marriages, NewFile& new_marriages) {
  Passes passes(state);
  return passes.Run(individuals, new_individuals, marriages, new_marriages);
}

}  // namespace vortanelle
