// Checks of a PAF database: of the files a rebuild made, before they are
// put in place (a fault in the program must end the run with nothing
// changed rather than hand the user a name file that PAF cannot walk), and
// of the files found in a data directory, for --check.
//
// A check finds problems, which make the database unsound, and notes of
// what a rebuild would change, which do not.
#ifndef VORTANELLE_PAF_DATABASE_CHECK_H_
#define VORTANELLE_PAF_DATABASE_CHECK_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "paf/code_page.h"

namespace vortanelle {

enum class FindingKind {
  // Problems.
  kPartialRecord,  // bytes after the last whole record
  kHeaderCount,    // the header does not count the records
  kLinkPastEnd,    // a tree link names a record past the end
  kOutOfOrder,     // the in-order walk goes down
  kReachedAgain,   // a link leads to a node already reached: a loop or a shared child
  kUnreached,      // a node no walk from the root reaches
  kLongText,       // a rebuilt node uses position 17
  kSlotPastEnd,    // a live slot names no name record
  // Notes.
  kUnusedName,     // no live slot names it
  kCaseTwin,       // a rebuild makes it one with another used name
  kLeftoverBytes,  // bytes after the text's end, or in position 17
};
constexpr int kFindingKinds = 11;
constexpr bool IsProblem(FindingKind kind) { return kind < FindingKind::kUnusedName; }

struct Finding {
  FindingKind kind = FindingKind::kPartialRecord;
  std::string file;
  int64_t record = -1;  // -1: the file as a whole
  std::string what;
};

// The first 20 findings of each kind, and how many there were of each.
class Findings {
 public:
  static constexpr int64_t kShownPerKind = 20;

  // Whether a finding of this kind would still be kept (so that its text
  // is worth making).
  bool Keeps(FindingKind kind) const { return count(kind) < kShownPerKind; }
  void Add(FindingKind kind, const std::string& file, int64_t record, std::string what);

  int64_t count(FindingKind kind) const { return counts_[static_cast<int>(kind)]; }
  int64_t problems() const;
  // In the order found.
  const std::vector<Finding>& kept() const { return kept_; }

 private:
  std::array<int64_t, kFindingKinds> counts_{};
  std::vector<Finding> kept_;
};

// How strictly a name file is judged. Either way the tree order is that
// of a lookup: the 17 bytes as stored, a to z upper-cased, by unsigned
// byte value.
enum class NameFileOrigin {
  // Written by a rebuild: the exact header, no two nodes equal, texts of
  // at most 16 characters.
  kRebuilt,
  // Found in a data directory: the header's count, equal texts side by
  // side.
  kFound,
};

// The name file: whole records, the header, both links of every record
// (reached from the root or not) inside the file, naming neither the root
// nor a record another link names, every node reached from the root, no
// loop, and the in-order walk never going down. Texts are shown
// converted from `page`.
void CheckNameTree(std::string_view bytes, const std::string& file_name, NameFileOrigin origin,
                   Findings* findings, CodePage page = CodePage::k437);

// What a rebuild looks at before it starts: the name file's whole
// records and every link inside the file. The rest (order, loops, the
// root's reach) does not change what a rebuild makes. It needs only the
// links, so it takes the file a block at a time: first the file's size,
// which notes the bytes after the last whole record and gives the
// records a link can name (`count`), then each block of records from
// record number `first` on.
int32_t LinkReach(uint64_t size, const std::string& file_name, Findings* findings);
void LookAtLinks(std::string_view records, int32_t first, int32_t count,
                 const std::string& file_name, Findings* findings);

// Records of INDIV2.DAT (92 bytes) or MARR2.DAT (28 bytes) from record
// number `first` on: every slot of a live record from record 1 on names a
// record of a name file of `name_count` records. Marks in `used` (when
// given, one entry for each name record) the records the slots name.
void CheckSlots(std::string_view records, size_t record_size, uint64_t first, int32_t name_count,
                const std::string& file_name, Findings* findings,
                std::vector<uint8_t>* used = nullptr);

// The notes on a found name file, given the records that live slots name:
// names no record uses, names a rebuild would make one, and texts with
// bytes after their end.
// Texts are shown converted from `page`.
void NoteNames(std::string_view bytes, const std::string& file_name,
               const std::vector<uint8_t>& used, CodePage page, Findings* findings);

// The rebuild's own check of its name file image; fails with kSelfCheck
// at the first problem.
Status CheckNameFile(std::string_view bytes, const std::string& file_name);

// The rebuild's own check of a block of its record files; fails with
// kSelfCheck at the first slot that names no record.
Status CheckRecordSlots(std::string_view records, size_t record_size, uint64_t first,
                        int32_t name_count, const std::string& file_name);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_DATABASE_CHECK_H_
