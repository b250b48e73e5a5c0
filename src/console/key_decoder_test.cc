/*
 * Checks ScanKey on fixed byte strings, both when the input has paused and when more bytes may
 * follow. DecodeAll cuts a paused input into keys until nothing is left, and a table of cases
 * compares the codes it gives. The other tests call ScanKey directly, because they are about the
 * length it reports: 0 to ask for more bytes, otherwise the size of the first key.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vortanelle {
namespace {

// All keys of bytes that came at once, the input pausing after them.
std::vector<int> DecodeAll(std::string_view bytes) {
  // Passing a pause on every call is right even in mid-input, since ScanKey looks at it only when
  // the bytes run out before a key is complete.
  std::vector<int> keys;
  while (!bytes.empty()) {
    ScannedKey key = ScanKey(bytes, /*input_paused=*/true);
    // A length of 0 would remove nothing, and the loop would never end.
    if (key.length == 0) {
      ADD_FAILURE() << "no progress on a paused input";
      break;
    }
    keys.push_back(key.code);
    bytes.remove_prefix(key.length);
  }
  return keys;
}

struct DecodeCase {
  std::string_view name;
  std::string_view bytes;
  std::vector<int> keys;
};

TEST(KeyDecoderTest, DecodesKeysOfBytesThatCameTogether) {
  const DecodeCase cases[] = {
      {"plain letters", "qQ7", {'q', 'Q', '7'}},
      {"control keys", "\x10\x03\n\r\x7f", {16, 3, 10, 13, 127}},
      {"bytes above 127", "\xe9\x80", {0xE9, 0x80}},
      {"lone escape", "\x1b", {27}},
      {"cursor up", "\x1b[A", {0}},
      {"F5 then a digit", "\x1b[15~7", {0, '7'}},
      {"ctrl-right with parameters", "\x1b[1;5C", {0}},
      {"shift-F5", "\x1b[15;2~", {0}},
      {"two cursor keys", "\x1b[B\x1b[D", {0, 0}},
      {"F1 as ESC O", "\x1bOPx", {0, 'x'}},
      {"linux console F1", "\x1b[[A1", {0, '1'}},
      {"alt-x", "\x1bx", {27, 'x'}},
      {"escape twice", "\x1b\x1b", {27, 27}},
      {"escape before a cursor key", "\x1b\x1b[A", {27, 0}},
      {"sequence cut by a pause", "\x1b[15", {0}},
      {"ESC [ alone", "\x1b[", {0}},
      {"ESC O alone", "\x1bO", {0}},
      {"control byte ends a sequence", "\x1b[1\x03z", {0, 3, 'z'}},
      {"control byte after ESC O", "\x1bO\n", {0, '\n'}},
      {"control byte after ESC [ [", "\x1b[[\r", {0, '\r'}},
  };
  for (const DecodeCase& c : cases) {
    // Names the case in a failure message, as all of them share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.bytes), c.keys);
  }
}

// Without a pause a sequence is awaited to its end: every proper prefix
// of a whole key asks for more bytes, and the whole key is taken at once.
TEST(KeyDecoderTest, AwaitsTheRestOfASequenceUntilInputPauses) {
  const std::string_view sequences[] = {"\x1b[A", "\x1b[15~", "\x1b[1;5C", "\x1bOP", "\x1b[[E"};
  for (std::string_view sequence : sequences) {
    for (size_t n = 1; n < sequence.size(); ++n) {
      // substr(1) leaves out the ESC byte, so that the message stays printable.
      SCOPED_TRACE(std::string(sequence.substr(1)) + " cut at " + std::to_string(n));
      EXPECT_EQ(ScanKey(sequence.substr(0, n), false).length, 0u);
    }
    ScannedKey whole = ScanKey(sequence, false);
    EXPECT_EQ(whole.code, 0);
    EXPECT_EQ(whole.length, sequence.size());
  }
}

TEST(KeyDecoderTest, TakesOnlyTheFirstKey) {
  ScannedKey key = ScanKey("\x1b[15~\x1b[A", false);
  EXPECT_EQ(key.code, 0);
  // ESC [ 1 5 ~ is five bytes; the cursor key behind it must stay untouched.
  EXPECT_EQ(key.length, 5u);
  key = ScanKey("ab", false);
  EXPECT_EQ(key.code, 'a');
  EXPECT_EQ(key.length, 1u);
  // ESC then a byte that starts no sequence needs no wait.
  key = ScanKey("\x1bq", false);
  EXPECT_EQ(key.code, 27);
  EXPECT_EQ(key.length, 1u);
}

TEST(KeyDecoderTest, BoundsAnEndlessSequence) {
  // 102 bytes without a final byte. The scan gives up after 32, but the test asks only for a cut
  // somewhere between 2 and 102, so the limit can change without breaking it.
  const std::string bytes = "\x1b[" + std::string(100, '1');
  ScannedKey key = ScanKey(bytes, false);
  EXPECT_EQ(key.code, 0);
  EXPECT_GT(key.length, 2u);
  EXPECT_LT(key.length, bytes.size());
}

// The one input for which a length of 0 is right even after a pause.
TEST(KeyDecoderTest, EmptyInputGivesNoKey) {
  EXPECT_EQ(ScanKey("", true).length, 0u);
  EXPECT_EQ(ScanKey("", false).length, 0u);
}

}  // namespace
}  // namespace vortanelle
