/*
 * Moves whole files between disk and memory through the File interface, stopping at the first step
 * that fails and handing back its Status.
 */
#include "console/file_system.h"

#include <cerrno>

namespace vortanelle {
namespace {

constexpr size_t kBlockSize = 1 << 20;

}  // namespace

Status ReadWholeFile(FileSystem& fs, const std::string& path,
                     std::string* bytes) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(fs.Open(path, OpenMode::kRead, &file));
  uint64_t size = 0;
  VORTANELLE_RETURN_IF_ERROR(file->Size(&size));
  bytes->assign(size, '\0');
  uint64_t done = 0;
  while (done < size) {
    // A file of 2.5 MiB is read as 1 MiB, 1 MiB and 512 KiB.
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size - done));
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(file->ReadAt(done, bytes->data() + done, want, &got));
    // A file that shrank after Size was taken yields no more bytes; without this test the loop
    // would never end.
    if (got == 0) return Status::Error(kShortRead, path);
    done += got;
  }
  return file->Close();
}

Status WriteNewFile(FileSystem& fs, const std::string& path,
                    const std::string& bytes) {
  std::unique_ptr<File> file;
  VORTANELLE_RETURN_IF_ERROR(fs.CreateExclusive(path, std::string(), &file));
  VORTANELLE_RETURN_IF_ERROR(file->WriteAt(0, bytes.data(), bytes.size()));
  VORTANELLE_RETURN_IF_ERROR(file->Sync());
  return file->Close();
}

}  // namespace vortanelle
