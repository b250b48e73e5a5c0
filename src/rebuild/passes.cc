#include "rebuild/passes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome_texts.h"
#include "paf/database_check.h"
#include "paf/records.h"
#include "rebuild/pass_rules.h"

namespace vortanelle {
namespace {

constexpr int64_t kProgressIntervalMillis = 50;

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

// A write to the file since it was opened, or its replacement, shows in
// its identity; an edit whose last write was set back, in its status
// change time.
Status CheckUnchangedSinceOpened(const OldFile& source) {
  FileIdentity now;
  const Status status = source.file->Identify(&now);
  if (status.ok() && now.ShowsNoChangeSince(source.identity)) return Status::Ok();
  return ChangedWhileWorking(source.name);
}

// Feeds the records of the two files to the rules of a pass a block at a
// time, on the run's own thread: each block is read, its live records'
// slots rewritten in one walk, and written to the new file. What a pair
// of old name and class of slot goes to is worked out the first time the
// walk meets it, so the names go into the tree in the order a pass
// through the records one by one meets them.
class Passes {
 public:
  explicit Passes(const PassWork& work) : work_(work) {}

  Status Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
             NewFile& new_marriages);

 private:
  template <class Record>
  Status RunPass(OldFile& source, NewFile& target, bool rewrite_slots);
  template <class Record>
  Status CopyRewritingSlots(OldFile& source, NewFile& target, bool rewrite_slots,
                            ProgressCounter& progress);
  template <class Record>
  Status RewriteBlock(std::string& block, uint64_t first, const std::string& file_name,
                      const std::string& target_name, ProgressCounter& progress);
  Status CodeOf(const SlotRules& rules, const SlotClasses& classes, int edit_class, int k,
                int32_t old_record, int32_t next, uint32_t* code);
  Status Resolve(const SlotRules& rules, int edit_class, int k, int32_t old_record, uint32_t* code);
  void NoteTally(EditTally* tally, RecordRef where);
  void NoteKept(int32_t old_record, bool place, RecordRef where);
  // Gives each old record with a twin its counts.
  void NumberTwins(const std::vector<uint8_t>& twins);
  // Hands the kept names' counts to the record of changes.
  void SettleKeptCounts();
  std::vector<uint8_t> MergedNames() const;
  void GatherMergedNames(const std::vector<uint8_t>& merged);

  PassWork work_;
  // By class and old record: what its slots go to (see SlotCode); a
  // class's table is made when its first slot is met.
  std::array<std::vector<uint32_t>, kEditClasses> codes_;
  std::vector<SlotOutcome> outcomes_;
  EditTally* usa_put_ = nullptr;  // found once some record gets it
  // By old record with a twin, in record order: its uses that kept it as
  // it was and the first records among them (see ExampleCode). The slots
  // reach them in no order, so each name's are on one cache line rather
  // than two; they go into the record of changes once the passes are done.
  struct alignas(32) KeptCounts {
    int32_t places = 0;    // in place slots
    int32_t nameUses = 0;  // in name slots
    uint32_t examples = 0;
    std::array<uint32_t, Examples::kMost> first;
  };
  std::vector<KeptCounts> kept_;
  // By old record: 1 + its place in kept_ where another old name reads as
  // the same to the tree (FindNameTwins), 0 for the others, whose uses are
  // not counted.
  std::vector<uint16_t> twin_;
  // The name that Resolve edits, kept so that its room is made once.
  NameField name_;
};

// A record as one number: the pass in the top bit, then its number.
uint32_t ExampleCode(RecordRef where) { return (where.pass == 'M' ? 1u << 31 : 0) | where.number; }
RecordRef ExampleOf(uint32_t code) { return {(code >> 31) != 0 ? 'M' : 'I', code & ~(1u << 31)}; }

Status Passes::Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
                   NewFile& new_marriages) {
  // Tables by old record hold only the records the old file has: a slot
  // naming any other stops the pass before its record is looked up.
  if (work_.log.kept.size() < work_.oldNames.reach()) work_.log.kept.resize(work_.oldNames.reach());
  NumberTwins(work_.twins);
  VORTANELLE_RETURN_IF_ERROR(work_.progress.BeginPass(PassKind<IndividualRecord>::kPass));
  VORTANELLE_RETURN_IF_ERROR(
      RunPass<IndividualRecord>(individuals, new_individuals, /*rewrite_slots=*/true));
  const bool rewrite_marriages = marriages.size / kMarriageRecordSize >= 2;
  if (rewrite_marriages) {
    VORTANELLE_RETURN_IF_ERROR(work_.progress.BeginPass(PassKind<MarriageRecord>::kPass));
  }
  VORTANELLE_RETURN_IF_ERROR(RunPass<MarriageRecord>(marriages, new_marriages, rewrite_marriages));
  SettleKeptCounts();
  // Only once every name is in the tree is it known which old names share
  // a node; their places and examples, the only ones the record of changes
  // shows of names kept as they were, are counted as the passes go for
  // every name. They count only if the files are still those the passes
  // read, which their identities tell, as they do before the commit:
  // reading them again would tell no more.
  const std::vector<uint8_t> merged = MergedNames();
  if (merged.empty()) return Status::Ok();
  GatherMergedNames(merged);
  VORTANELLE_RETURN_IF_ERROR(CheckUnchangedSinceOpened(individuals));
  return CheckUnchangedSinceOpened(marriages);
}

