// A file system confined to one directory and the folders in it, all held
// open (see Directory): every path given must be the directory, one of
// its entries, or an entry of one of its folders ("folder/name"), and is
// reached through those handles, never through names from the top again.
// So whatever another process renames meanwhile, nothing outside the
// directory and the folders as they were first held is created, moved,
// read or changed; a link at any name is not followed. A path of any
// other form fails with EPERM.
#ifndef VORTANELLE_FILES_CONFINED_FILE_SYSTEM_H_
#define VORTANELLE_FILES_CONFINED_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace vortanelle {

class ConfinedFileSystem : public FileSystem {
 public:
  // Holds `directory` of `base` (as FileSystem::OpenDirectory does, so the
  // locked one where this process holds its lock).
  static Status Confine(FileSystem& base, const std::string& directory,
                        std::unique_ptr<ConfinedFileSystem>* confined);
  // Whether `path` names the directory itself.
  bool IsTop(const std::string& path) const;

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override;
  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t permissions, std::unique_ptr<File>* file) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status List(const std::string& directory, std::vector<std::string>* names) override;
  Status Kind(const std::string& path, EntryKind* kind) override;
  Status Identify(const std::string& path, FileIdentity* identity) override;
  // Only a folder of the directory itself; it is held from then on.
  Status MakeDirectory(const std::string& path, const std::string& like_path) override;
  Status RemoveDirectory(const std::string& path) override;
  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override;
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override;
  Status SyncDirectory(const std::string& directory) override;
  Status SyncDirectories(const std::string& first, const std::string& second,
                         bool at_once) override;
  Status SyncDirectoryWhile(const std::string& directory, const std::function<Status()>& work,
                            bool at_once) override;
  // Asked of the held directory: a question, which changes and reads
  // nothing.
  Status MayWriteIn(const std::string& directory) override;
  // The directory, or a folder of it: a handle that lives no longer than
  // this file system.
  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override;

 private:
  ConfinedFileSystem(FileSystem& base, std::string directory, std::unique_ptr<Directory> held);
  // The held directory that holds the entry `path`, and its name there.
  Status Resolve(const std::string& path, Directory** directory, std::string* name);
  // The held directory that `path` names: the directory or a folder.
  Status ResolveDirectory(const std::string& path, Directory** directory);
  Status Folder(const std::string& name, Directory** folder);
  // Rename or RenameNoReplace between the held directories.
  Status Move(const std::string& from, const std::string& to, bool replace);
  Status Outside(const std::string& path) const;
  // Flushes `held` on a thread of its own while `work` runs, as
  // SyncDirectoryWhile does.
  Status FlushWhile(Directory& held, const std::function<Status()>& work, bool at_once);

  FileSystem& base_;
  const std::string directory_;
  std::unique_ptr<Directory> top_;
  std::map<std::string, std::unique_ptr<Directory>> folders_;
};

// Runs `work` on `fs` confined to `directory`; on `fs` itself when it is
// confined to that directory already, so that every step of a run works
// in the same handles. A failure to hold the directory may pass: it is
// tried once more.
template <class Work>
Status InConfinement(FileSystem& fs, const std::string& directory, Work work) {
  auto* already = dynamic_cast<ConfinedFileSystem*>(&fs);
  if (already != nullptr && already->IsTop(directory)) return work(fs);
  std::unique_ptr<ConfinedFileSystem> confined;
  Status status = ConfinedFileSystem::Confine(fs, directory, &confined);
  if (!status.ok()) status = ConfinedFileSystem::Confine(fs, directory, &confined);
  if (!status.ok()) return status;
  return work(static_cast<FileSystem&>(*confined));
}

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_CONFINED_FILE_SYSTEM_H_
