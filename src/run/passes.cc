#include "run/passes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>

#include "paf/database_check.h"
#include "paf/records.h"
#include "run/meanwhile.h"
#include "run/work_queue.h"
#include "run/worker_pool.h"

namespace vortanelle {
namespace {

constexpr int64_t kProgressIntervalMillis = 50;
// More threads than this cost memory (each part counts its own notes)
// for little time.
constexpr int kMostThreads = 8;

// What the two passes need to know of their record kind.
template <class Record>
struct PassKind;

template <>
struct PassKind<IndividualRecord> {
  static constexpr char kPass = 'I';
  static constexpr size_t kSize = kIndividualRecordSize;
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
  static constexpr size_t kSize = kMarriageRecordSize;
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

// The old pointer in slot k of a record of kind Kind, or 0 past the last
// slot, where no name is held.
template <class Kind>
int32_t OldPointer(const uint8_t* bytes, int k) {
  if (k > Kind::kSlots) return 0;
  const int low = Kind::kOffsets[k - 1];
  return WordFromBytes(bytes[low], bytes[low + 1]);
}

// Sorts the keys in four pieces, each on a thread of its own, and then
// merges them, while the caller goes on.
std::future<std::vector<NameTree::SortKey>> SortInPieces(std::span<const NameTree::Key> keys) {
  using Sorted = std::vector<NameTree::SortKey>;
  std::array<std::future<Sorted>, 4> pieces;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t from = keys.size() * i / pieces.size();
    const size_t to = keys.size() * (i + 1) / pieces.size();
    pieces[i] = Meanwhile([piece = keys.subspan(from, to - from), first = from + 1] {
      return NameTree::SortedKeys(piece, static_cast<int32_t>(first));
    });
  }
  return Meanwhile([pieces = std::move(pieces)]() mutable {
    const Sorted low = NameTree::MergedKeys(pieces[0].get(), pieces[1].get());
    const Sorted high = NameTree::MergedKeys(pieces[2].get(), pieces[3].get());
    return NameTree::MergedKeys(low, high);
  });
}

// What the edits of a slot do depends only on the steps its rules name,
// the county verdict on the name of the slot after it, and whether it
// can set a "USA" mark: a class of slot. Every slot of one class with
// the same old name has the same outcome. Class 0, no edit at all, is
// that of every slot no edit looks at.
constexpr int kEditClasses = 4 * 3 * 2;

int VerdictIndex(PlaceVerdict verdict) {
  return verdict == PlaceVerdict::kUnitedStates ? 1 : verdict == PlaceVerdict::kLouisiana ? 2 : 0;
}
PlaceVerdict VerdictOfClass(int edit_class) {
  constexpr std::array<PlaceVerdict, 3> kVerdicts = {
      PlaceVerdict::kNone, PlaceVerdict::kUnitedStates, PlaceVerdict::kLouisiana};
  return kVerdicts[edit_class / 2 % 3];
}
bool ClassEdits(int edit_class) { return edit_class >= 6; }

// The classes of a pass's slots, but for the county verdict.
struct SlotClasses {
  std::array<uint8_t, kIndividualSlotCount + 2> base{};
  uint32_t county = 0;  // bit k: the class of slot k takes the verdict of slot k + 1

  explicit SlotClasses(const SlotRules& rules) {
    for (int k = 1; k <= kIndividualSlotCount; ++k) {
      if (rules.Unedited(k)) continue;
      const int steps = (rules.county[k] ? 1 : 0) + (rules.state[k] ? 2 : 0);
      base[k] = static_cast<uint8_t>(steps * 6 + (rules.usaMark[k] != kNoPlace ? 1 : 0));
      if (rules.county[k]) county |= 1u << k;
    }
  }
  bool TakesVerdict(int k) const { return (county >> k & 1) != 0; }

