// The insertion walk done one node at a time from the root, on the file
// image, the way PAF's own tools walk the name tree. Tests build the name
// file they expect with it, independently of the indexed tree.
#ifndef VORTANELLE_TESTS_SUPPORT_WALKED_TREE_H_
#define VORTANELLE_TESTS_SUPPORT_WALKED_TREE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vortanelle {

class WalkedTree {
 public:
  // Starts from a file image whose record 1 is the root.
  explicit WalkedTree(std::string bytes) : bytes_(std::move(bytes)) {}

  // Finds the text (as stored: before its first NUL, at most 16
  // characters, ignoring the case of a to z) or adds it at the end.
  int32_t Insert(std::string_view text);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The new NAME2.DAT that a run gives when these texts arrive in this
// order, the "USA" record preset or not, with its final header.
std::string ExpectedNameFile(bool with_usa, const std::vector<std::string>& arrivals);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_WALKED_TREE_H_
