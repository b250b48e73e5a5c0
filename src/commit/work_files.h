// The entries that VORTANELLE itself makes in a data directory, and the
// sealed lists it keeps there.
//
// A later start reads these lists back, so it must be able to tell its
// own from anything else found under their names: each list ends in a
// checksum of its text, and each name in it must be one that VORTANELLE
// gives its work files. Nothing that fails either test is acted upon.
#ifndef VORTANELLE_COMMIT_WORK_FILES_H_
#define VORTANELLE_COMMIT_WORK_FILES_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace vortanelle {

extern const char kJournalName[];
extern const char kJournalDraftName[];
extern const char kStaleJournalName[];
extern const char kPendingName[];
extern const char kPendingDraftName[];
extern const char kStalePendingName[];
extern const char kChangesDraftName[];
extern const char kManifestDraftName[];
// The names the record of changes and the manifest have in a backup folder.
extern const char kChangesName[];
extern const char kManifestName[];

// The files of the database that a run or an undo replaces or keeps, in
// their usual spelling; a directory may hold them in any case.
extern const char* const kKeptFileNames[4];  // INDIV2, MARR2, NAME2, ALPHA
// The first ones are the database itself; the last is PAF's index, which
// PAF rebuilds.
inline constexpr size_t kDatabaseFileCount = 3;

// The usual name (as in kKeptFileNames) that `name` spells in some case,
// or empty.
std::string UsualNameOf(std::string_view name);

// The name of the file made beside `name` to replace it: INDIV2.DAT gives
// INDIV2.TMP and indiv2.dat gives indiv2.tmp, so that the directory keeps
// its look.
std::string NewFileNameFor(const std::string& name);
// The name of the copy an undo makes of a kept file, which no file of PAF
// can have.
std::string UndoCopyNameFor(const std::string& name);

// A name one of the two above gives for a kept file, or a draft that a
// run writes beside the database.
bool IsWorkFileName(std::string_view name);

// "vortanelle-backup-YYYYMMDD-HHMMSS", and with "-N" for the N-th of a
// second. The stamp is "YYYYMMDD-HHMMSS".
std::string BackupFolderName(const std::tm& when);
bool ParseBackupFolderName(std::string_view name, std::string* stamp, int* n);
// The stamp "20261222-021509" as "2026-12-22 02:15:09".
std::string ReadableStamp(const std::string& stamp);
// The time of the run that named the backup folder `name`, readable.
std::string ReadableFolderTime(std::string_view name);

// The first of BackupFolderName(when), "...-2", "...-3" that `directory`
// does not hold yet.
Status ChooseBackupFolder(FileSystem& fs, const std::string& directory, const std::tm& when,
                          std::string* folder);

// A single entry name: no separator, no "..", nothing a path could use.
bool IsPlainName(std::string_view name);

// A list as VORTANELLE writes it: a heading line, the lines, and a last
// line that carries the checksum of everything before it.
std::string SealLines(std::string_view heading, const std::vector<std::string>& lines);

// A word of decimal digits that fits in 64 bits, as the sealed files
// write their numbers; false for anything else.
bool ParseDecimal(std::string_view word, uint64_t* value);
// False unless `text` is such a list with that heading, intact.
bool UnsealLines(std::string_view text, std::string_view heading, std::vector<std::string>* lines);

// The permission bits that every one of `files` has: the bitwise AND of
// their modes. What VORTANELLE keeps beside a database (its lists,
// changes.txt, manifest.txt, the backup folder) gets no other, so that
// nobody can read in it what one of the database files denies them.
uint32_t PermissionsEveryFileHas(const std::vector<FileIdentity>& files);
// The same for the database files of `directory` (INDIV2.DAT, MARR2.DAT,
// NAME2.DAT), as they are now.
Status PermissionsOfDatabase(FileSystem& fs, const std::string& directory, uint32_t* permissions);

