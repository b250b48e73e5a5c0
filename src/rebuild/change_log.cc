#include "rebuild/change_log.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/lead_sort.h"
#include "paf/merge_reason.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"

namespace vortanelle {
namespace {

struct KindTitle {
  EditKind kind;
  const char* title;
};
constexpr std::array<KindTitle, 6> kKindTitles = {{
    {EditKind::kCountyTermAdded, "County or parish term added"},
    {EditKind::kCountyTermDeleted, "County or parish term deleted"},
    {EditKind::kStateToCode, "State name replaced by its postal code"},
    {EditKind::kCodeToState, "Postal code replaced by the state name"},
    {EditKind::kUsaPut, "\"USA\" put into level four"},
    {EditKind::kUsaRemoved, "\"USA\" taken out of level four"},
}};

// The line of each choice, by its value; none for kNone.
constexpr std::array<const char*, 3> kCountyTexts = {nullptr, "1 add the county term",
                                                     "2 delete county terms"};
constexpr std::array<const char*, 3> kStateTexts = {nullptr, "3 state names to postal codes",
                                                    "4 postal codes to state names"};
constexpr std::array<const char*, 3> kUsaTexts = {nullptr, "5 put \"USA\" in level four",
                                                  "6 remove \"USA\" from level four"};

template <class Choice>
const char* ChoiceText(const std::array<const char*, 3>& texts, Choice choice) {
  return texts[static_cast<size_t>(choice)];
}

// The labels of the counts that are read back (ReadRecordedCounts), each
// followed by ": " and the number: written and read only through these.
constexpr char kNameRecordsBeforeLabel[] = "Name records before";
constexpr char kNameRecordsAfterLabel[] = "Name records after";
constexpr char kIndividualsRewrittenLabel[] = "Individual records rewritten";
constexpr char kMarriagesRewrittenLabel[] = "Marriage records rewritten";

struct RecordedLabel {
  const char* label;
  int64_t RecordedCounts::*count;
};
constexpr std::array<RecordedLabel, 4> kRecordedLabels = {{
    {kNameRecordsBeforeLabel, &RecordedCounts::nameRecordsBefore},
    {kNameRecordsAfterLabel, &RecordedCounts::nameRecordsAfter},
    {kIndividualsRewrittenLabel, &RecordedCounts::individualsRewritten},
    {kMarriagesRewrittenLabel, &RecordedCounts::marriagesRewritten},
}};

bool RefBelow(const RecordRef& a, const RecordRef& b) {
  return a.pass != b.pass ? a.pass < b.pass : a.number < b.number;
}

// The text a node gets: before the first NUL, at most 16 characters.
std::string_view StoredPart(std::string_view text) {
  return TextBeforeNul(text).substr(0, kStoredNameLength);
}

// The lines of the record that come once for every name or edit are
// appended part by part to the text, without a string for each part.

// An edit's text; an empty one in words, as "" reads as a typing slip.
void AppendEditText(std::string& out, std::string_view text, CodePage page) {
  if (text.empty()) {
    out += "(empty)";
  } else {
    AppendQuotedText(text, page, out);
  }
}

void AppendNumber(std::string& out, int64_t n) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void AppendPlural(std::string& out, int64_t n, const char* one, const char* many) {
  AppendNumber(out, n);
  out += ' ';
  out += n == 1 ? one : many;
}

std::string Plural(int64_t n, const char* one, const char* many) {
  std::string out;
  AppendPlural(out, n, one, many);
  return out;
}

// " (RIN 4, 9; MRIN 2)", or nothing without examples.
void AppendExamples(std::string& out, const Examples& examples) {
  char pass = 0;
  for (int i = 0; i < examples.count; ++i) {
    const RecordRef& ref = examples.refs[i];
    if (ref.pass != pass) {
      out += pass == 0 ? " (" : "; ";
      out += ref.pass == 'M' ? "MRIN " : "RIN ";
      pass = ref.pass;
    } else {
      out += ", ";
    }
    AppendNumber(out, ref.number);
  }
  if (examples.count > 0) out += ')';
}

std::string Levels(PlaceLevel birth_death, PlaceLevel christening, PlaceLevel burial) {
  return std::string("birth & death ") + LevelDigit(birth_death) + ", christening " +
         LevelDigit(christening) + ", burial " + LevelDigit(burial);
}

class Writer {
 public:
  explicit Writer(std::string line_end) : end_(std::move(line_end)) {}
  // A line of the parts one after another, appended without joining them
  // first.
  template <class... Parts>
  void Line(const Parts&... parts) {
    (out_.append(std::string_view(parts)), ...);
    out_ += end_;
  }
  // The text, for a line appended to it part by part; EndLine ends it.
  std::string& Open() { return out_; }
  void EndLine() { out_ += end_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string end_;
  std::string out_;
};

void WriteChoices(const ChangeLogContext& c, Writer& w) {
  const RunOptions& o = c.options;
  if (const char* text = ChoiceText(kCountyTexts, o.countyChoice)) {
    w.Line(std::string("  ") + text + "; counties in level: " +
           Levels(o.countyLevelBirthDeath, o.countyLevelChristening, o.countyLevelBurial));
  }
  if (const char* text = ChoiceText(kStateTexts, o.stateChoice)) {
    w.Line(std::string("  ") + text + "; states in level: " +
           Levels(o.stateLevelBirthDeath, o.stateLevelChristening, o.stateLevelBurial));
  }
  if (const char* text = ChoiceText(kUsaTexts, o.usaChoice)) w.Line(std::string("  ") + text);
  const bool any = o.countyChoice != CountyChoice::kNone || o.stateChoice != StateChoice::kNone ||
                   o.usaChoice != UsaChoice::kNone;
  if (!any) w.Line("  none: names only, no place edits");
}

void WriteCounts(const ChangeLog& log, bool with_usa, Writer& w) {
  const NameCounts& n = log.names;
  auto count = [&w](const std::string& what, int64_t value) {
    w.Line(what + ": " + std::to_string(value));
  };
  w.Line("Counts");
  w.Line(std::string("  ") + kNameRecordsBeforeLabel + ": " + std::to_string(log.oldNameRecords) +
         " (the header and " + Plural(n.before, "name)", "names)"));
  w.Line(std::string("  ") + kNameRecordsAfterLabel + ": " + std::to_string(log.newNameRecords) +
         " (the header and " + Plural(n.after, "name)", "names)"));
  count("  Names before", n.before);
  count("    dropped, as no live record uses them", n.dropped);
  count("    merged into another name", n.merged);
  count("    replaced, as the place edits changed every place that used them", n.replaced);
  count("    carried over into the new name file", n.carried);
  count("  Names after", n.after);
  count("    carried over from the old name file", n.carried);
  count("    new texts made by the place edits", n.madeByEdits);
  // When an old "USA" went into the record set up for level four, it is
  // counted as carried over, and the record is no new name.
  if (with_usa && n.addedForUsa > 0) count("    \"USA\", added for level four", n.addedForUsa);
  if (with_usa && n.addedForUsa == 0) {
    w.Line("    \"USA\" for level four: the old name, counted as carried over");
  }
  count(std::string("  ") + kIndividualsRewrittenLabel, log.individualsRewritten);
  count(std::string("  ") + kMarriagesRewrittenLabel, log.marriagesRewritten);
  w.Line("  Deleted records skipped: " + std::to_string(log.individualsDeleted) + " individual, " +
         std::to_string(log.marriagesDeleted) + " marriage");
}

struct EditRow {
  const std::string* before;
  const std::string* after;
  const EditTally* tally;
};

// The rows of each kind, by the kind's value: shortened ones first, then
// the most frequent, then in text order.
std::array<std::vector<EditRow>, kKindTitles.size()> RowsByKind(const ChangeLog& log) {
  std::array<std::vector<EditRow>, kKindTitles.size()> rows;
  for (const auto& [key, tally] : log.edits) {
    rows[static_cast<size_t>(std::get<0>(key))].push_back(
        {&std::get<1>(key), &std::get<2>(key), &tally});
  }
  for (std::vector<EditRow>& of_kind : rows) {
    std::sort(of_kind.begin(), of_kind.end(), [](const EditRow& a, const EditRow& b) {
      if (a.tally->shortened != b.tally->shortened) return a.tally->shortened;
      if (a.tally->places != b.tally->places) return a.tally->places > b.tally->places;
      return std::tie(*a.before, *a.after) < std::tie(*b.before, *b.after);
    });
  }
  return rows;
}

void WriteEdits(const ChangeLog& log, CodePage page, Writer& w) {
  int64_t places = 0;
  for (const auto& entry : log.edits) places += entry.second.places;
  w.Line("Place edits: " + Plural(places, "place", "places") + " changed by " +
         Plural(static_cast<int64_t>(log.edits.size()), "distinct edit", "distinct edits"));
  const auto rows_by_kind = RowsByKind(log);
  for (const KindTitle& kind : kKindTitles) {
    const std::vector<EditRow>& rows = rows_by_kind[static_cast<size_t>(kind.kind)];
    if (rows.empty()) continue;
    int64_t kind_places = 0;
    for (const EditRow& row : rows) kind_places += row.tally->places;
    w.Line("  " + std::string(kind.title) + ": " + Plural(kind_places, "place", "places"));
    for (const EditRow& row : rows) {
      std::string& line = w.Open();
      line += row.tally->shortened ? "    shortened: " : "    ";
      AppendEditText(line, *row.before, page);
      line += " -> ";
      AppendEditText(line, *row.after, page);
      line += ": ";
      AppendPlural(line, row.tally->places, "place", "places");
      AppendExamples(line, row.tally->examples);
      w.EndLine();
    }
  }
}

// "3 uses", "1 place", "2 uses, 1 place": uses in name slots, places in
// place slots.
void AppendUseCount(std::string& out, const MergeNote::Variant& variant) {
  const bool uses = variant.nameUses > 0 || variant.places == 0;
  if (uses) AppendPlural(out, variant.nameUses, "use", "uses");
  if (variant.places > 0) {
    if (uses) out += ", ";
    AppendPlural(out, variant.places, "place", "places");
  }
}

// What makes all the texts of a merge one.
std::string MergeReasonOf(const MergeNote& merge) {
  unsigned steps = 0;
  for (const MergeNote::Variant& variant : merge.variants) {
    steps |= MergeSteps(variant.text, merge.variants.front().text);
  }
  return MergeReason(steps);
}

void WriteMerges(const ChangeLog& log, CodePage page, Writer& w) {
  w.Line("Names that became one: " + Plural(log.names.merged, "name", "names") +
         " merged into others");
  for (const MergeNote& merge : log.merges) {
    std::string& line = w.Open();
    line += "  ";
    for (size_t i = 0; i < merge.variants.size(); ++i) {
      if (i > 0) line += i + 1 == merge.variants.size() ? " and " : ", ";
      AppendQuotedText(merge.variants[i].text, page, line);
      line += " (";
      AppendUseCount(line, merge.variants[i]);
      line += ')';
    }
    line += ", ";
    line += MergeReasonOf(merge);
    line += ", became ";
    AppendQuotedText(merge.stored, page, line);
    AppendExamples(line, merge.examples);
    w.EndLine();
  }
}

void WriteDropped(const ChangeLog& log, CodePage page, Writer& w) {
  w.Line("Names dropped because no live record uses them: " + std::to_string(log.names.dropped));
  for (const std::string& name : log.droppedNames) {
    std::string& line = w.Open();
    line += "  ";
    AppendQuotedText(name, page, line);
    w.EndLine();
  }
  const int64_t unlisted = log.names.dropped - static_cast<int64_t>(log.droppedNames.size());
  if (unlisted > 0) {
    w.Line("  and " + Plural(unlisted, "record", "records") +
           " past record 65535, which no record can point to");
  }
}

std::string Stamp(const std::tm& t) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

// An old record's text as read: its 17 positions, the bytes after its
// end included, trailing blanks turned into NUL.
using OldField = std::array<char, kNameFieldLength>;

OldField OldFieldOf(const OldNameFile& old_names, int32_t record) {
  OldField field{};
  static_cast<void>(old_names.ReadName(record, &field));
  return field;
}

// As read, with the bytes after its end, so that two texts that differ
// only there do not read alike; the NUL padding is cut.
std::string OldText(const OldField& field) {
  size_t end = field.size();
  while (end > 0 && field[end - 1] == '\0') --end;
  return std::string(field.data(), end);
}

std::string OldText(const OldNameFile& old_names, int32_t record) {
  return OldText(OldFieldOf(old_names, record));
}

// The places to look a merge up by: those whose text changed its case;
// when every variant is the stored text (one name stored twice), those
// of all but the first record. `kept` holds the examples of the merged
// records, by record number; `refs` is room to gather them in.
Examples MergeExamples(const std::vector<std::pair<std::string, int32_t>>& members,
                       const std::string& stored,
                       const std::vector<std::pair<int32_t, Examples>>& kept,
                       std::vector<RecordRef>& refs) {
  refs.clear();
  auto take = [&](bool differing_only) {
    for (size_t i = 0; i < members.size(); ++i) {
      bool differs = StoredPart(members[i].first) != stored;
      if (differing_only ? !differs : i == 0) continue;
      const int32_t record = members[i].second;
      auto found = std::lower_bound(kept.begin(), kept.end(), record,
                                    [](const auto& entry, int32_t r) { return entry.first < r; });
      if (found == kept.end() || found->first != record) continue;
      const Examples& e = found->second;
      refs.insert(refs.end(), e.refs.begin(), e.refs.begin() + e.count);
    }
  };
  take(true);
  if (refs.empty()) take(false);
  std::sort(refs.begin(), refs.end(), RefBelow);
  Examples examples;
  for (const RecordRef& ref : refs) examples.Add(ref);
  return examples;
}

// The examples of the old records that share their node, by record
// number, each record's in the order gathered.
std::vector<std::pair<int32_t, Examples>> ExamplesByRecord(
    const std::vector<KeptExample>& gathered) {
  auto below = [](const KeptExample& a, const KeptExample& b) { return a.oldRecord < b.oldRecord; };
  // The passes gather them in record order already.
  std::vector<KeptExample> sorted;
  if (!std::is_sorted(gathered.begin(), gathered.end(), below)) {
    sorted = gathered;
    std::stable_sort(sorted.begin(), sorted.end(), below);
  }
  std::vector<std::pair<int32_t, Examples>> by_record;
  for (const KeptExample& example : sorted.empty() ? gathered : sorted) {
    if (by_record.empty() || by_record.back().first != example.oldRecord) {
      by_record.push_back({example.oldRecord, Examples()});
    }
    by_record.back().second.Add(example.where);
  }
  return by_record;
}

// A 17-position text as one value that compares as the text does:
// two big-endian words and the last byte. Texts are NUL-padded and none
// ends in NUL, so the padding orders a leading part before the longer
// text, as the text comparison does.
struct FieldValue {
  uint64_t high = 0, low = 0;
  uint8_t last = 0;
  auto operator<=>(const FieldValue&) const = default;
};

template <class Byte>
FieldValue FieldValueOf(const std::array<Byte, kNameFieldLength>& bytes) {
  FieldValue value;
  for (size_t i = 0; i < 8; ++i) {
    value.high = value.high << 8 | static_cast<uint8_t>(bytes[i]);
    value.low = value.low << 8 | static_cast<uint8_t>(bytes[8 + i]);
  }
  value.last = static_cast<uint8_t>(bytes[16]);
  return value;
}

// Case ignored first, then byte order: two values, each compared at
// once.
struct DroppedKey {
  FieldValue upper, exact;
  bool operator<(const DroppedKey& o) const {
    return upper != o.upper ? upper < o.upper : exact < o.exact;
  }
};

DroppedKey DroppedKeyOf(const OldField& field) {
  std::array<uint8_t, kNameFieldLength> upper{};
  for (size_t i = 0; i < field.size(); ++i)
    upper[i] = UpperCaseChar(static_cast<uint8_t>(field[i]));
  return {FieldValueOf(upper), FieldValueOf(field)};
}

// The texts of the dropped records, case ignored first, then in byte order.
std::vector<std::string> SortedDroppedNames(const OldNameFile& old_names,
                                            const std::vector<int32_t>& records) {
  // Only the upper-cased start of each is kept; the few that share it
  // are read again to be compared whole.
  std::vector<uint64_t> leads;
  leads.reserve(records.size());
  for (int32_t record : records) {
    leads.push_back(DroppedKeyOf(OldFieldOf(old_names, record)).upper.high >> 16);
  }
  const std::vector<int32_t> order =
      OrderByLead(std::move(leads), [&old_names, &records](int32_t a, int32_t b) {
        return DroppedKeyOf(OldFieldOf(old_names, records[a])) <
               DroppedKeyOf(OldFieldOf(old_names, records[b]));
      });
  std::vector<std::string> names;
  names.reserve(order.size());
  for (int32_t i : order) names.push_back(OldText(old_names, records[i]));
  return names;
}

}  // namespace

bool SlotEdits::Add(EditKind kind, const NameField& before, const NameField& after,
                    bool shortened) {
  if (StoredPart(before) == StoredPart(after)) return true;
  if (count == kMostEditSteps) return false;
  steps[count++] = {kind, before, after, shortened};
  return true;
}

// A slot is one edit, however many steps changed it: from its old text
// to the text its node holds, under the kind of the last step, so that
// no text is listed that no file holds and no place is counted twice. A
// node that holds less than the edits gave is a cut too. Every pair of
// old name and class is used by the slot it is found for, so its cut
// counts at once.
EditTallies ChangeLog::TalliesFor(const SlotEdits& slot, std::string_view stored) {
  EditTallies found;
  if (slot.count == 0) return found;
  const EditStep& first = slot.steps[0];
  const EditStep& last = slot.steps[slot.count - 1];
  if (StoredPart(first.before) == stored) return found;  // the steps undid each other
  bool cut = stored.size() < TextBeforeNul(last.after).size();
  for (int i = 0; i < slot.count; ++i) cut = cut || slot.steps[i].shortened;
  // A map keeps its entries in place as others are added.
  EditTally& tally =
      edits[{last.kind, std::string(TextBeforeNul(first.before)), std::string(stored)}];
  tally.shortened = tally.shortened || cut;
  found.tallies[0] = &tally;
  found.count = 1;
  return found;
}

EditTallies ChangeLog::TallyFor(EditKind kind, std::string_view before, std::string_view after) {
  EditTallies found;
  found.tallies[0] =
      &edits[{kind, std::string(TextBeforeNul(before)), std::string(StoredPart(after))}];
  found.count = 1;
  return found;
}

// Every old name is counted once: dropped when no live slot names it,
// replaced when a slot names it but none kept it, and otherwise carried
// over into its node, the first of a node's old names counting as carried
// and the others as merged; the root's old record as NodeKeptIn has it.
void ChangeLog::SettleNames(const OldNameFile& old_names, const std::vector<uint8_t>& used,
                            const NameTree& tree, bool with_usa) {
  names = NameCounts{};
  merges.clear();
  droppedNames.clear();
  const int64_t old_count = old_names.record_count();
  names.before = std::max<int64_t>(old_count - 1, 0);
  const auto reach = static_cast<int32_t>(std::min<int64_t>(old_count, kMaxNameRecord + 1));
  if (static_cast<int32_t>(kept.size()) < reach) kept.resize(reach);
  if (reach > 1) kept[1].node = static_cast<uint16_t>(NodeKeptIn(kept, 1));
  const int32_t nodes = tree.record_count();
  // How many old names went into each node; only the few nodes that
  // several went into have their old texts read.
  std::vector<int32_t> group_size(nodes, 0);
  std::vector<int32_t> dropped;
  for (int32_t record = 1; record < reach; ++record) {
    const bool is_used = record < static_cast<int32_t>(used.size()) && used[record];
    if (kept[record].node != 0) {
      ++group_size[kept[record].node];
    } else if (record >= 2 && !is_used) {
      dropped.push_back(record);
    } else {
      ++names.replaced;
    }
  }
  names.dropped = static_cast<int64_t>(dropped.size());
  names.dropped += std::max<int64_t>(old_count - std::max(reach, 1), 0);
  for (int32_t node = 1; node < nodes; ++node) {
    if (group_size[node] == 0) {
      ++(with_usa && node == kUsaRecord ? names.addedForUsa : names.madeByEdits);
      continue;
    }
    ++names.carried;
    names.merged += group_size[node] - 1;
  }
  // The old records of the nodes several went into, group by group in
  // node order, each group's ascending; `end` is where a node's group
  // ends once they are all in.
  std::vector<int32_t> end(nodes, 0);
  int32_t merged_records = 0, groups = 0;
  for (int32_t node = 1; node < nodes; ++node) {
    if (group_size[node] < 2) continue;
    end[node] = merged_records;
    merged_records += group_size[node];
    ++groups;
  }
  std::vector<int32_t> members(merged_records);
  for (int32_t record = 1; record < reach; ++record) {
    const int32_t node = kept[record].node;
    if (node != 0 && group_size[node] >= 2) members[end[node]++] = record;
  }
  const std::vector<std::pair<int32_t, Examples>> member_examples =
      groups == 0 ? std::vector<std::pair<int32_t, Examples>>() : ExamplesByRecord(keptExamples);
  merges.reserve(groups);
  std::vector<std::pair<std::string, int32_t>> group;
  std::vector<RecordRef> refs;
  for (int32_t node = 1; node < nodes; ++node) {
    if (group_size[node] < 2) continue;
    group.clear();
    for (int32_t at = end[node] - group_size[node]; at < end[node]; ++at) {
      group.push_back({OldText(old_names, members[at]), members[at]});
    }
    MergeNote merge;
    merge.stored = std::string(tree.StoredText(node));
    merge.examples = MergeExamples(group, merge.stored, member_examples, refs);
    std::sort(group.begin(), group.end());
    merge.variants.reserve(group.size());
    for (auto& [text, record] : group) {
      merge.variants.push_back({std::move(text), kept[record].places, kept[record].nameUses});
    }
    merges.push_back(std::move(merge));
  }
  names.after = nodes - 1;
  droppedNames = SortedDroppedNames(old_names, dropped);
}

std::string FormatChangeLog(const ChangeLog& log, const ChangeLogContext& c) {
  Writer w(c.lineEnd);
  w.Line(c.dryRun ? "VORTANELLE: what this run would change" : "VORTANELLE: what this run changed");
  w.Line();
  w.Line("When: " + Stamp(c.when));
  w.Line("Data directory: " + c.directory);
  w.Line("Choices:");
  WriteChoices(c, w);
  w.Line(std::string("Texts are shown converted from DOS code page ") +
         (c.codePage == CodePage::k850 ? "850" : "437") + ", as the name file stores them.");
  w.Line("Each change names up to five records to find it by in PAF: RIN for");
  w.Line("individuals, MRIN for marriages.");
  w.Line();
  WriteCounts(log, c.options.usaChoice == UsaChoice::kPut, w);
  w.Line();
  WriteEdits(log, c.codePage, w);
  w.Line();
  WriteMerges(log, c.codePage, w);
  w.Line();
  WriteDropped(log, c.codePage, w);
  w.Line();
  if (c.dryRun) {
    w.Line("Dry run: no file was changed.");
    w.Line("Run VORTANELLE again without --dry-run to make these changes.");
    return w.Take();
  }
  w.Line("The files as they were before this run are kept in this folder,");
  w.Line(c.backupFolder + ". To put them back, run:");
  w.Line("  vortanelle --undo " + c.directory);
  w.Line("Changes made to the database since this run are then lost.");
  return w.Take();
}

// The first "label: " of each count is its own: the counts come before
// any name the record quotes. The folder can be written by anyone who
// can write the data directory, so a count too large for the number is
// read as none.
RecordedCounts ReadRecordedCounts(std::string_view text) {
  RecordedCounts counts;
  for (const RecordedLabel& recorded : kRecordedLabels) {
    const std::string label = std::string(recorded.label) + ": ";
    const size_t at = text.find(label);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = text.substr(at + label.size());
    int64_t value = -1;
    const char* end = rest.data() + rest.size();
    const auto read = std::from_chars(rest.data(), end, value);
    // Digits only, up to the end of the line or the words after them.
    if (rest.empty() || rest.front() < '0' || rest.front() > '9' || read.ec != std::errc() ||
        (read.ptr != end && *read.ptr != ' ' && *read.ptr != '\r' && *read.ptr != '\n')) {
      value = -1;
    }
    counts.*recorded.count = value;
  }
  return counts;
}

}  // namespace vortanelle
