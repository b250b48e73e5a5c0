// A scoped temporary directory for tests.
#ifndef VORTANELLE_SUPPORT_TEMP_DIR_H_
#define VORTANELLE_SUPPORT_TEMP_DIR_H_

#include <string>

namespace vortanelle {

// Makes a fresh, empty directory under $TMPDIR (or /tmp when that is not
// set) and removes it, with everything in it, when destroyed. path() is
// empty when no directory could be made.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_SUPPORT_TEMP_DIR_H_