template <class Record>
Status Passes::RunPass(OldFile& source, NewFile& target, bool rewrite_slots) {
  ProgressCounter progress(work_.progress, work_.clock, PassKind<Record>::kPass,
                           static_cast<int64_t>(source.size / PassKind<Record>::kSize));
  Status status = CopyRewritingSlots<Record>(source, target, rewrite_slots, progress);
  Status drawn = progress.Settle();
  return status.ok() ? drawn : status;
}

// Copies the file block by block into its new file, rewriting the name
// slots of each live record from record 1 on when `rewrite_slots` is set. The
// digest of each block written is taken beside that of the next block
// read, and the last one's after the loop.
template <class Record>
Status Passes::CopyRewritingSlots(OldFile& source, NewFile& target, bool rewrite_slots,
                                  ProgressCounter& progress) {
  constexpr size_t kSize = PassKind<Record>::kSize;
  std::string block, written;
  VORTANELLE_RETURN_IF_ERROR(
      ReadRecordBlocks(*source.file, source.name, 0, source.size, kSize, block,
                       [&](std::string& read, uint64_t first) {
                         ChecksumStream::AddSideBySide(source.digest, read, target.digest, written);
                         if (rewrite_slots) {
                           VORTANELLE_RETURN_IF_ERROR(RewriteBlock<Record>(read, first, source.name,
                                                                           target.name, progress));
                         }
                         VORTANELLE_RETURN_IF_ERROR(target.Write(first * kSize, read));
                         // The disk takes the blocks while the rest is worked out, so the
                         // sync at the end has little left to wait for.
                         target.file->StartSync();
                         read.swap(written);
                         return Status::Ok();
                       }));
  target.digest.Add(written);
  return Status::Ok();
}