  // The class of slot k of a record, whose slot k + 1 holds `next`.
  int Of(int k, int32_t next, const PlaceEdits& edits) const {
    return TakesVerdict(k) ? base[k] + 2 * VerdictIndex(edits.CountyVerdictOf(next)) : base[k];
  }
};

// What a slot of one class that names one old name needs to know, found
// when the pass first meets the pair and shared by every later slot: in
// four bytes, so that the common slot reads one small table, the node and
// whether the slot has more to note. 0 while the pair is not met.
// A name kept as it was and setting no mark has its node there; any
// other has its outcome's place in outcomes_.
constexpr uint32_t kNodeBits = 0xFFFF;
constexpr uint32_t kOutcomeBit = 1u << 31;
constexpr uint32_t kOutcomeIndexBits = kOutcomeBit - 1;
constexpr uint32_t kMetBit = 1u << 30;  // met in the round in hand, not resolved yet

// What a changed name, or one that sets a mark, goes to and notes.
struct Outcome {
  int32_t node = 0;
  bool changed = false;  // by the edits
  bool usa = false;      // sets its place's "USA" mark, in a slot that can
  int tallyCount = 0;    // of the name's edits
  std::array<int32_t, 2> tallies{};
  int32_t removal = -1;  // the tally of a "USA" it takes out of level four
};

// A slot that names an old name in a class that was not known when its
// round began; the first of these for each pair fixes the order the names
// go into the tree.
struct FirstUse {
  uint16_t oldRecord;
  uint8_t editClass;
  uint8_t slot;
  uint32_t record;
};

// A name met for the first time in a round, made ready for the tree.
struct NewName {
  NameTree::Prepared text;
  bool usa = false;
};

// New names are made ready and put in a batch at a time, so that the room
// they need stays small and is used again.
constexpr size_t kNewNameBatch = 2048;
constexpr size_t kFewNewNames = 256;

// How often a piece noted a tally, and the first few records it did.
struct TallyUse {
  uint32_t places = 0;
  uint32_t lastRecord = 0;  // 0: none yet; record numbers start at 1
  uint8_t shown = 0;
};
struct TallyNote {
  int32_t tally;
  RecordRef where;
};

// One thread's share of a round, with what it found, kept apart so that
// the pieces can be taken together in file order. A piece keeps its
// counts from round to round. A cache line apart, as each is written by
// its own thread.
struct alignas(64) Piece {
  uint32_t first = 0, end = 0;  // records of the round in hand
  std::vector<FirstUse> fresh;
  bool failed = false;  // at a slot naming no record of the old name file
  uint32_t failedRecord = 0;
  int32_t failedPointer = 0;
  int64_t rewritten = 0, deleted = 0;
  std::vector<TallyUse> tallyUses;
  std::vector<TallyNote> tallyNotes;  // of this round
  Status checked;
  // For the names merged with others: their places, their uses in name
  // slots, and examples.
  std::vector<uint32_t> keptPlaces;
  std::vector<uint32_t> keptNameUses;
  std::vector<KeptExample> keptExamples;
  std::vector<uint8_t> keptShown;
};

// A round's records and where they lie in the file.
struct Round {
  std::string bytes;
  uint64_t start = 0;
  uint32_t first = 0;  // the number of its first record
};

// The tally id kept for the "USA" put into level four, which is found
// only once some record gets it.
constexpr int32_t kUsaPutTally = 0;

class Passes {
 public:
  explicit Passes(const PassState& state)
      : s_(state),
        pool_(state.threads > 0 ? state.threads
                                : std::clamp(static_cast<int>(std::thread::hardware_concurrency()),
                                             1, kMostThreads)),
        pieces_(pool_.size()),
        tallies_(1, nullptr) {}

  Status Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
             NewFile& new_marriages);

 private:
  template <class Record>
  Status RunPass(OldFile& source, NewFile& target, bool handle);
  template <class Record>
  Status CopyAndHandle(OldFile& source, NewFile& target, bool handle, ProgressCounter& progress);
  template <class Record>
  Status ReadRound(OldFile& source, uint64_t start, Round* round) const;
  template <class Record>
  void SplitRound(const Round& round);
  template <class Record>
  Status HandleRound(Round& round, const std::string& file_name, NewFile& target,
                     ProgressCounter& progress, uint64_t digested);
  template <class Record>
  void Scan(Piece& piece, const Round& round) const;
  Status ResolveRound(const SlotRules& rules, ProgressCounter& progress);
  void PrepareNames(const SlotRules& rules, size_t from, size_t to);
  Status InsertNames(size_t from, size_t to, ProgressCounter& progress);
  uint32_t& CodeOf(int edit_class, int32_t old_record);
  int32_t TallyId(EditTally* tally);
  template <class Record>
  void RewritePiece(Piece& piece, Round& round, int32_t name_count, const std::string& target_name);
  template <class Record>
  void RewriteRecord(Piece& piece, const SlotClasses& classes, uint8_t* bytes, RecordRef where);
  void NoteTally(Piece& piece, int32_t tally, RecordRef where) const;
  void GatherRound();
  template <class Record>
  void GatherPass();
  std::vector<uint8_t> MergedNames() const;
  template <class Record>
  Status CountMergedNames(OldFile& source, const std::vector<uint8_t>& merged);
  template <class Record>
  void CountMergedInPiece(Piece& piece, const Round& round, const std::vector<uint8_t>& merged);
  void GatherMergedNames();

