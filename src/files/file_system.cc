#include "files/file_system.h"

#include <algorithm>
#include <cerrno>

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

Status FindEntry(FileSystem& fs, const std::string& directory, const std::string& name,
                 std::string* found) {
  found->clear();
  std::vector<std::string> names;
  Status listed = fs.List(directory, &names);
  if (listed.code() == EACCES) return FindByTrying(fs, directory, name, found);
  VORTANELLE_RETURN_IF_ERROR(listed);
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (entry == name) {
      *found = entry;
      return Status::Ok();
    }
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
  if (sync) VORTANELLE_RETURN_IF_ERROR(file->Sync());
  return file->Close();
}

}  // namespace vortanelle
