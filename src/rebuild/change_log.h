// What a run changed, gathered while it runs and written as changes.txt
// into the backup folder, so that a user can read in any editor what was
// done to the database, look the changes up in PAF, and take them back.
//
// Every text is shown as the new name file stores it, so that what the
// user reads is what PAF will show. Counts and text only: nothing here
// reads or writes a file; the rebuild writes the text it formats.
#ifndef VORTANELLE_REBUILD_CHANGE_LOG_H_
#define VORTANELLE_REBUILD_CHANGE_LOG_H_

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "paf/code_page.h"
#include "paf/name_field.h"
#include "rebuild/run_options.h"

namespace vortanelle {

class NameTree;
class OldNameFile;

enum class EditKind {
  kCountyTermAdded,
  kCountyTermDeleted,
  kStateToCode,
  kCodeToState,
  kUsaPut,
  kUsaRemoved,
};

// A record to look a change up by in PAF: its pass letter ('I' for a
// RIN, 'M' for an MRIN) and number.
struct RecordRef {
  char pass = 'I';
  uint32_t number = 0;
  bool operator==(const RecordRef&) const = default;
};

// The first few records a change was made in.
struct Examples {
  static constexpr int kMost = 5;
  std::array<RecordRef, kMost> refs{};
  int count = 0;

  // Records come in ascending order; the same record twice counts once.
  void Add(RecordRef ref) {
    if (count == kMost || (count > 0 && refs[count - 1] == ref)) return;
    refs[count++] = ref;
  }
};

// The most steps the place edits take on the text of one slot: the
// county step, then the state step. Every array of a slot's steps or
// tallies is sized by it, and the classes of slots (pass_rules.h) encode
// which steps a slot takes under it: a new step raises it.
inline constexpr int kMostEditSteps = 2;

// What the place edits did to the text of one slot, step by step. Only
// steps that changed it are kept.
struct EditStep {
  EditKind kind = EditKind::kCountyTermAdded;
  NameField before;
  NameField after;
  bool shortened = false;  // letters of the name were cut to fit the term
};
struct SlotEdits {
  std::array<EditStep, kMostEditSteps> steps;
  int count = 0;
  // False for a step that changed the text when the slot already holds
  // kMostEditSteps: the step would be lost from the record of changes.
  [[nodiscard]] bool Add(EditKind kind, const NameField& before, const NameField& after,
                         bool shortened);
};

struct EditTally {
  int64_t places = 0;
  bool shortened = false;
  Examples examples;
  // One more place with the edit, in record `where`.
  void Note(RecordRef where) {
    ++places;
    examples.Add(where);
  }
};

// The tallies that the edits of one slot count into: found once for a
// distinct edit, so that every further place with the same edit only
// adds to the counts.
struct EditTallies {
  std::array<EditTally*, kMostEditSteps> tallies{};
  int count = 0;
};

// A name of the old file that some place kept unchanged, and the node of
// the new file it went to. Its places and examples are counted only when
// it shares the node with another old name: only those are shown.
struct KeptName {
  uint16_t node = 0;     // 0: no place kept it
  uint8_t examples = 0;  // how many of its places are in keptExamples
  int32_t places = 0;    // in place slots
  int32_t nameUses = 0;  // in name slots
};

// The node old record `old_record` went into as it was, 0 for none. Old
// record 1 is the root: it counts as kept in the new root unless a place
// took it elsewhere, whether or not a slot names it.
inline int32_t NodeKeptIn(const std::vector<KeptName>& kept, size_t old_record) {
  return old_record == 1 && kept[1].node == 0 ? 1 : kept[old_record].node;
}

// One of the first few records that kept an old name.
struct KeptExample {
  int32_t oldRecord = 0;
  RecordRef where;
};

// Old names that became one node: the same text, or equal once read as
// a node holds it (see merge_reason.h).
struct MergeNote {
  struct Variant {
    std::string text;  // as read, bytes after its end included
    int64_t places = 0;
    int64_t nameUses = 0;
  };
  std::vector<Variant> variants;  // in byte order of their texts
  std::string stored;
  Examples examples;  // places whose text changed its case
};

// How the names of the old file became those of the new one; the two
// sums hold: before = dropped + merged + replaced + carried, and
// after = carried + madeByEdits + addedForUsa.
struct NameCounts {
  int64_t before = 0;
  int64_t dropped = 0;   // no live record uses them
  int64_t merged = 0;    // went into another name's node
  int64_t replaced = 0;  // every place that used them was edited
  int64_t carried = 0;   // old names that are nodes of the new file
  int64_t madeByEdits = 0;
  int64_t addedForUsa = 0;
  int64_t after = 0;
};

// An edit as the record of changes counts it: (kind, old text, new text
// as stored).
using EditKey = std::tuple<EditKind, std::string, std::string>;
struct EditKeyHash {
  size_t operator()(const EditKey& key) const {
    const size_t before = std::hash<std::string>()(std::get<1>(key));
    const size_t after = std::hash<std::string>()(std::get<2>(key));
    return (before * 31 + after) * 8 + static_cast<size_t>(std::get<0>(key));
  }
};

struct ChangeLog {
  // The places each edit changed. Found by hash, as a run looks one up
  // for every distinct edited name; put in order only when written.
  std::unordered_map<EditKey, EditTally, EditKeyHash> edits;
  int64_t oldNameRecords = 0;
  int64_t newNameRecords = 0;
  int64_t individualsRewritten = 0;
  int64_t marriagesRewritten = 0;
  int64_t individualsDeleted = 0;
  int64_t marriagesDeleted = 0;
  // By old record number.
  std::vector<KeptName> kept;
  // Up to Examples::kMost records for each old name merged with others,
  // in the order of the files, gathered by name only at the end.
  std::vector<KeptExample> keptExamples;
  // Worked out by SettleNames at the end of the passes.
  NameCounts names;
  std::vector<MergeNote> merges;
  std::vector<std::string> droppedNames;  // sorted, case first ignored

