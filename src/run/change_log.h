// What a run changed, gathered while it runs and written as changes.txt
// into the backup folder, so that a user can read in any editor what was
// done to the database and how to take it back.
#ifndef VORTANELLE_RUN_CHANGE_LOG_H_
#define VORTANELLE_RUN_CHANGE_LOG_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "run/run_options.h"

namespace vortanelle {

enum class EditKind {
  kCountyTermAdded,
  kCountyTermDeleted,
  kStateToCode,
  kCodeToState,
  kUsaPut,
  kUsaRemoved,
};

struct ChangeLog {
  // (kind, old text, new text) -> number of slots so changed.
  std::map<std::tuple<EditKind, std::string, std::string>, int64_t> edits;
  int64_t oldNameRecords = 0;
  int64_t newNameRecords = 0;
  int64_t individualsRewritten = 0;
  int64_t marriagesRewritten = 0;
  int64_t individualsDeleted = 0;
  int64_t marriagesDeleted = 0;
  // Texts of old name records that no live record pointed to.
  std::vector<std::string> droppedNames;

  // Notes one slot whose text went from `before` to `after` (the text
  // before the first NUL of each, the new one as the name file keeps it;
  // an unchanged text is not noted).
  void NoteEdit(EditKind kind, std::string_view before, std::string_view after);
};

struct ChangeLogContext {
  std::tm when{};
  std::string directory;
  std::string backupFolder;
  RunOptions options;
  std::string lineEnd = "\n";
};

// The text of changes.txt.
std::string FormatChangeLog(const ChangeLog& log, const ChangeLogContext& context);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_CHANGE_LOG_H_
