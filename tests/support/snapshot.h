// The files of a directory tree by path, with their bytes: what a
// MemoryFileSystem snapshot or a walk of a real directory gives, for
// comparing a directory before and after.
#ifndef VORTANELLE_TESTS_SUPPORT_SNAPSHOT_H_
#define VORTANELLE_TESTS_SUPPORT_SNAPSHOT_H_

#include <map>
#include <string>

namespace vortanelle {

using Snapshot = std::map<std::string, std::string>;

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_SNAPSHOT_H_
