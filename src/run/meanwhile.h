// Work handed to another thread while the caller goes on.
#ifndef VORTANELLE_RUN_MEANWHILE_H_
#define VORTANELLE_RUN_MEANWHILE_H_

#include <future>
#include <utility>

namespace vortanelle {

// Work for the processor alone, which touches nothing the caller does
// until it takes the result: on a thread of its own where one can be had,
// else when the result is taken.
template <class Work>
auto Meanwhile(Work work) {
  return std::async(std::launch::async | std::launch::deferred, std::move(work));
}

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_MEANWHILE_H_
