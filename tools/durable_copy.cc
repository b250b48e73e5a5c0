// durable-copy: the benchmark's floor, a measuring tool and not part of the
// product. It replaces each named file of a directory by a copy of itself
// the way a careful program that keeps the old files does: the bytes go to
// a fresh file in large blocks, the fresh file is flushed to the disk
// (fdatasync), the old file is renamed aside and the copy takes its name,
// and at the end the directory is flushed so that the renames last. No
// old file is freed, as none of the program's is: on a disk mounted with
// discard, freeing the old blocks costs time of its own. No rebuild of the
// same files that keeps the old ones can do with less I/O.
//
// Usage: durable-copy DIRECTORY FILE...
//
// Each FILE is copied in turn into DIRECTORY/FILE.copy, then renamed to
// FILE.old (which must not exist) and the copy to FILE. On a failure it
// names the file and the call on standard error and exits with 1; a
// leftover FILE.copy or FILE.old may then remain.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;

bool Fail(const std::string& what, const std::string& path) {
  std::cerr << "durable-copy: " << what << " " << path << ": " << std::strerror(errno) << "\n";
  return false;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies everything `in` holds into `out`, block by block.
bool CopyBytes(int in, int out, const std::string& from, const std::string& to) {
  std::vector<char> block(kBlockBytes);
  for (;;) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot read", from);
    if (n == 0) return true;
    if (!WriteAll(out, block.data(), static_cast<size_t>(n))) return Fail("cannot write", to);
  }
}

bool ReplaceByCopy(const std::string& path) {
  const std::string copy = path + ".copy";
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("cannot open", path);
  int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return Fail("cannot create", copy);
  }
  bool ok = CopyBytes(in, out, path, copy);
  close(in);
  if (ok && fdatasync(out) != 0) ok = Fail("cannot flush", copy);
  if (close(out) != 0 && ok) ok = Fail("cannot close", copy);
  if (!ok) return false;
  // Aside, not over: a rename over the old file would free its blocks.
  const std::string aside = path + ".old";
  if (access(aside.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return Fail("cannot keep the old file as", aside);
  }
  if (rename(path.c_str(), aside.c_str()) != 0) return Fail("cannot rename", path);
  if (rename(copy.c_str(), path.c_str()) != 0) return Fail("cannot rename", copy);
  return true;
}

bool SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open", directory);
  bool ok = fsync(fd) == 0 || Fail("cannot flush", directory);
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "Usage: durable-copy DIRECTORY FILE...\n";
    return 2;
  }
  const std::string directory = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (!ReplaceByCopy(directory + "/" + argv[i])) return 1;
  }
  return SyncDirectory(directory) ? 0 : 1;
}
