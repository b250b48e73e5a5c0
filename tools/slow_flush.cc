// slow-flush: a measuring tool for the benchmark, not part of the product.
// Loaded with LD_PRELOAD, it makes every fsync and fdatasync of the program
// it is loaded into wait SLOW_FLUSH_MS milliseconds (default 10) before the
// real call, as on a disk where each flush costs that much: a USB stick, a
// network share, a disk behind a slow controller. The waits of flushes made
// at the same time on several threads overlap, as on such a disk.
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

using SyncCall = int (*)(int);

long FlushMillis() {
  static const long millis = [] {
    const char* text = std::getenv("SLOW_FLUSH_MS");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 10L;
  }();
  return millis;
}

void WaitForTheDisk() {
  timespec wait{FlushMillis() / 1000, FlushMillis() % 1000 * 1000000};
  const int saved = errno;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
  errno = saved;
}

SyncCall Real(const char* name) { return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncCall real = Real("fsync");
  WaitForTheDisk();
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncCall real = Real("fdatasync");
  WaitForTheDisk();
  return real(fd);
}
