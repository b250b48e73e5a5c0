#include "run/rebuild.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <memory>
#include <optional>
#include <deque>
#include <vector>

#include "paf/database_check.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "run/checksum.h"
#include "run/change_log.h"
#include "run/commit.h"
#include "run/place_edits.h"
#include "run/work_files.h"

namespace vortanelle {
namespace {

constexpr size_t kBlockRecords = 4096;
constexpr size_t kWriteBlockBytes = 1 << 20;
constexpr int kProgressColumn = 47;
constexpr int kIndividualProgressRow = 5;
constexpr int kMarriageProgressRow = 9;
constexpr int64_t kProgressIntervalMillis = 50;

// "Processing names in" and the next line read as one phrase.
constexpr PlacedLine kProgressScreen[] = {
    {25, 2, "***    STANDBY   ***", 1},
    {25, 4, "Processing names in ", 1},
    {20, 5, "Individual record  RIN # ", 1},
};
constexpr PlacedLine kMarriageLines[] = {
    {25, 8, "Processing names in ", 1},
    {21, 9, "Marriage record MRIN # ", 1},
};

// What the two passes need to know of their record kind.
template <class Record>
struct PassKind;

template <>
struct PassKind<IndividualRecord> {
  static constexpr char kPass = 'I';
  static constexpr int kSlots = kIndividualSlotCount;
  static constexpr const auto& kOffsets = kIndividualSlotOffsets;
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::individualsRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::individualsDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.individual_rules(); }
};

template <>
struct PassKind<MarriageRecord> {
  static constexpr char kPass = 'M';
  static constexpr int kSlots = kMarriageSlotCount;
  static constexpr const auto& kOffsets = kMarriageSlotOffsets;
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::marriagesRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::marriagesDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.marriage_rules(); }
};

// A file of the database as found in the directory.
struct OldFile {
  std::string name;  // as stored, or the usual name when missing
  std::unique_ptr<File> file;
  uint64_t size = 0;
  FileIdentity identity;  // as opened: any change since shows in it
  ChecksumStream digest;  // of every byte read, for the backup's manifest
};

// A file that the run writes beside the old ones, front to back; the
// digest of what was written tells whether it reads back the same and
// whether it is still what the journal names.
struct NewFile {
  std::string name;
  std::unique_ptr<File> file;
  ChecksumStream digest;
  uint64_t size = 0;

  Status Append(uint64_t offset, std::string_view bytes) {
    digest.Add(bytes);
    size = std::max<uint64_t>(size, offset + bytes.size());
    return file->WriteAt(offset, bytes.data(), bytes.size());
  }
};

// Shows the number of the record in hand at most every 50 ms, and always
// the last one when the pass ends, so the screen ends as if every number
// had been drawn.
class ProgressCounter {
 public:
  ProgressCounter(PassProgress& progress, char pass, int64_t records)
      : progress_(progress), pass_(pass), records_(records) {}

  // Called once a block: even a slow disk hands over a block of records
  // in well under 50 ms.
  Status Show(int64_t number) {
    pending_ = number;
    const bool drawn = drawn_number_ >= 0;
    int64_t now = progress_.NowMillis();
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
  char pass_;
  int64_t records_;
  int64_t pending_ = -1;
  int64_t drawn_number_ = -1;  // -1 until the first number is drawn
  int64_t last_draw_ = 0;
};

class Rebuild {
 public:
  Rebuild(PassProgress& progress, FileSystem& fs, const std::string& directory,
          const RunOptions& options, const RunSettings& settings, StopCheck stop,
          const std::tm& now)
      : progress_(progress),
        fs_(fs),
        dir_(directory),
        options_(options),
        settings_(settings),
        stop_(stop),
        now_(now),
        tree_(options.usaChoice == '5') {}

  // Whatever way the run ends, an exception included, what it made beside
  // the database goes unless the commit was decided and kept.
  ~Rebuild() {
    if (keep_work_files_) return;
    CloseAll();
    RemoveNewFiles();
  }