  PassState s_;
  WorkerPool pool_;
  std::vector<Piece> pieces_;
  // The two rounds in hand, and the thread that reads, writes and
  // digests them: it ends first, whatever way the passes end.
  std::array<Round, 2> rounds_;
  WorkQueue files_;
  // By class and old record: what its slots need (see kNodeBits).
  std::array<std::vector<uint32_t>, kEditClasses> codes_;
  std::vector<Outcome> outcomes_;
  // The pairs a round meets first; the batch in hand of them made ready,
  // with the steps of the edits that changed them and, with choice 6, the
  // text whose mark takes level four out (by place in the batch).
  std::vector<FirstUse> new_uses_;
  std::array<NewName, kNewNameBatch> new_names_;
  std::array<SlotEdits, kNewNameBatch> new_edits_;
  std::array<std::string, kNewNameBatch> new_removed_;
  std::vector<EditTally*> tallies_;  // by tally id; kUsaPutTally first
  std::unordered_map<const EditTally*, int32_t> tally_ids_;
};

Status Passes::Run(OldFile& individuals, NewFile& new_individuals, OldFile& marriages,
                   NewFile& new_marriages) {
  if (s_.log.kept.size() <= static_cast<size_t>(kMaxNameRecord)) {
    s_.log.kept.resize(kMaxNameRecord + 1);
  }
  VORTANELLE_RETURN_IF_ERROR(s_.progress.BeginPass(PassKind<IndividualRecord>::kPass));
  VORTANELLE_RETURN_IF_ERROR(
      RunPass<IndividualRecord>(individuals, new_individuals, /*handle=*/true));
  if (s_.syncWhenWritten) new_individuals.file->SyncInBackground();
  // The names of the individuals are sorted for the links while the
  // marriages are handled; the few the marriages add are sorted after.
  auto sorted = SortInPieces(s_.tree.KeysSoFar());
  bool handle_marriages = marriages.size / kMarriageRecordSize >= 2;
  if (handle_marriages) {
    VORTANELLE_RETURN_IF_ERROR(s_.progress.BeginPass(PassKind<MarriageRecord>::kPass));
  }
  VORTANELLE_RETURN_IF_ERROR(RunPass<MarriageRecord>(marriages, new_marriages, handle_marriages));
  if (s_.syncWhenWritten) new_marriages.file->SyncInBackground();
  // Only once every name is in the tree is it known which old names share
  // a node; their places, the only ones the record of changes shows, are
  // counted in a second read, which few runs need.
  const std::vector<uint8_t> merged = MergedNames();
  if (!merged.empty()) {
    VORTANELLE_RETURN_IF_ERROR(CountMergedNames<IndividualRecord>(individuals, merged));
    if (handle_marriages) {
      VORTANELLE_RETURN_IF_ERROR(CountMergedNames<MarriageRecord>(marriages, merged));
    }
    GatherMergedNames();
  }
  s_.tree.UseSorted(sorted.get());
  return Status::Ok();
}

template <class Record>
Status Passes::RunPass(OldFile& source, NewFile& target, bool handle) {
  ProgressCounter progress(s_.progress, s_.clock, PassKind<Record>::kPass,
                           static_cast<int64_t>(source.size / PassKind<Record>::kSize));
  for (Piece& piece : pieces_) piece = Piece{};
  Status status = CopyAndHandle<Record>(source, target, handle, progress);
  if (status.ok() && handle) GatherPass<Record>();
  Status drawn = progress.Settle();
  return status.ok() ? drawn : status;
}

// Copies the file round by round into its new file, rewriting the name
// slots of each live record from record 1 on when `handle` is set.
//
// The file's reads and writes and the digests go to a thread of their
// own, in the order a pass one round at a time makes them but each a step
// ahead: the next round is read, and the last one written, while this
// thread works out the names. The digest of each round read is taken
// beside that of the round written before it, and waited for only before
// the round is rewritten in place. An error is given at its place in the
// one-by-one order: a write that failed before all else of later rounds.
template <class Record>
Status Passes::CopyAndHandle(OldFile& source, NewFile& target, bool handle,
                             ProgressCounter& progress) {
  constexpr size_t kBlock = kBlockRecords * PassKind<Record>::kSize;
  std::array<Status, 2> reads;
  Status written_failure;  // the first write that failed
  auto read_ahead = [&](uint64_t start) {
    const size_t at = start / kBlock % rounds_.size();
    return files_.Add([this, &source, &status = reads[at], &round = rounds_[at], start] {
      status = ReadRound<Record>(source, start, &round);
    });
  };
  // Waits for all that was handed over: a failed write comes first.
  auto in_order = [&](Status status) {
    files_.WaitFor(files_.added());
    return written_failure.ok() ? status : written_failure;
  };
  std::string_view written;
  uint64_t read = source.size > 0 ? read_ahead(0) : 0;
  for (uint64_t start = 0; start < source.size; start += kBlock) {
    const size_t at = start / kBlock % rounds_.size();
    Round& round = rounds_[at];
    files_.WaitFor(read);
    if (!reads[at].ok()) return in_order(reads[at]);
    const uint64_t digested =
        files_.Add([&source, &target, bytes = std::string_view(round.bytes), written] {
          ChecksumStream::AddSideBySide(source.digest, bytes, target.digest, written);
        });
    if (start + kBlock < source.size) read = read_ahead(start + kBlock);
    if (handle) {
      SplitRound<Record>(round);
      pool_.ForEach(static_cast<int>(pieces_.size()),
                    [&](int i) { Scan<Record>(pieces_[i], round); });
      Status handled = HandleRound<Record>(round, source.name, target, progress, digested);
      if (!handled.ok()) return in_order(handled);
    }
    // The disk takes the rounds while the rest is worked out, so the sync
    // at the end has little left to wait for.
    files_.Add([&target, &written_failure, &round] {
      Status status = target.Write(round.start, round.bytes);
      if (status.ok()) target.file->StartSync();
      if (written_failure.ok()) written_failure = status;
    });
    written = round.bytes;
  }
  Status status = in_order(Status::Ok());
  target.digest.Add(written);
  return status;
}

template <class Record>
Status Passes::ReadRound(OldFile& source, uint64_t start, Round* round) const {
  constexpr size_t kSize = PassKind<Record>::kSize;
  const size_t want =
      static_cast<size_t>(std::min<uint64_t>(kBlockRecords * kSize, source.size - start));
  round->bytes.resize(want);
  round->start = start;
  round->first = static_cast<uint32_t>(start / kSize);
  size_t got = 0;
  VORTANELLE_RETURN_IF_ERROR(source.file->ReadAt(start, round->bytes.data(), want, &got));
  if (got < want) return Status::Error(kShortRead, source.name, {}, (start + got) / kSize);
  return Status::Ok();
}

// The round's whole records from record 1 on, shared among the pieces.
template <class Record>
void Passes::SplitRound(const Round& round) {
  const uint32_t first = std::max<uint32_t>(round.first, 1);
  const auto end =
      static_cast<uint32_t>(round.first + round.bytes.size() / PassKind<Record>::kSize);
  const uint32_t records = end > first ? end - first : 0;
  const auto count = static_cast<uint32_t>(pieces_.size());
  for (uint32_t i = 0; i < count; ++i) {
    Piece& piece = pieces_[i];
    piece.first = first + static_cast<uint32_t>(uint64_t{records} * i / count);
    piece.end = first + static_cast<uint32_t>(uint64_t{records} * (i + 1) / count);
    piece.fresh.clear();
    piece.failed = false;
    piece.tallyNotes.clear();
  }
}

// Once the pieces have scanned the round: its new names go into the tree
// in the order the slots first use them, the order a pass through the
// records one by one would meet them, and the pieces rewrite the round.
// The clock and the stop flag are looked at once a round. What ends the
// pass early is given at its place in that order: a full tree, a slot
// naming no record, or a partial record at the end of the file.
template <class Record>
Status Passes::HandleRound(Round& round, const std::string& file_name, NewFile& target,
                           ProgressCounter& progress, uint64_t digested) {
  using Kind = PassKind<Record>;
  const size_t begin = round.first == 0 ? Kind::kSize : 0;  // record 0 is the header
  if (begin >= round.bytes.size()) return Status::Ok();
  const uint32_t first = round.first + static_cast<uint32_t>(begin / Kind::kSize);
  const auto whole = static_cast<uint32_t>(round.first + round.bytes.size() / Kind::kSize);
  const bool partial = round.bytes.size() % Kind::kSize != 0;
  VORTANELLE_RETURN_IF_ERROR(progress.Show(first));
  VORTANELLE_RETURN_IF_ERROR(StopRequested(s_.clock));
  progress.Reach(static_cast<int64_t>(whole) - 1);
  VORTANELLE_RETURN_IF_ERROR(ResolveRound(Kind::Rules(s_.edits), progress));
  if (partial) {
    progress.Reach(whole);
    return Status::Error(kShortRead, file_name, {}, whole);
  }
  const int32_t name_count = s_.tree.record_count();
  files_.WaitFor(digested);  // of the bytes as read
  pool_.ForEach(static_cast<int>(pieces_.size()),
                [&](int i) { RewritePiece<Record>(pieces_[i], round, name_count, target.name); });
  for (const Piece& piece : pieces_) VORTANELLE_RETURN_IF_ERROR(piece.checked);
  GatherRound();
  return Status::Ok();
}

// Notes each slot of the piece whose pair of old name and class is not
// known yet, and stops at the first slot that names a record the old name
// file does not hold (for a county slot, the record of the slot after it,
// which the verdict reads).
template <class Record>
void Passes::Scan(Piece& piece, const Round& round) const {
  using Kind = PassKind<Record>;
  const SlotClasses classes(Kind::Rules(s_.edits));
  const auto* bytes = reinterpret_cast<const uint8_t*>(round.bytes.data());
  for (uint32_t record = piece.first; record < piece.end; ++record) {
    const uint8_t* at = bytes + size_t{record - round.first} * Kind::kSize;
    if (IsDeletedFlag(at[Kind::kFlagOffset])) continue;
    for (int k = 1; k <= Kind::kSlots; ++k) {
      const int32_t old_record = OldPointer<Kind>(at, k);
      if (old_record == 0) continue;
      const int32_t next = OldPointer<Kind>(at, k + 1);
      const int32_t bad = !s_.oldNames.Holds(old_record)                        ? old_record
                          : classes.TakesVerdict(k) && !s_.oldNames.Holds(next) ? next
                                                                                : 0;
      if (bad != 0) {
        piece.failed = true;
        piece.failedRecord = record;
        piece.failedPointer = bad;
        return;
      }
      const int edit_class = classes.Of(k, next, s_.edits);
      const std::vector<uint32_t>& codes = codes_[edit_class];
      if (!codes.empty() && codes[old_record] != 0) continue;
      piece.fresh.push_back({static_cast<uint16_t>(old_record), static_cast<uint8_t>(edit_class),
                             static_cast<uint8_t>(k), record});
    }
  }
}

// The pieces' new pairs in file order, each once, up to the first piece
// that stopped at a bad slot; their texts are read, edited and made ready,
// on the threads for a batch of many, and go into the tree here.
Status Passes::ResolveRound(const SlotRules& rules, ProgressCounter& progress) {
  new_uses_.clear();
  const Piece* failed = nullptr;
  for (const Piece& piece : pieces_) {
    for (const FirstUse& use : piece.fresh) {
      uint32_t& code = CodeOf(use.editClass, use.oldRecord);
      if (code != 0) continue;
      code = kMetBit;
      new_uses_.push_back(use);
    }
    if (piece.failed) {
      failed = &piece;
      break;
    }
  }
  for (size_t from = 0; from < new_uses_.size(); from += kNewNameBatch) {
    const size_t to = std::min(new_uses_.size(), from + kNewNameBatch);
    // A few names are read faster than the threads are set to work.
    if (to - from >= kFewNewNames) {
      const size_t parts = pieces_.size(), size = (to - from + parts - 1) / parts;
      pool_.ForEach(static_cast<int>(parts), [&](int i) {
        PrepareNames(rules, std::min(to, from + i * size), std::min(to, from + (i + 1) * size));
      });
    } else {
      PrepareNames(rules, from, to);
    }
    VORTANELLE_RETURN_IF_ERROR(InsertNames(from, to, progress));
  }
  if (failed != nullptr) {
    progress.Reach(failed->failedRecord);
    NameField name;
    return s_.oldNames.ReadName(failed->failedPointer, &name);
  }
  return Status::Ok();
}

uint32_t& Passes::CodeOf(int edit_class, int32_t old_record) {
  std::vector<uint32_t>& codes = codes_[edit_class];
  if (codes.empty()) codes.assign(kMaxNameRecord + 1, 0);
  return codes[old_record];
}

// New uses from to to - 1, into the batch.
void Passes::PrepareNames(const SlotRules& rules, size_t from, size_t to) {
  NameField name;
  for (size_t i = from; i < to; ++i) {
    const FirstUse& use = new_uses_[i];
    const size_t at = i % kNewNameBatch;
    NewName& fresh = new_names_[at];
    static_cast<void>(s_.oldNames.ReadName(use.oldRecord, &name));
    new_edits_[at].count = 0;
    if (ClassEdits(use.editClass)) {
      s_.edits.EditName(rules, use.slot, VerdictOfClass(use.editClass), name, &new_edits_[at]);
    }
    NameTree::Prepare(name, &fresh.text);
    fresh.usa = use.editClass % 2 == 1 && s_.edits.MarksUsa(use.oldRecord, name);
    if (fresh.usa && s_.edits.usa_choice() == UsaChoice::kRemove) {
      new_removed_[at].assign(TextBeforeNul(name));
    }
  }
}

// In order, each table entry fetched a few names ahead.
Status Passes::InsertNames(size_t from, size_t to, ProgressCounter& progress) {
  constexpr size_t kAhead = 8;
  for (size_t i = from; i < to; ++i) {
    if (i + kAhead < to) s_.tree.Prefetch(new_names_[(i + kAhead) % kNewNameBatch].text);
    const FirstUse& use = new_uses_[i];
    const size_t at = i % kNewNameBatch;
    const NewName& fresh = new_names_[at];
    int32_t node = 0;
    Status inserted = s_.tree.InsertPrepared(fresh.text, &node);
    if (!inserted.ok()) {
      progress.Reach(use.record);
      return inserted;
    }
    const SlotEdits& steps = new_edits_[at];
    uint32_t code = static_cast<uint32_t>(node);
    if (steps.count > 0 || fresh.usa) {
      Outcome outcome;
      outcome.node = node;
      outcome.changed = steps.count > 0;
      outcome.usa = fresh.usa;
      if (outcome.changed) {
        EditTallies found = s_.log.TalliesFor(steps, s_.tree.StoredText(node));
        outcome.tallyCount = found.count;
        for (int t = 0; t < found.count; ++t) {
          // Each pair is used at least once, so its cuts count.
          found.tallies[t]->shortened = found.tallies[t]->shortened || found.cut[t];
          outcome.tallies[t] = TallyId(found.tallies[t]);
        }
      }
      if (fresh.usa && s_.edits.usa_choice() == UsaChoice::kRemove) {
        outcome.removal =
            TallyId(s_.log.TallyFor(EditKind::kUsaRemoved, new_removed_[at], "").tallies[0]);
      }
      code = kOutcomeBit | static_cast<uint32_t>(outcomes_.size());
      outcomes_.push_back(outcome);
    }
    if (steps.count == 0) s_.log.kept[use.oldRecord].node = static_cast<uint16_t>(node);
    codes_[use.editClass][use.oldRecord] = code;
    if (use.oldRecord < s_.used.size()) s_.used[use.oldRecord] = 1;
  }
  return Status::Ok();
}

int32_t Passes::TallyId(EditTally* tally) {
  auto [it, added] = tally_ids_.emplace(tally, static_cast<int32_t>(tallies_.size()));
  if (added) tallies_.push_back(tally);
  return it->second;
}

template <class Record>
void Passes::RewritePiece(Piece& piece, Round& round, int32_t name_count,
                          const std::string& target_name) {
  using Kind = PassKind<Record>;
  const SlotClasses classes(Kind::Rules(s_.edits));
  piece.tallyUses.resize(tallies_.size());
  auto* bytes = reinterpret_cast<uint8_t*>(round.bytes.data());
  for (uint32_t record = piece.first; record < piece.end; ++record) {
    uint8_t* at = bytes + size_t{record - round.first} * Kind::kSize;
    if (IsDeletedFlag(at[Kind::kFlagOffset])) {
      ++piece.deleted;
      continue;
    }
    ++piece.rewritten;
    RewriteRecord<Record>(piece, classes, at, RecordRef{Kind::kPass, record});
  }
  // Checked as it goes out: a slot can only name a node the tree holds.
  const size_t from = size_t{piece.first - round.first} * Kind::kSize;
  const size_t to = size_t{piece.end - round.first} * Kind::kSize;
  piece.checked = CheckRecordSlots(std::string_view(round.bytes).substr(from, to - from),
                                   Kind::kSize, piece.first, name_count, target_name);
}

// The slots in ascending order: a county slot's class reads the slot
// after it, which still holds the old pointer. Then the "USA" marks of
// the record's places are applied to level four.
template <class Record>
void Passes::RewriteRecord(Piece& piece, const SlotClasses& classes, uint8_t* bytes,
                           RecordRef where) {
  using Kind = PassKind<Record>;
  const SlotRules& rules = Kind::Rules(s_.edits);
  std::array<int32_t, 4> marked_by{-1, -1, -1, -1};
  for (int k = 1; k <= Kind::kSlots; ++k) {
    const int32_t old_record = OldPointer<Kind>(bytes, k);
    if (old_record == 0) continue;
    const int edit_class = classes.Of(k, OldPointer<Kind>(bytes, k + 1), s_.edits);
    const uint32_t code = codes_[edit_class][old_record];
    int32_t node = static_cast<int32_t>(code & kNodeBits);
    if (code & kOutcomeBit) {
      const auto id = static_cast<int32_t>(code & kOutcomeIndexBits);
      const Outcome& outcome = outcomes_[id];
      node = outcome.node;
      for (int i = 0; i < outcome.tallyCount; ++i) NoteTally(piece, outcome.tallies[i], where);
      if (outcome.usa && rules.usaMark[k] != kNoPlace) marked_by[rules.usaMark[k]] = id;
    }
    const int low = Kind::kOffsets[k - 1];
    PutSlotValue(bytes, node, low, low + 1);
  }
  for (int place = 0; place < rules.places; ++place) {
    if (marked_by[place] < 0) continue;
    const int low = rules.levelFourOffset[place];
    const bool empty = WordFromBytes(bytes[low], bytes[low + 1]) == 0;
    if (s_.edits.usa_choice() == UsaChoice::kPut && empty) {
      PutSlotValue(bytes, kUsaRecord, low, low + 1);
      NoteTally(piece, kUsaPutTally, where);
    } else if (s_.edits.usa_choice() == UsaChoice::kRemove) {
      PutSlotValue(bytes, 0, low, low + 1);
      NoteTally(piece, outcomes_[marked_by[place]].removal, where);
    }
  }
}

// A record that has the same edit in several slots counts once among the
// examples.
void Passes::NoteTally(Piece& piece, int32_t tally, RecordRef where) const {
  TallyUse& use = piece.tallyUses[tally];
  ++use.places;
  if (use.shown < Examples::kMost && use.lastRecord != where.number) {
    ++use.shown;
    use.lastRecord = where.number;
    piece.tallyNotes.push_back({tally, where});
  }
}

// The round's examples in file order, so the record of changes reads as
// if one thread had gone through the file.
void Passes::GatherRound() {
  for (const Piece& piece : pieces_) {
    for (const TallyNote& note : piece.tallyNotes) {
      if (tallies_[note.tally] == nullptr) {
        tallies_[kUsaPutTally] = s_.log.TallyFor(EditKind::kUsaPut, "", "USA").tallies[0];
      }
      tallies_[note.tally]->examples.Add(note.where);
    }
  }
}

// The pieces' counts of the pass added up.
template <class Record>
void Passes::GatherPass() {
  using Kind = PassKind<Record>;
  for (const Piece& piece : pieces_) {
    s_.log.*Kind::kRewritten += piece.rewritten;
    s_.log.*Kind::kDeleted += piece.deleted;
    for (size_t i = 0; i < piece.tallyUses.size(); ++i) {
      if (piece.tallyUses[i].places > 0) tallies_[i]->places += piece.tallyUses[i].places;
    }
  }
}

// By old record: kept in a node another old name went into too. The
// root's old record counts as kept in the root, as the record of changes
// counts it; marking one name too many only counts places unused. Empty
// when no names were merged.
std::vector<uint8_t> Passes::MergedNames() const {
  const std::vector<KeptName>& kept = s_.log.kept;
  auto kept_in = [&kept](size_t old_record) -> int32_t {
    return old_record == 1 && kept[1].node == 0 ? 1 : kept[old_record].node;
  };
  std::vector<uint8_t> group(s_.tree.record_count(), 0);
  bool any = false;
  for (size_t old_record = 1; old_record < kept.size(); ++old_record) {
    const int32_t node = kept_in(old_record);
    if (node != 0 && group[node] < 2) any = ++group[node] == 2 || any;
  }
  if (!any) return {};
  std::vector<uint8_t> merged(kept.size(), 0);
  for (size_t old_record = 1; old_record < kept.size(); ++old_record) {
    const int32_t node = kept_in(old_record);
    merged[old_record] = node != 0 && group[node] >= 2;
  }
  return merged;
}

// Reads the old file again, round by round, for the places that kept a
// merged name; the file must read as it did the first time.
template <class Record>
Status Passes::CountMergedNames(OldFile& source, const std::vector<uint8_t>& merged) {
  constexpr size_t kBlock = kBlockRecords * PassKind<Record>::kSize;
  ChecksumStream again;
  Round round;
  for (uint64_t start = 0; start < source.size; start += kBlock) {
    VORTANELLE_RETURN_IF_ERROR(ReadRound<Record>(source, start, &round));
    SplitRound<Record>(round);
    pool_.ForEach(static_cast<int>(pieces_.size()) + 1, [&](int i) {
      if (i == static_cast<int>(pieces_.size())) return again.Add(round.bytes);
      CountMergedInPiece<Record>(pieces_[i], round, merged);
    });
  }
  if (again.Value() != source.digest.Value()) {
    return Status::Said(kChangedUnderneath, source.name,
                        source.name + " changed while VORTANELLE was working on it");
  }
  return Status::Ok();
}

template <class Record>
void Passes::CountMergedInPiece(Piece& piece, const Round& round,
                                const std::vector<uint8_t>& merged) {
  using Kind = PassKind<Record>;
  const SlotClasses classes(Kind::Rules(s_.edits));
  if (piece.keptPlaces.empty()) {
    piece.keptPlaces.assign(kMaxNameRecord + 1, 0);
    piece.keptNameUses.assign(kMaxNameRecord + 1, 0);
    piece.keptShown.assign(kMaxNameRecord + 1, 0);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(round.bytes.data());
  for (uint32_t record = piece.first; record < piece.end; ++record) {
    const uint8_t* at = bytes + size_t{record - round.first} * Kind::kSize;
    if (IsDeletedFlag(at[Kind::kFlagOffset])) continue;
    const RecordRef where{Kind::kPass, record};
    for (int k = 1; k <= Kind::kSlots; ++k) {
      const int32_t old_record = OldPointer<Kind>(at, k);
      if (old_record == 0 || !merged[old_record]) continue;
      const int edit_class = classes.Of(k, OldPointer<Kind>(at, k + 1), s_.edits);
      const uint32_t code = codes_[edit_class][old_record];
      if ((code & kOutcomeBit) && outcomes_[code & kOutcomeIndexBits].changed) continue;
      const bool place = Kind::kPass == 'I' ? IsIndividualPlaceSlot(k) : IsMarriagePlaceSlot(k);
      ++(place ? piece.keptPlaces : piece.keptNameUses)[old_record];
      // A record that holds the name in several slots counts once.
      if (piece.keptShown[old_record] == Examples::kMost) continue;
      bool again = false;
      for (auto it = piece.keptExamples.rbegin();
           it != piece.keptExamples.rend() && it->where == where && !again; ++it) {
        again = it->oldRecord == old_record;
      }
      if (again) continue;
      piece.keptExamples.push_back({old_record, where});
      ++piece.keptShown[old_record];
    }
  }
}

// The pieces took their rounds in order, but their examples are
// gathered only at the end: each piece's list is in file order, and so
// is each name's examples once the pieces' lists are merged by record.
void Passes::GatherMergedNames() {
  std::vector<KeptName>& kept = s_.log.kept;
  std::vector<KeptExample> all;
  for (Piece& piece : pieces_) {
    for (size_t i = 0; i < piece.keptPlaces.size(); ++i) {
      kept[i].places += static_cast<int32_t>(piece.keptPlaces[i]);
      kept[i].nameUses += static_cast<int32_t>(piece.keptNameUses[i]);
    }
    all.insert(all.end(), piece.keptExamples.begin(), piece.keptExamples.end());
  }
  std::stable_sort(all.begin(), all.end(), [](const KeptExample& a, const KeptExample& b) {
    return a.where.pass != b.where.pass ? a.where.pass == 'I' : a.where.number < b.where.number;
  });
  for (const KeptExample& example : all) {
    KeptName& name = kept[example.oldRecord];
    if (name.examples == Examples::kMost) continue;
    s_.log.keptExamples.push_back(example);
    ++name.examples;
  }
}

}  // namespace

Status RunPasses(const PassState& state, OldFile& individuals, NewFile& new_individuals,
                 OldFile& marriages, NewFile& new_marriages) {
  // Its batches are too large for a thread's stack.
  auto passes = std::make_unique<Passes>(state);
  return passes->Run(individuals, new_individuals, marriages, new_marriages);
}

}  // namespace vortanelle
