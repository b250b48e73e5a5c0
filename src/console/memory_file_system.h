// A file system held in memory, for fast tests and for fuzzing the run.
// Paths are plain strings; a file's directory is the part before its last
// '/' or '\\', and directories must exist before files are made in them.
#ifndef VORTANELLE_CONSOLE_MEMORY_FILE_SYSTEM_H_
#define VORTANELLE_CONSOLE_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "console/file_system.h"

namespace vortanelle {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();

  Status Open(const std::string& path, OpenMode mode,
              std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status List(const std::string& directory,
              std::vector<std::string>* names) override;
  Status Kind(const std::string& path, EntryKind* kind) override;
  Status MakeDirectory(const std::string& path) override;
  Status SyncDirectory(const std::string& directory) override;

  // The path with every '\\' turned into '/', as the paths are kept.
  static std::string Canonical(std::string path);

  // Test access: put or get a file's bytes directly.
  void SetFile(const std::string& path, std::string bytes);
  bool HasFile(const std::string& path) const;
  std::string FileBytes(const std::string& path) const;
  // Every file and its bytes, for comparing whole directories.
  std::map<std::string, std::string> Snapshot() const;
  // Files that are read-only: opening them for writing fails with EACCES.
  void SetReadOnly(const std::string& path, bool read_only);

 private:
  using Bytes = std::shared_ptr<std::string>;
  bool DirectoryExists(const std::string& path) const;

  std::map<std::string, Bytes> files_;
  std::set<std::string> directories_;
  std::set<std::string> read_only_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_MEMORY_FILE_SYSTEM_H_
