#include "run/change_log.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "paf/name_field.h"

namespace vortanelle {
namespace {

struct KindTitle {
  EditKind kind;
  const char* title;
};
// The row order here is the order of the sections in WriteEdits. An EditKind without a row would
// still count in that function's opening total, but none of its edits would be listed.
constexpr std::array<KindTitle, 6> kKindTitles = {{
    {EditKind::kCountyTermAdded, "County or parish term added"},
    {EditKind::kCountyTermDeleted, "County or parish term deleted"},
    {EditKind::kStateToCode, "State name replaced by its postal code"},
    {EditKind::kCodeToState, "Postal code replaced by the state name"},
    {EditKind::kUsaPut, "\"USA\" put into level four"},
    {EditKind::kUsaRemoved, "\"USA\" taken out of level four"},
}};

struct ChoiceText {
  char RunOptions::*field;
  char value;
  const char* text;
};
constexpr std::array<ChoiceText, 6> kChoiceTexts = {{
    {&RunOptions::countyChoice, '1', "1 add the county term"},
    {&RunOptions::countyChoice, '2', "2 delete county terms"},
    {&RunOptions::stateChoice, '3', "3 state names to postal codes"},
    {&RunOptions::stateChoice, '4', "4 postal codes to state names"},
    {&RunOptions::usaChoice, '5', "5 put \"USA\" in level four"},
    {&RunOptions::usaChoice, '6', "6 remove \"USA\" from level four"},
}};

// A text in quotes, with bytes that an editor would not show as written
// made visible.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Levels(char birth_death, char christening, char burial) {
  return std::string("birth & death ") + birth_death + ", christening " + christening +
         ", burial " + burial;
}

class Writer {
 public:
  explicit Writer(std::string line_end) : end_(std::move(line_end)) {}
  void Line(const std::string& text = {}) { out_ += text + end_; }
  std::string Text() const { return out_; }

 private:
  std::string end_;
  std::string out_;
};

void WriteChoices(const ChangeLogContext& c, Writer& w) {
  const RunOptions& o = c.options;
  bool any = false;
  for (const ChoiceText& choice : kChoiceTexts) {
    if (o.*choice.field != choice.value) continue;
    std::string line = std::string("  ") + choice.text;
    if (choice.value == '1' || choice.value == '2') {
      line += "; counties in level: " + Levels(o.countyLevelBirthDeath,
                                               o.countyLevelChristening, o.countyLevelBurial);
    } else if (choice.value == '3' || choice.value == '4') {
      line += "; states in level: " + Levels(o.stateLevelBirthDeath, o.stateLevelChristening,
                                             o.stateLevelBurial);
    }
    w.Line(line);
    any = true;
  }
  if (!any) w.Line("  none: names only, no place edits");
}

void WriteCounts(const ChangeLog& log, Writer& w) {
  w.Line("Counts");
  w.Line("  Name records before: " + std::to_string(log.oldNameRecords));
  w.Line("  Name records after: " + std::to_string(log.newNameRecords));
  w.Line("  Individual records rewritten: " + std::to_string(log.individualsRewritten));
  w.Line("  Marriage records rewritten: " + std::to_string(log.marriagesRewritten));
  w.Line("  Deleted records skipped: " + std::to_string(log.individualsDeleted) +
         " individual, " + std::to_string(log.marriagesDeleted) + " marriage");
}

// Each kind's edits, most frequent first, then in text order.
void WriteEdits(const ChangeLog& log, Writer& w) {
  w.Line("Place edits");
  bool any = false;
  for (const KindTitle& kind : kKindTitles) {
    std::vector<std::pair<int64_t, std::pair<std::string, std::string>>> rows;
    int64_t slots = 0;
    for (const auto& [key, count] : log.edits) {
      if (std::get<0>(key) != kind.kind) continue;
      rows.push_back({count, {std::get<1>(key), std::get<2>(key)}});
      slots += count;
    }
    if (rows.empty()) continue;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    w.Line("  " + std::string(kind.title) + ": " + std::to_string(slots) + " slots");
    for (const auto& [count, texts] : rows) {
      w.Line("    " + Quoted(texts.first) + " -> " + Quoted(texts.second) + "  " +
             std::to_string(count));
    }
    any = true;
  }
  if (!any) w.Line("  none");
}

void WriteDropped(const ChangeLog& log, Writer& w) {
  std::vector<std::string> names = log.droppedNames;
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string ua = UpperCased(a), ub = UpperCased(b);
    return ua != ub ? ua < ub : a < b;
  });
  w.Line("Names dropped because no live record uses them: " + std::to_string(names.size()));
  for (const std::string& name : names) w.Line("  " + Quoted(name));
}

std::string Stamp(const std::tm& t) {
  // A four-digit year makes 19 characters and a NUL. When strftime runs out of room the buffer's
  // contents are unspecified, so a longer format needs a larger buffer.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

}  // namespace

// The new text as the name file keeps it: at most 16 characters.
void ChangeLog::NoteEdit(EditKind kind, std::string_view before, std::string_view after) {
  std::string old_text(TextBeforeNul(before));
  std::string new_text(TextBeforeNul(after).substr(0, kStoredNameLength));
  if (old_text != new_text) ++edits[{kind, old_text, new_text}];
}

std::string FormatChangeLog(const ChangeLog& log, const ChangeLogContext& c) {
  Writer w(c.lineEnd);
  w.Line("VORTANELLE: what this run changed");
  w.Line();
  w.Line("When: " + Stamp(c.when));
  w.Line("Data directory: " + c.directory);
  w.Line("Choices:");
  WriteChoices(c, w);
  w.Line();
  WriteCounts(log, w);
  w.Line();
  WriteEdits(log, w);
  w.Line();
  WriteDropped(log, w);
  w.Line();
  w.Line("The files as they were before this run are kept in this folder,");
  w.Line(c.backupFolder + ". To put them back, run:");
  w.Line("  vortanelle --undo " + c.directory);
  w.Line("Changes made to the database since this run are then lost.");
  return w.Text();
}

}  // namespace vortanelle