  Status Run(RebuildReport* report) {
    Status status = Prepare();
    if (status.ok()) status = RunPasses();
    if (status.ok()) status = FinishNewFiles(report);
    if (status.ok()) status = VerifyNewFiles();
    if (status.ok()) status = StopRequested();
    CommitPlan plan;
    if (status.ok()) status = ChooseBackupFolder(fs_, dir_, now_, &report->backupFolder);
    // A dry run ends here, its work files removed by the destructor; the
    // folder was only chosen, not made.
    if (settings_.dryRun) return status.ok() ? EndDryRun(report) : status;
    if (status.ok()) status = WriteChanges(report->backupFolder);
    if (status.ok()) status = WriteManifest();
    if (status.ok()) status = CheckUnchanged(/*by_name=*/false);
    if (status.ok()) status = CloseOldFiles();
    if (status.ok()) status = CheckUnchanged(/*by_name=*/true);
    if (status.ok()) status = MakePlan(report->backupFolder, &plan);
    if (status.ok()) status = WriteJournal(fs_, plan, PrivateLikePath());
    if (!status.ok()) return status;
    // Decided: from here a crash is finished at the next start, and a step
    // that fails twice has the done ones taken back.
    keep_work_files_ = true;
    CommitOutcome outcome = CommitOutcome::kStuck;
    status = ApplyJournal(fs_, plan, &outcome, &report->stuck);
    switch (outcome) {
      case CommitOutcome::kDone:
        return status;
      case CommitOutcome::kLeftOver:
        report->swapFailed = true;
        return Status::Ok();
      case CommitOutcome::kTakenBack:
        keep_work_files_ = false;
        return status;
      case CommitOutcome::kStuck:
        return status;
    }
    return status;
  }