  // The tallies of the edits of one slot whose text went into the node
  // that `stored` is the text of, marked cut where the steps cut the
  // name; each place with those edits is then noted on each tally
  // (EditTally::Note).
  EditTallies TalliesFor(const SlotEdits& slot, std::string_view stored);
  // The tally of one edit of a level-four pointer.
  EditTallies TallyFor(EditKind kind, std::string_view before, std::string_view after);
  // Works out the counts, the merges and the dropped names from the old
  // file, the old records that a live slot named, and the new tree.
  void SettleNames(const OldNameFile& old_names, const std::vector<uint8_t>& used,
                   const NameTree& tree, bool with_usa);
};

struct ChangeLogContext {
  std::tm when{};
  std::string directory;
  std::string backupFolder;
  RunOptions options;
  CodePage codePage = CodePage::k437;
  std::string lineEnd = "\n";
  // A dry run's preview: what the run would change, and how to make it.
  bool dryRun = false;
};

// The text of changes.txt, in UTF-8; for a dry run, the same record
// headed and ended as a preview.
std::string FormatChangeLog(const ChangeLog& log, const ChangeLogContext& context);

// The counts of a run that the list of backup folders shows, as a kept
// changes.txt states them; -1 for one it does not state.
struct RecordedCounts {
  int64_t nameRecordsBefore = -1;
  int64_t nameRecordsAfter = -1;
  int64_t individualsRewritten = -1;
  int64_t marriagesRewritten = -1;
  bool complete() const {
    return nameRecordsBefore >= 0 && nameRecordsAfter >= 0 && individualsRewritten >= 0 &&
           marriagesRewritten >= 0;
  }
};

// Reads the counts back from a text that FormatChangeLog wrote, under the
// labels it wrote them with.
RecordedCounts ReadRecordedCounts(std::string_view text);

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_CHANGE_LOG_H_
