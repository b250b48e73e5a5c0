#include "commit/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vortanelle {
namespace {

TEST(CommitTest, ChecksumStreamEqualsTheChecksumOfTheWholeHoweverCut) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 37);
  for (size_t piece : {1u, 3u, 7u, 8u, 9u, 16u, 33u, 100u}) {
    ChecksumStream stream;
    for (size_t at = 0; at < bytes.size(); at += piece) stream.Add(bytes.substr(at, piece));
    EXPECT_EQ(stream.Value(), Checksum(bytes)) << piece;
  }
}

// Two streams taken side by side give what each gives alone, whatever
// the lengths and whatever each held before.
TEST(CommitTest, ChecksumStreamsSideBySideEqualEachAlone) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 53 + 1);
  const struct {
    size_t a_before, a, b_before, b;
  } cases[] = {{0, 0, 0, 0},    {0, 64, 0, 64}, {0, 64, 0, 0},  {0, 0, 0, 40},   {0, 200, 0, 96},
               {0, 97, 0, 203}, {3, 64, 0, 64}, {0, 64, 5, 64}, {8, 83, 16, 81}, {7, 100, 9, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a_before << " " << c.a << " " << c.b_before << " " << c.b);
    const std::string_view all(bytes);
    ChecksumStream a, b;
    a.Add(all.substr(0, c.a_before));
    b.Add(all.substr(1, c.b_before));
    ChecksumStream::AddSideBySide(a, all.substr(c.a_before, c.a), b,
                                  all.substr(1 + c.b_before, c.b));
    EXPECT_EQ(a.Value(), Checksum(all.substr(0, c.a_before + c.a)));
    EXPECT_EQ(b.Value(), Checksum(all.substr(1, c.b_before + c.b)));
  }
}

// What a crash needs on the disk, in order: the folder's entries after
// the moves into it, the directory's before the journal goes. A finished
// commit does not wait for the journal's removal, which a crash may undo
// (the journal is then found done); a take-back does, since its journal
// coming back would make the change after all.
}  // namespace
}  // namespace vortanelle