 private:
  Status Prepare() {
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("NAME2.DAT", &names_));
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("INDIV2.DAT", &individuals_));
    VORTANELLE_RETURN_IF_ERROR(OpenOldFile("MARR2.DAT", &marriages_));
    pending_written_ = true;
    Status status = WritePendingList(
        fs_, dir_,
        {NewFileNameFor(names_.name), NewFileNameFor(individuals_.name),
         NewFileNameFor(marriages_.name), kChangesDraftName, kManifestDraftName},
        PrivateLikePath());
    if (!status.ok()) return DirectoryRefusal(status);
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(names_, &new_names_));
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(individuals_, &new_individuals_));
    VORTANELLE_RETURN_IF_ERROR(CreateNewFile(marriages_, &new_marriages_));
    return LoadOldNames();
  }

  Status OpenOldFile(const std::string& usual_name, OldFile* old) {
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, usual_name, &old->name));
    if (old->name.empty()) {
      old->name = usual_name;
      return Status::Error(ENOENT, usual_name);
    }
    // For reading and writing, though only read: a file the user made
    // read-only is not to be replaced.
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + old->name, OpenMode::kReadWrite, &old->file));
    Status status = old->file->Identify(&old->identity);
    old->size = old->identity.size;
    return status.ok() ? status : Status::Error(status.code(), old->name);
  }

  // The database file with the fewest rights, whose rights every file the
  // run writes for itself takes: none is more open than it.
  std::string PrivateLikePath() const {
    const OldFile* most_private = &individuals_;
    auto bits = [](const OldFile* f) { return std::popcount(f->identity.permissions); };
    for (const OldFile* f : {&marriages_, &names_}) {
      if (bits(f) < bits(most_private)) most_private = f;
    }
    return dir_ + most_private->name;
  }

  // A directory the user may not write in says so, not a work file's name.
  Status DirectoryRefusal(const Status& status) const {
    if (status.code() != EACCES && status.code() != EPERM && status.code() != EROFS) {
      return status;
    }
    return Status::Said(status.code(), dir_, "Cannot write in " + dir_ + ": " +
                                                 ErrorCodeText(status.code()));
  }

  // A database file changed by another program during the run would lose
  // that change: its identity must be what it was at the start, both as
  // opened and, last of all before the journal, under its name.
  Status CheckUnchanged(bool by_name) {
    for (OldFile* old : {&names_, &individuals_, &marriages_}) {
      FileIdentity now;
      Status status = by_name ? fs_.Identify(dir_ + old->name, &now) : old->file->Identify(&now);
      if (status.ok() && now == old->identity) continue;
      return Status::Said(kChangedUnderneath, old->name,
                          old->name + " changed while VORTANELLE was working on it");
    }
    return Status::Ok();
  }

  // The sizes and checksums of the files the backup folder will keep,
  // which an undo checks before it puts any back.
  // The database files were digested as the run read them.
  Status WriteManifest() {
    std::vector<ManifestEntry> kept;
    for (const OldFile* old : {&individuals_, &marriages_, &names_}) {
      kept.push_back({old->name, {old->size, old->digest.Value()}});
    }
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs_, dir_, "ALPHA.DAT", &alpha_));
    if (!alpha_.empty()) {
      // ALPHA.DAT goes whenever it is there; one the user may not read is
      // not checked, and an undo leaves it for PAF to make again.
      FileDigest digest;
      Status status = DigestFile(fs_, dir_ + alpha_, &digest);
      if (status.ok()) kept.push_back({alpha_, digest});
      if (!status.ok() && status.code() != EACCES && status.code() != EPERM) return status;
    }
    manifest_written_ = true;
    return WriteManifestDraft(fs_, dir_, kept, PrivateLikePath());
  }

  // The file that will replace `old`, with its permissions. An earlier
  // file of the name, in any case, is removed first: the new file is
  // created exclusively, so that no link is followed and nothing that is
  // not ours is truncated.
  Status CreateNewFile(const OldFile& old, NewFile* created) {
    const std::string name = NewFileNameFor(old.name);
    VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, name));
    created->name = name;
    Status status = fs_.CreateExclusive(dir_ + name, dir_ + old.name, &created->file);
    if (!status.ok()) created->name.clear();
    return status;
  }

  Status LoadOldNames() {
    // Slots reach record 65535 at most; nothing beyond it is ever read.
    uint64_t reach = std::min<uint64_t>(names_.size, (kMaxNameRecord + 1) * kNameNodeSize);
    std::string bytes(reach, '\0');
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(names_.file->ReadAt(0, bytes.data(), reach, &got));
    bytes.resize(got);
    names_.digest.Add(bytes);
    VORTANELLE_RETURN_IF_ERROR(DigestRest(names_, got));
    old_names_.emplace(std::move(bytes), names_.name, names_.size / kNameNodeSize);
    used_.assign(std::min<uint64_t>(names_.size / kNameNodeSize, kMaxNameRecord + 1), 0);
    log_.kept.resize(used_.size());
    log_.keptExamples.resize(used_.size());
    edits_.emplace(options_, *old_names_, &log_);
    return Status::Ok();
  }

  // The bytes of a file from `at` on that no pass reads, for its digest.
  Status DigestRest(OldFile& old, uint64_t at) {
    std::string block;
    for (; at < old.size; at += block.size()) {
      block.resize(static_cast<size_t>(std::min<uint64_t>(kWriteBlockBytes, old.size - at)));
      size_t got = 0;
      VORTANELLE_RETURN_IF_ERROR(old.file->ReadAt(at, block.data(), block.size(), &got));
      if (got < block.size()) return Status::Error(kShortRead, old.name, {}, at / kNameNodeSize);
      old.digest.Add(block);
    }
    return Status::Ok();
  }

  Status RunPasses() {
    VORTANELLE_RETURN_IF_ERROR(progress_.BeginPass(PassKind<IndividualRecord>::kPass));
    VORTANELLE_RETURN_IF_ERROR(
        RunPass<IndividualRecord>(individuals_, new_individuals_, /*handle=*/true));
    bool marriages = marriages_.size / kMarriageRecordSize >= 2;
    if (marriages) VORTANELLE_RETURN_IF_ERROR(progress_.BeginPass(PassKind<MarriageRecord>::kPass));
    return RunPass<MarriageRecord>(marriages_, new_marriages_, marriages);
  }

  // Copies the file block by block into its new file, rewriting the name
  // slots of each live record from record 1 on when `handle` is set.
  template <class Record>
  Status RunPass(OldFile& source, NewFile& target, bool handle) {
    ProgressCounter progress(progress_, PassKind<Record>::kPass,
                             static_cast<int64_t>(source.size / sizeof(Record{}.bytes)));
    Status status = CopyAndHandle<Record>(source, target, handle, progress);
    Status drawn = progress.Settle();
    return status.ok() ? drawn : status;
  }

  template <class Record>
  Status CopyAndHandle(OldFile& source, NewFile& target, bool handle,
                       ProgressCounter& progress) {
    constexpr size_t kSize = sizeof(Record{}.bytes);
    std::string block;
    for (uint64_t start = 0; start < source.size; start += kBlockRecords * kSize) {
      size_t want = static_cast<size_t>(
          std::min<uint64_t>(kBlockRecords * kSize, source.size - start));
      block.resize(want);
      size_t got = 0;
      VORTANELLE_RETURN_IF_ERROR(source.file->ReadAt(start, block.data(), want, &got));
      if (got < want) {
        return Status::Error(kShortRead, source.name, {}, (start + got) / kSize);
      }
      source.digest.Add(block);
      if (handle) {
        VORTANELLE_RETURN_IF_ERROR(
            HandleBlock<Record>(block, source.name, start / kSize, progress));
        // Checked as it goes out, while the block is at hand: a slot can
        // only name a node that the tree already holds.
        VORTANELLE_RETURN_IF_ERROR(CheckRecordSlots(block, kSize, start / kSize,
                                                    tree_.record_count(), target.name));
      }
      VORTANELLE_RETURN_IF_ERROR(target.Append(start, block));
      // The disk takes the blocks while the rest is worked out, so the
      // sync at the end has little left to wait for.
      target.file->StartSync();
    }
    return Status::Ok();
  }

  // Every record of the block from record 1 on; a partial record at the
  // end of the file fails its read like any short read. The clock and the
  // stop flag are looked at once a block, not once a record.
  template <class Record>
  Status HandleBlock(std::string& block, const std::string& file_name,
                     uint64_t first, ProgressCounter& progress) {
    constexpr size_t kSize = sizeof(Record{}.bytes);
    const size_t start = first == 0 ? kSize : 0;  // record 0 is the header
    if (start >= block.size()) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(progress.Show(static_cast<int64_t>(first + start / kSize)));
    VORTANELLE_RETURN_IF_ERROR(StopRequested());
    for (size_t at = start; at < block.size(); at += kSize) {
      const auto number = static_cast<int64_t>(first + at / kSize);
      progress.Reach(number);
      if (at + kSize > block.size()) {
        return Status::Error(kShortRead, file_name, {}, number);
      }
      Record record;
      std::memcpy(record.bytes.data(), block.data() + at, kSize);
      if (IsDeleted(record)) {
        ++(log_.*PassKind<Record>::kDeleted);
        continue;
      }
      ++(log_.*PassKind<Record>::kRewritten);
      const RecordRef where{PassKind<Record>::kPass, static_cast<uint32_t>(number)};
      VORTANELLE_RETURN_IF_ERROR(HandleRecord(record, where));
      std::memcpy(block.data() + at, record.bytes.data(), kSize);
    }
    return Status::Ok();
  }

  // The slots in ascending order; a classification made for one slot
  // reads a higher slot, which still points into the old name file.
  template <class Record>
  Status HandleRecord(Record& record, RecordRef where) {
    using Kind = PassKind<Record>;
    uint8_t* bytes = record.bytes.data();
    std::array<int32_t, kIndividualSlotCount + 2> old_pointers{};
    for (int k = 1; k <= Kind::kSlots; ++k) {
      const int low = Kind::kOffsets[k - 1];
      old_pointers[k] = WordFromBytes(bytes[low], bytes[low + 1]);
    }
    const SlotRules& rules = Kind::Rules(*edits_);
    for (int k = 1; k <= Kind::kSlots; ++k) {
      // Slot k is still as read: only lower slots have been rewritten.
      const int32_t old_record = old_pointers[k];
      if (old_record == 0) continue;
      if (old_record < static_cast<int32_t>(used_.size())) used_[old_record] = 1;
      int32_t new_record = 0;
      VORTANELLE_RETURN_IF_ERROR(
          rules.Unedited(k) ? CarryUneditedName(old_record, where, &new_record)
                            : CarryEditedName(rules, k, old_pointers, where, &new_record));
      const int low = Kind::kOffsets[k - 1];
      PutSlotValue(record.bytes, new_record, low, low + 1);
    }
    edits_->ApplyUsaLevelFour(rules, record, where);
    return Status::Ok();
  }

  Status CarryEditedName(const SlotRules& rules, int k,
                         const std::array<int32_t, kIndividualSlotCount + 2>& old_pointers,
                         RecordRef where, int32_t* new_record) {
    const int32_t old_record = old_pointers[k];
    // A slot past the end fails on its own record before the next is read.
    if (!old_names_->Holds(old_record)) return ReadNameError(old_record);
    PlaceVerdict verdict = PlaceVerdict::kNone;
    if (rules.county[k]) {
      VORTANELLE_RETURN_IF_ERROR(edits_->CountyVerdict(old_pointers[k + 1], &verdict));
    }
    const EditedName* edited = nullptr;
    VORTANELLE_RETURN_IF_ERROR(EditOnce(rules, k, old_record, verdict, &edited));
    if (edited->changed) {
      log_.NoteEdits(edited->tallies, where);
    } else {
      log_.NoteKept(old_record, edited->node, where);
    }
    *new_record = edited->node;
    return edits_->MarkUsa(rules, k, old_record, edited->name);
  }

  Status ReadNameError(int32_t old_record) const {
    NameField name;
    return old_names_->ReadName(old_record, &name);
  }

  // What the edits made of one old name in one kind of slot.
  struct EditedName {
    NameField name;  // as edited
    int32_t node = 0;
    bool changed = false;
    EditTallies tallies;  // where the places with these edits are counted
  };

  // The edits of a slot depend only on the old name, the steps its rules
  // name and the verdict, so each distinct such edit is made, looked up in
  // the tree and found in the record of changes once.
  Status EditOnce(const SlotRules& rules, int k, int32_t old_record, PlaceVerdict verdict,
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
  std::vector<int32_t>& EditedIndex(const SlotRules& rules, int k, PlaceVerdict verdict) {
    const int steps = (rules.county[k] ? 1 : 0) + (rules.state[k] ? 2 : 0);
    const int verdicts = verdict == PlaceVerdict::kUnitedStates ? 1
                         : verdict == PlaceVerdict::kLouisiana  ? 2
                                                                : 0;
    std::vector<int32_t>& index = edited_index_[steps * 3 + verdicts];
    if (index.empty()) index.assign(kMaxNameRecord + 1, 0);
    return index;
  }

  Status MakeEditedName(const SlotRules& rules, int k, int32_t old_record,
                        PlaceVerdict verdict, EditedName* edited) {
    VORTANELLE_RETURN_IF_ERROR(old_names_->ReadName(old_record, &edited->name));
    SlotEdits edits;
    edits_->EditName(rules, k, verdict, edited->name, &edits);
    VORTANELLE_RETURN_IF_ERROR(tree_.InsertName(edited->name, &edited->node));
    edited->changed = edits.count > 0;
    if (edited->changed) edited->tallies = log_.TalliesFor(edits, tree_.StoredText(edited->node));
    return Status::Ok();
  }

  // An old name that no edit touches always finds the same node, so its
  // new number is kept and a name used a thousand times is looked up once.
  Status CarryUneditedName(int32_t old_record, RecordRef where, int32_t* new_record) {
    int32_t& known = unedited_[old_record];
    if (known == 0) {
      std::array<char, kNameFieldLength> name;
      VORTANELLE_RETURN_IF_ERROR(old_names_->ReadName(old_record, &name));
      VORTANELLE_RETURN_IF_ERROR(tree_.InsertName(std::string_view(name.data(), name.size()), &known));
    }
    *new_record = known;
    log_.NoteKept(old_record, known, where);
    return Status::Ok();
  }

  Status StopRequested() const {
    int signal = stop_ ? stop_() : 0;
    if (signal == 0) return Status::Ok();
    return Status::StoppedBy(signal);
  }

  Status FinishNewFiles(RebuildReport* report) {
    report->oldCount = log_.oldNameRecords = old_names_->record_count();
    report->newCount = log_.newNameRecords = tree_.record_count();
    report->individualsRewritten = log_.individualsRewritten;
    report->marriagesRewritten = log_.marriagesRewritten;
    tree_.WriteTreeHeader(tree_.record_count());
    const std::string& bytes = tree_.bytes();
    for (size_t at = 0; at < bytes.size(); at += kWriteBlockBytes) {
      size_t n = std::min(kWriteBlockBytes, bytes.size() - at);
      VORTANELLE_RETURN_IF_ERROR(new_names_.Append(at, std::string_view(bytes).substr(at, n)));
    }
    new_names_.file->StartSync();
    for (NewFile* f : {&new_names_, &new_individuals_, &new_marriages_}) {
      VORTANELLE_RETURN_IF_ERROR(f->file->Sync());
      VORTANELLE_RETURN_IF_ERROR(f->file->Close());
      f->file.reset();
    }
    return Status::Ok();
  }

  // Reads the new files back as they are on the disk and checks them
  // before anything is put in place.
  Status VerifyNewFiles() {
    std::string names;
    VORTANELLE_RETURN_IF_ERROR(ReadWholeFile(fs_, dir_ + new_names_.name, &names));
    if (names != tree_.bytes()) {
      return Status::Error(kSelfCheck, new_names_.name, "it does not read back as written");
    }
    VORTANELLE_RETURN_IF_ERROR(CheckNameFile(names, new_names_.name));
    VORTANELLE_RETURN_IF_ERROR(VerifyRecordFile(new_individuals_, kIndividualRecordSize));
    return VerifyRecordFile(new_marriages_, kMarriageRecordSize);
  }

  // Their slots were checked on the way out; what comes back must be
  // what went out.
  Status VerifyRecordFile(const NewFile& file, size_t record_size) {
    std::unique_ptr<File> opened;
    VORTANELLE_RETURN_IF_ERROR(fs_.Open(dir_ + file.name, OpenMode::kRead, &opened));
    uint64_t size = 0;
    VORTANELLE_RETURN_IF_ERROR(opened->Size(&size));
    std::string block;
    ChecksumStream read_back;
    for (uint64_t start = 0; start < size; start += kBlockRecords * record_size) {
      block.resize(static_cast<size_t>(std::min<uint64_t>(kBlockRecords * record_size, size - start)));
      size_t got = 0;
      VORTANELLE_RETURN_IF_ERROR(opened->ReadAt(start, block.data(), block.size(), &got));
      if (got < block.size()) return Status::Error(kShortRead, file.name, {}, start / record_size);
      read_back.Add(block);
    }
    if (read_back.Value() != file.digest.Value()) {
      return Status::Error(kSelfCheck, file.name, "it does not read back as written");
    }
    return opened->Close();
  }

  Status CloseOldFiles() {
    for (OldFile* f : {&names_, &individuals_, &marriages_}) {
      if (!f->file) continue;
      Status status = f->file->Close();
      f->file.reset();
      VORTANELLE_RETURN_IF_ERROR(status);
    }
    return Status::Ok();
  }

  // Written beside the database before the commit and moved into the
  // backup folder by it, so that a run that did not commit leaves none.
  Status WriteChanges(const std::string& folder) {
    VORTANELLE_RETURN_IF_ERROR(RemoveEntryIfPresent(fs_, dir_, kChangesDraftName));
    changes_written_ = true;
    return WritePrivateFile(fs_, dir_ + kChangesDraftName, PrivateLikePath(),
                            ChangesText(folder));
  }

  // The record of changes as the commit would keep it, after the same
  // check that no database file changed meanwhile.
  Status EndDryRun(RebuildReport* report) {
    VORTANELLE_RETURN_IF_ERROR(CheckUnchanged(/*by_name=*/false));
    report->changes = ChangesText(report->backupFolder);
    return Status::Ok();
  }

  std::string ChangesText(const std::string& folder) {
    log_.SettleNames(*old_names_, used_, tree_, options_.usaChoice == '5');
    ChangeLogContext context;
    context.when = now_;
    context.directory = dir_;
    context.backupFolder = folder;
    context.options = options_;
    context.codePage = settings_.codePage;
#ifdef _WIN32
    context.lineEnd = "\r\n";
#endif
    return FormatChangeLog(log_, context);
  }

  // The old files and the record of the changes go into the backup folder
  // first, so that the folder is complete before any new file is in place.
  // ALPHA.DAT indexes the old names: it goes whenever it is there; a move
  // needs no reading, so one that cannot be opened goes too.
  Status MakePlan(const std::string& folder, CommitPlan* plan) {
    SwapFiles files;
    files.folder = folder;
    files.kept = {individuals_.name, marriages_.name, names_.name};
    if (!alpha_.empty()) files.kept.push_back(alpha_);
    for (const auto& [made, old] : {std::pair{&new_individuals_, &individuals_},
                                    std::pair{&new_marriages_, &marriages_},
                                    std::pair{&new_names_, &names_}}) {
      files.replacements.push_back({made->name, old->name, {made->size, made->digest.Value()}});
    }
    *plan = MakeSwapPlan(dir_, files);
    return Status::Ok();
  }

  void CloseAll() {
    for (NewFile* f : {&new_names_, &new_individuals_, &new_marriages_}) {
      if (f->file) static_cast<void>(f->file->Close());
      f->file.reset();
    }
    static_cast<void>(CloseOldFiles());
  }

  void RemoveNewFiles() {
    for (NewFile* f : {&new_names_, &new_individuals_, &new_marriages_}) {
      if (!f->name.empty()) static_cast<void>(fs_.Remove(dir_ + f->name));
    }
    if (changes_written_) static_cast<void>(fs_.Remove(dir_ + kChangesDraftName));
    if (manifest_written_) static_cast<void>(fs_.Remove(dir_ + kManifestDraftName));
    if (pending_written_) static_cast<void>(fs_.Remove(dir_ + kPendingName));
    if (pending_written_) static_cast<void>(fs_.SyncDirectory(dir_));
  }

  PassProgress& progress_;
  FileSystem& fs_;
  const std::string dir_;
  const RunOptions& options_;
  const RunSettings settings_;
  StopCheck stop_;
  const std::tm now_;
  NameTree tree_;
  ChangeLog log_;
  std::vector<uint8_t> used_;  // old name records that a live slot names
  bool changes_written_ = false;
  bool manifest_written_ = false;
  bool pending_written_ = false;
  bool keep_work_files_ = false;
  std::string alpha_;  // ALPHA.DAT as found, or empty
  std::optional<OldNameFile> old_names_;
  std::optional<PlaceEdits> edits_;
  std::vector<int32_t> unedited_ = std::vector<int32_t>(kMaxNameRecord + 1, 0);
  std::deque<EditedName> edited_;  // stays in place as it grows
  std::array<std::vector<int32_t>, 12> edited_index_;
  OldFile names_, individuals_, marriages_;
  NewFile new_names_, new_individuals_, new_marriages_;
};

}  // namespace