// What a file VORTANELLE makes for itself takes of the user's files: the
// owner, group and ACL of the file at `likePath`, and of its permission
// bits only those in `permissions`. A path alone limits nothing more.
struct WorkFileRights {
  WorkFileRights(std::string like_path, uint32_t allowed = 07777)  // NOLINT(runtime/explicit)
      : likePath(std::move(like_path)), permissions(allowed) {}
  WorkFileRights(const char* like_path)  // NOLINT(runtime/explicit)
      : WorkFileRights(std::string(like_path)) {}
  std::string likePath;
  uint32_t permissions;
};

// Makes a new file that takes the rights of `rights` and writes `text`
// into it, leaving it open in `*file` for the sync it still needs.
Status CreatePrivateFile(FileSystem& fs, const std::string& path, const WorkFileRights& rights,
                         const std::string& text, std::unique_ptr<File>* file);
// The same, durable and closed on return.
Status WritePrivateFile(FileSystem& fs, const std::string& path, const WorkFileRights& rights,
                        const std::string& text);

// Reads one of VORTANELLE's own files, or no more than its first `most`
// bytes: fails with kJournal, naming it, when the entry is not a regular
// file (a link, a directory, a FIFO).
Status ReadOwnFile(FileSystem& fs, const std::string& directory, const std::string& name,
                   std::string* text, uint64_t most = UINT64_MAX);
// The kJournal failure for an entry VORTANELLE cannot trust.
Status UntrustedEntry(const std::string& directory, const std::string& name,
                      const std::string& why);

// The size and checksum of a whole file, read in large blocks.
struct FileDigest {
  uint64_t size = 0;
  uint64_t checksum = 0;
  bool operator==(const FileDigest&) const = default;
};
Status DigestFile(FileSystem& fs, const std::string& path, FileDigest* digest);
// The same through an open file; `name` names it in a failure.
Status DigestOpenFile(File& file, const std::string& name, FileDigest* digest);

// What a backup folder holds: each kept file's name, size and checksum.
struct ManifestEntry {
  std::string name;
  FileDigest digest;
};
std::string FormatManifest(const std::vector<ManifestEntry>& entries);
// The digests of the files `names` of `directory`, read whole.
Status DigestFiles(FileSystem& fs, const std::string& directory,
                   const std::vector<std::string>& names, std::vector<ManifestEntry>* entries);
// Writes the manifest of `entries` as its draft in `directory`.
Status WriteManifestDraft(FileSystem& fs, const std::string& directory,
                          const std::vector<ManifestEntry>& entries, const WorkFileRights& rights);
bool ParseManifest(std::string_view text, std::vector<ManifestEntry>* entries);
// The first of INDIV2.DAT, MARR2.DAT and NAME2.DAT that `entries` does not
// name, or empty: a backup without one of them is no whole database, and
// putting the rest back would mix two. PAF's index may be missing.
std::string FirstUnnamedDatabaseFile(const std::vector<ManifestEntry>& entries);
// No manifest a run writes comes near this size; a larger one is damaged.
inline constexpr uint64_t kLargestManifest = 64 << 10;

// What a run or an undo makes beside the database goes again, whichever
// way it ends, unless its commit was decided: the guard removes each work
// file noted, in the order noted, then the pending list, then syncs the
// directory so that the removals last. Before the pending list is noted
// it removes nothing, since no work file is made before that list.
class WorkFileGuard {
 public:
  WorkFileGuard(FileSystem& fs, std::string directory)
      : fs_(fs), directory_(std::move(directory)) {}
  ~WorkFileGuard();
  WorkFileGuard(const WorkFileGuard&) = delete;
  WorkFileGuard& operator=(const WorkFileGuard&) = delete;

  // The pending list is about to be written.
  void NotePendingList() { pending_ = true; }
  // `name` is about to be made; Forget it when it was not made after all,
  // so that an entry that is not ours stays.
  void Note(const std::string& name);
  void Forget(const std::string& name);

  // From here the journal finishes the commit, and the work files are its
  // own; unless it is taken back, which leaves them to the guard again.
  void CommitDecided() { decided_ = true; }
  void CommitTakenBack() { decided_ = false; }
  bool decided() const { return decided_; }

 private:
  FileSystem& fs_;
  const std::string directory_;
  std::vector<std::string> names_;
  bool pending_ = false;
  bool decided_ = false;
};

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_WORK_FILES_H_
