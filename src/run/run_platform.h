// What a run asks of the system it runs on beyond the file system.
#ifndef VORTANELLE_RUN_RUN_PLATFORM_H_
#define VORTANELLE_RUN_RUN_PLATFORM_H_

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vortanelle {

// The local time of `when`, in the time zone of the system.
std::tm LocalTimeOf(std::time_t when);

// The line end of a text the user reads in an editor of the system, such
// as the record of changes.
const char* TextLineEnd();

// The command that runs the program with `option` on `directory`, as the
// user types it in the system's shell: the program's name there, and the
// directory quoted where the shell would split or change it.
std::string CommandFor(std::string_view option, const std::string& directory);

// Has the allocator keep the memory the program frees for its next
// requests rather than hand it back: a run takes and frees a few large
// buffers, and every page taken afresh from the system costs a fault.
void KeepFreedMemory();

// Memory for the allocator's next requests whose pages are touched on a
// few threads while the caller goes on: the first touch of a page costs a
// fault, and on some systems a run's faults, taken one by one on its own
// thread, cost it more than its work. Finish (or the destructor) waits
// for the threads and hands the memory to the allocator, whose next
// requests then take it. Where freed memory is not kept for the next
// requests (see KeepFreedMemory), nothing is done.
class WarmMemory {
 public:
  explicit WarmMemory(size_t bytes);
  ~WarmMemory();
  WarmMemory(const WarmMemory&) = delete;
  WarmMemory& operator=(const WarmMemory&) = delete;
  void Finish();

 private:
  char* block_ = nullptr;
  std::vector<std::thread> threads_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_RUN_PLATFORM_H_
