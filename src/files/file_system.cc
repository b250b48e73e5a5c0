#include "files/file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/ascii_case.h"

namespace vortanelle {
namespace {

constexpr size_t kBlockSize = 1 << 20;

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A directory that may be searched but not read (mode 0311): the name is
// looked up as given, then in lower case, as PAF and DOS copies write it.
Status FindByTrying(FileSystem& fs, const std::string& directory, const std::string& name,
                    std::string* found) {
  for (const std::string& tried : {name, LowerCase(name)}) {
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(directory + tried, &kind));
    if (kind != EntryKind::kMissing) {
      *found = tried;
      return Status::Ok();
    }
  }
  return Status::Ok();
}

}  // namespace

std::string WithSeparator(std::string path) {
  if (path.empty() || (path.back() != '/' && path.back() != '\\' && path.back() != ':')) {
    path += '/';
  }
  return path;
}

PathDirectory::PathDirectory(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

Status PathDirectory::Identify(FileIdentity* identity) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return IdentifySelf(identity);
}

Status PathDirectory::Kind(const std::string& name, EntryKind* kind) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.Kind(Entry(name), kind);
}

Status PathDirectory::IdentifyEntry(const std::string& name, FileIdentity* identity) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.Identify(Entry(name), identity);
}

Status PathDirectory::List(std::vector<std::string>* names) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.List(path_, names);
}

Status PathDirectory::Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.Open(Entry(name), mode, file);
}

Status PathDirectory::CreateExclusive(const std::string& name, Directory* like,
                                      const std::string& like_name, uint32_t permissions,
                                      std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.CreateExclusiveWithin(Entry(name), like ? EntryPath(*like, like_name) : std::string(),
                                   permissions, file);
}

Status PathDirectory::Remove(const std::string& name) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.Remove(Entry(name));
}

Status PathDirectory::Rename(const std::string& from, Directory& to, const std::string& to_name) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  if (auto* other = dynamic_cast<PathDirectory*>(&to)) VORTANELLE_RETURN_IF_ERROR(other->Check());
  return fs_.Rename(Entry(from), EntryPath(to, to_name));
}

Status PathDirectory::RenameNoReplace(const std::string& from, Directory& to,
                                      const std::string& to_name) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  if (auto* other = dynamic_cast<PathDirectory*>(&to)) VORTANELLE_RETURN_IF_ERROR(other->Check());
  return fs_.RenameNoReplace(Entry(from), EntryPath(to, to_name));
}

Status PathDirectory::MakeDirectory(const std::string& name, Directory* like,
                                    const std::string& like_name,
                                    std::unique_ptr<Directory>* made) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  VORTANELLE_RETURN_IF_ERROR(
      fs_.MakeDirectory(Entry(name), like ? EntryPath(*like, like_name) : std::string()));
  return OpenDirectory(name, made);
}

Status PathDirectory::OpenDirectory(const std::string& name,
                                    std::unique_ptr<Directory>* directory) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(Kind(name, &kind));
  if (kind == EntryKind::kMissing) return Status::Error(ENOENT, Entry(name));
  if (kind == EntryKind::kLink) return Status::Error(ELOOP, Entry(name));
  if (kind != EntryKind::kDirectory) return Status::Error(ENOTDIR, Entry(name));
  return fs_.OpenDirectory(Entry(name), directory);
}

Status PathDirectory::RemoveDirectory(const std::string& name) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.RemoveDirectory(Entry(name));
}

Status PathDirectory::CanKeepOwner(const std::string& name, bool* can, std::string* owner) {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.CanKeepOwner(Entry(name), can, owner);
}

Status PathDirectory::MayWriteIn() {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.MayWriteIn(path_);
}

Status PathDirectory::Sync() {
  VORTANELLE_RETURN_IF_ERROR(Check());
  return fs_.SyncDirectory(path_);
}

Status FindEntry(FileSystem& fs, const std::string& directory, const std::string& name,
                 std::string* found) {
  found->clear();
  std::vector<std::string> names;
  Status listed = fs.List(directory, &names);
  if (listed.code() == EACCES) return FindByTrying(fs, directory, name, found);
  VORTANELLE_RETURN_IF_ERROR(listed);
  // Sorted so that the choice between spellings does not hang on listing order: for "indiv.dat",
  // "INDIV.DAT" wins over "Indiv.dat".
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (entry == name) {
      *found = entry;
      return Status::Ok();
    }
    // Keeps the first match but goes on, since an exact match may still follow and takes
    // precedence.
    if (found->empty() && SameIgnoringCase(entry, name)) *found = entry;
  }
  return Status::Ok();
}

Status RemoveEntryIfPresent(FileSystem& fs, const std::string& directory, const std::string& name) {
  std::string found;
  VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, name, &found));
  if (found.empty()) return Status::Ok();
  return fs.Remove(directory + found);
}

Status ReadWholeFile(FileSystem& fs, const std::string& path, std::string* bytes) {
  return ReadFileStart(fs, path, UINT64_MAX, bytes);
}

Status ReadFileStart(FileSystem& fs, const std::string& path, uint64_t most, std::string* bytes) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(fs.Open(path, OpenMode::kRead, &file));
  uint64_t size = 0;
  VORTANELLE_RETURN_IF_ERROR(file->Size(&size));
  size = std::min(size, most);
  bytes->assign(size, '\0');
  uint64_t done = 0;
  while (done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size - done));
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(file->ReadAt(done, bytes->data() + done, want, &got));
    if (got == 0) return Status::Error(kShortRead, path);
    done += got;
  }
  return file->Close();
}

Status WriteNewFile(FileSystem& fs, const std::string& path, const std::string& bytes, bool sync) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(fs.CreateExclusive(path, std::string(), &file));
  VORTANELLE_RETURN_IF_ERROR(file->WriteAt(0, bytes.data(), bytes.size()));
  // Must come before Close, while the file is still open.
  if (sync) VORTANELLE_RETURN_IF_ERROR(file->Sync());
  return file->Close();
}

}  // namespace vortanelle
