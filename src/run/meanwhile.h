// Work handed to another thread while the caller goes on.
#ifndef VORTANELLE_RUN_MEANWHILE_H_
#define VORTANELLE_RUN_MEANWHILE_H_

#include <future>
#include <memory>
#include <system_error>
#include <utility>

namespace vortanelle {

// Work for the processor alone, which touches nothing the caller does
// until it takes the result: on a thread of its own where one can be had,
// else when the result is taken. The work is held apart from the attempt
// to start a thread, so that one that fails leaves it whole: std::async
// would hand the deferred form work already moved from.
template <class Work>
auto Meanwhile(Work work) {
  auto held = std::make_shared<Work>(std::move(work));
  auto run = [held] { return (*held)(); };
  try {
    return std::async(std::launch::async, run);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, run);
  }
}

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_MEANWHILE_H_