Status ScreenProgress::BeginPass(char pass) {
  if (pass == 'M') return WritePlacedLines(console_, kMarriageLines);
  VORTANELLE_RETURN_IF_ERROR(console_.Clear());
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console_, kProgressScreen));
  return console_.Flush();
}

Status ScreenProgress::ShowRecord(char pass, int64_t number, int64_t /*records*/) {
  const int row = pass == 'M' ? kMarriageProgressRow : kIndividualProgressRow;
  VORTANELLE_RETURN_IF_ERROR(console_.MoveTo(kProgressColumn, row));
  VORTANELLE_RETURN_IF_ERROR(WriteNumber(console_, number, 0));
  VORTANELLE_RETURN_IF_ERROR(console_.EndLine());
  return console_.Flush();
}

std::tm LocalTimeNow(LocalTime clock) {
  if (clock) return clock();
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

Status RebuildDatabase(PassProgress& progress, FileSystem& fs,
                       const std::string& directory, const RunOptions& options,
                       StopCheck stop, RebuildReport* report, LocalTime clock,
                       const RunSettings& settings) {
  Rebuild rebuild(progress, fs, directory, options, settings, stop, LocalTimeNow(clock));
  return rebuild.Run(report);
}

Status RebuildDatabase(Console& console, FileSystem& fs,
                       const std::string& directory, const RunOptions& options,
                       StopCheck stop, RebuildReport* report, LocalTime clock,
                       const RunSettings& settings) {
  ScreenProgress progress(console);
  return RebuildDatabase(progress, fs, directory, options, stop, report, clock, settings);
}

}  // namespace vortanelle