// Every record of the block from record 1 on; a partial record at the
// end of the file fails its read like any short read. The clock and the
// stop flag are looked at once a block, not once a record. The slots are
// rewritten where they lie in the block, and checked as they go out: a
// slot can only name a node that the tree holds.
template <class Record>
Status Passes::RewriteBlock(std::string& block, uint64_t first, const std::string& file_name,
                            const std::string& target_name, ProgressCounter& progress) {
  using Kind = PassKind<Record>;
  const size_t begin = first == 0 ? Kind::kSize : 0;  // record 0 is the header
  if (begin >= block.size()) return Status::Ok();
  VORTANELLE_RETURN_IF_ERROR(progress.Show(static_cast<int64_t>(first + begin / Kind::kSize)));
  VORTANELLE_RETURN_IF_ERROR(StopRequested(work_.clock));
  const SlotRules& rules = Kind::Rules(work_.edits);
  const SlotClasses classes(rules);
  int64_t rewritten = 0, deleted = 0;
  int32_t highest = 0;  // of the nodes the slots now name
  Status status;
  for (size_t at = begin; at < block.size(); at += Kind::kSize) {
    const auto number = static_cast<uint32_t>(first + at / Kind::kSize);
    progress.Reach(number);
    if (at + Kind::kSize > block.size()) {
      status = Status::Error(kShortRead, file_name, {}, number);
      break;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(block.data() + at);
    if (IsDeletedFlag(bytes[Kind::kFlagOffset])) {
      ++deleted;
      continue;
    }
    ++rewritten;
    const RecordRef where{Kind::kPass, number};
    const bool whole = RewriteRecord<Kind>(
        rules, classes, work_.edits, outcomes_, bytes, highest,
        [&](int edit_class, int k, int32_t old_record, int32_t next) {
          // Most slots: a pair met before (so its old name was held), whose
          // verdict, if it takes one, reads a held name too.
          const std::vector<uint32_t>& codes = codes_[edit_class];
          uint32_t code = static_cast<size_t>(old_record) < codes.size() ? codes[old_record]
                                                                         : SlotCode::kNotMet;
          if (code != SlotCode::kNotMet &&
              (!classes.TakesVerdict(k) || work_.oldNames.Holds(next))) {
            return code;
          }
          status = CodeOf(rules, classes, edit_class, k, old_record, next, &code);
          return status.ok() ? code : SlotCode::kNotMet;
        },
        [&](EditTally* tally) { NoteTally(tally, where); },
        [&](int32_t old_record, int k) { NoteKept(old_record, Kind::IsPlaceSlot(k), where); });
    if (!whole) break;  // at the slot that failed, with its status
  }
  work_.log.*Kind::kRewritten += rewritten;
  work_.log.*Kind::kDeleted += deleted;
  VORTANELLE_RETURN_IF_ERROR(status);
  if (highest < work_.tree.record_count()) return Status::Ok();
  return CheckRecordSlots(block, Kind::kSize, first, work_.tree.record_count(), target_name);
}

// The code of a pair, worked out when the walk meets it first. A slot
// naming a record the old name file does not hold stops the pass (for a
// county slot, also the record of the slot after it, which the verdict
// reads).
Status Passes::CodeOf(const SlotRules& rules, const SlotClasses& classes, int edit_class, int k,
                      int32_t old_record, int32_t next, uint32_t* code) {
  const int32_t bad = !work_.oldNames.Holds(old_record)                        ? old_record
                      : classes.TakesVerdict(k) && !work_.oldNames.Holds(next) ? next
                                                                               : 0;
  if (bad != 0) {
    NameField name;
    return work_.oldNames.ReadName(bad, &name);
  }
  std::vector<uint32_t>& codes = codes_[edit_class];
  if (codes.empty()) codes.assign(work_.oldNames.reach(), SlotCode::kNotMet);
  uint32_t& known = codes[old_record];
  if (known == SlotCode::kNotMet) {
    VORTANELLE_RETURN_IF_ERROR(Resolve(rules, edit_class, k, old_record, &known));
  }
  *code = known;
  return Status::Ok();
}

// Reads the old name, edits it as slot k's class asks, and finds or adds
// it in the tree; what the record of changes counts for it is found once
// here, so that every later slot of the pair only adds to the counts.
Status Passes::Resolve(const SlotRules& rules, int edit_class, int k, int32_t old_record,
                       uint32_t* code) {
  std::array<char, kNameFieldLength> read;
  VORTANELLE_RETURN_IF_ERROR(work_.oldNames.ReadName(old_record, &read));
  // Most pairs go into the tree as read; only an edit or a mark needs the
  // name as a string.
  std::string_view name(read.data(), read.size());
  SlotEdits steps;
  bool usa = false;
  if (ClassEdits(edit_class) || ClassMarksUsa(edit_class)) {
    name_.assign(name);
    if (ClassEdits(edit_class) &&
        !work_.edits.EditName(rules, k, VerdictOfClass(edit_class), name_, &steps)) {
      return Status::Error(EIO, {}, "an unexpected fault: more place edit steps than a slot holds");
    }
    usa = ClassMarksUsa(edit_class) && work_.edits.MarksUsa(old_record, name_);
    name = name_;
  }
  int32_t node = 0;
  VORTANELLE_RETURN_IF_ERROR(work_.tree.InsertName(name, &node));
  if (old_record < static_cast<int32_t>(work_.used.size())) work_.used[old_record] = 1;
  if (steps.count == 0) work_.log.kept[old_record].node = static_cast<uint16_t>(node);
  // Only a name with a twin can share its node with another old name, and
  // only such a name's uses are shown.
  const bool counted = steps.count == 0 && twin_[old_record] != 0;
  if (steps.count == 0 && !usa) {
    *code = SlotCode::OfNode(node, counted);
    return Status::Ok();
  }
  SlotOutcome outcome;
  outcome.node = node;
  outcome.changed = steps.count > 0;
  outcome.usa = usa;
  outcome.counted = counted;
  if (outcome.changed) {
    const EditTallies found = work_.log.TalliesFor(steps, work_.tree.StoredText(node));
    outcome.tallyCount = found.count;
    outcome.tallies = found.tallies;
  }
  if (usa && work_.edits.usa_choice() == UsaChoice::kRemove) {
    outcome.removal = work_.log.TallyFor(EditKind::kUsaRemoved, TextBeforeNul(name), "").tallies[0];
  }
  *code = SlotCode::OfOutcome(outcomes_.size());
  outcomes_.push_back(outcome);
  return Status::Ok();
}

// A record that has the same edit in several slots counts once among the
// examples (Examples::Add).
void Passes::NoteTally(EditTally* tally, RecordRef where) {
  if (tally == nullptr) {
    if (usa_put_ == nullptr) usa_put_ = work_.log.TallyFor(EditKind::kUsaPut, "", "USA").tallies[0];
    tally = usa_put_;
  }
  tally->Note(where);
}

// A record that holds the name in several slots counts once among the
// examples.
void Passes::NoteKept(int32_t old_record, bool place, RecordRef where) {
  KeptCounts& name = kept_[twin_[old_record] - 1];
  ++(place ? name.places : name.nameUses);
  if (name.examples == Examples::kMost) return;
  const uint32_t code = ExampleCode(where);
  if (name.examples > 0 && name.first[name.examples - 1] == code) return;
  name.first[name.examples++] = code;
}

// At most 65535 old records have a twin, as record 0 has none, so each
// one's place in kept_ plus one fits the table.
void Passes::NumberTwins(const std::vector<uint8_t>& twins) {
  twin_.assign(twins.size(), 0);
  uint16_t count = 0;
  for (size_t old_record = 0; old_record < twins.size(); ++old_record) {
    if (twins[old_record] != 0) twin_[old_record] = ++count;
  }
  kept_.resize(count);
}

void Passes::SettleKeptCounts() {
  for (size_t old_record = 0; old_record < twin_.size(); ++old_record) {
    if (twin_[old_record] == 0) continue;
    const KeptCounts& counts = kept_[twin_[old_record] - 1];
    KeptName& name = work_.log.kept[old_record];
    name.places += counts.places;
    name.nameUses += counts.nameUses;
    name.examples = static_cast<uint8_t>(counts.examples);
  }
}

// By old record: kept in a node another old name went into too, the
// root's old record as NodeKeptIn has it; marking one name too many only
// counts places unused. Empty when no names were merged.
std::vector<uint8_t> Passes::MergedNames() const {
  const std::vector<KeptName>& kept = work_.log.kept;
  std::vector<uint8_t> group(work_.tree.record_count(), 0);
  bool any = false;
  for (size_t old_record = 1; old_record < kept.size(); ++old_record) {
    const int32_t node = NodeKeptIn(kept, old_record);
    if (node != 0 && group[node] < 2) any = ++group[node] == 2 || any;
  }
  if (!any) return {};
  std::vector<uint8_t> merged(kept.size(), 0);
  for (size_t old_record = 1; old_record < kept.size(); ++old_record) {
    const int32_t node = NodeKeptIn(kept, old_record);
    merged[old_record] = node != 0 && group[node] >= 2;
  }
  return merged;
}

// The examples of the merged names for the record of changes, each
// name's in file order.
void Passes::GatherMergedNames(const std::vector<uint8_t>& merged) {
  for (size_t old_record = 1; old_record < merged.size(); ++old_record) {
    // Every merged name has a twin, and only those have counts.
    if (!merged[old_record] || old_record >= twin_.size() || twin_[old_record] == 0) continue;
    const KeptCounts& name = kept_[twin_[old_record] - 1];
    for (uint32_t i = 0; i < name.examples; ++i) {
      work_.log.keptExamples.push_back(
          {static_cast<int32_t>(old_record), ExampleOf(name.first[i])});
    }
  }
}

}  // namespace

Status RunPasses(const PassWork& work, OldFile& individuals, NewFile& new_individuals,
                 OldFile& marriages, NewFile& new_marriages) {
  Passes passes(work);
  return passes.Run(individuals, new_individuals, marriages, new_marriages);
}

}  // namespace vortanelle
