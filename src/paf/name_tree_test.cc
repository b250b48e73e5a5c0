#include "paf/name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/walked_tree.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;

// A failed insert leaves the -1, which no node has. EXPECT is used because gtest's ASSERT macros
// need a function returning void.
int32_t Insert(NameTree& tree, std::string_view text) {
  int32_t record = -1;
  EXPECT_TRUE(tree.InsertName(text, &record).ok());
  return record;
}

std::string NodeText(const NameTree& tree, int32_t record) {
  return tree.bytes().substr(record * kNameNodeSize + 2, 17);
}

int32_t LinkOf(const NameTree& tree, int32_t record, size_t offset) {
  const std::string& b = tree.bytes();
  size_t at = record * kNameNodeSize + offset;
  // Without the unsigned casts a byte above 0x7F could count as negative where char is signed.
  return static_cast<uint8_t>(b[at]) + 256 * static_cast<uint8_t>(b[at + 1]);
}

TEST(NameTreeTest, PresetRecordsAreExact) {
  NameTree plain(false);
  ASSERT_EQ(plain.record_count(), 2);
  EXPECT_EQ(plain.bytes().substr(0, 21), " \x02         0         "s);
  EXPECT_EQ(plain.bytes().substr(21), "\0\0NAME"s + std::string(15, '\0'));

  NameTree usa(true);
  ASSERT_EQ(usa.record_count(), 3);
  // The root's right link is 2, low byte first, because USA sorts after NAME.
  EXPECT_EQ(usa.bytes().substr(21),
            "\0\0NAME"s + std::string(13, '\0') + "\x02\0"s + "\0\0USA"s + std::string(16, '\0'));
}

TEST(NameTreeTest, CaseOnlyDifferencesShareTheFirstNode) {
  NameTree tree(false);
  int32_t smith = Insert(tree, MakeNameField("Smith"));
  // This must be a copy: bytes() returns a reference to the tree's own buffer, which would equal
  // itself whatever the insert did.
  std::string before = tree.bytes();
  EXPECT_EQ(Insert(tree, MakeNameField("SMITH")), smith);
  EXPECT_EQ(tree.bytes(), before);
  EXPECT_EQ(NodeText(tree, smith), MakeNameField("Smith"));
}

TEST(NameTreeTest, FixedRecordsMatchInAnyCase) {
  NameTree tree(true);
  EXPECT_EQ(Insert(tree, MakeNameField("name")), 1);
  EXPECT_EQ(Insert(tree, MakeNameField("NaMe")), 1);
  EXPECT_EQ(Insert(tree, MakeNameField("usa")), 2);
  EXPECT_EQ(tree.record_count(), 3);
}

TEST(NameTreeTest, FirstNameBelowTheRootBecomesItsLeftChild) {
  for (bool with_usa : {false, true}) {
    SCOPED_TRACE(with_usa);
    NameTree tree(with_usa);
    int32_t expected = with_usa ? 3 : 2;
    EXPECT_EQ(Insert(tree, MakeNameField("ADAMS")), expected);
    EXPECT_EQ(tree.record_count(), expected + 1);
    EXPECT_EQ(LinkOf(tree, 1, 0), expected);
    EXPECT_EQ(LinkOf(tree, 1, 19), with_usa ? 2 : 0);
  }
}

TEST(NameTreeTest, LeadingPartSortsBelow) {
  NameTree tree(false);
  int32_t smithson = Insert(tree, MakeNameField("SMITHSON"));
  int32_t smith = Insert(tree, MakeNameField("SMITH"));
  // SMITH has a NUL where SMITHSON has its second S, so it compares as less and goes left.
  EXPECT_EQ(LinkOf(tree, smithson, 0), smith);
  EXPECT_EQ(LinkOf(tree, smithson, 19), 0);
}

TEST(NameTreeTest, BytesAboveAsciiAreNotCaseFolded) {
  NameTree tree(false);
  // The two first bytes differ by 0x20, just as ASCII cases do, so folding by that bit alone would
  // wrongly join them.
  int32_t upper = Insert(tree, MakeNameField("\xC9mile"));  // E acute, Latin-1
  int32_t lower = Insert(tree, MakeNameField("\xE9mile"));
  EXPECT_NE(upper, lower);
}

TEST(NameTreeTest, StoredFormIsMatchedByEveryTextThatHasIt) {
  // Texts that the node can hold only in their stored form: longer than
  // 16, with a 17th character, or with junk after the first NUL.
  struct Case {
    std::string first, again, stored;
  };
  const std::vector<Case> cases = {
      {"District of Columbia", "District of Columbia", MakeNameField("District of Colu")},
      {"Northwest Territories", "NORTHWEST TERRITORIES", MakeNameField("Northwest Territ")},
      {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnop\0"s, MakeNameField("ABCDEFGHIJKLMNOP")},
      {"Ames\0junk\0\0\0\0\0\0\0\0"s, MakeNameField("AMES"), MakeNameField("Ames")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    NameTree tree(false);
    int32_t record = Insert(tree, c.first);
    EXPECT_EQ(NodeText(tree, record), c.stored);
    EXPECT_EQ(Insert(tree, c.again), record);
    // Header, NAME and one new node: the second text added nothing.
    EXPECT_EQ(tree.record_count(), 3);
  }
}

// `count` random names of up to 18 characters, mixing cases, blanks and
// bytes outside ASCII, in three orders: as drawn, sorted and reversed.
std::vector<std::vector<std::string>> ArrivalOrders(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<std::string> pool;
  for (int i = 0; i < count; ++i) {
    std::string text;
    int length = 1 + random() % 18;
    // The literal has 14 characters, so index 14 picks its closing NUL. Some texts therefore hold
    // a NUL inside, and what follows it must not count in the match.
    for (int j = 0; j < length; ++j) text += "AaBbMmNnZz .\x01\xE9"[random() % 15];
    pool.push_back(text);
  }
  std::vector<std::string> sorted = pool;
  // This sorts by raw bytes, Z before a, while the tree compares upper-cased keys, so the arrival
  // is only roughly in tree order.
  std::sort(sorted.begin(), sorted.end());
  return {pool, sorted, {sorted.rbegin(), sorted.rend()}};
}

TEST(NameTreeTest, ShapeEqualsTheNodeByNodeWalkForAnyArrivalOrder) {
  for (const auto& order : ArrivalOrders(7, 400)) {
    for (bool with_usa : {false, true}) {
      NameTree tree(with_usa);
      WalkedTree walked(tree.bytes());
      // In the second round each name is already there, so both trees must give the old numbers
      // and add nothing.
      for (int round = 0; round < 2; ++round) {
        for (const std::string& text : order) {
          ASSERT_EQ(Insert(tree, MakeNameField(text)), walked.Insert(MakeNameField(text)));
        }
      }
      EXPECT_EQ(tree.bytes(), walked.bytes());
    }
  }
}

// Names that share their first six characters (the names of one place
// written several ways) and differ only after them, or only in case, in
// the three orders.
TEST(NameTreeTest, NamesThatShareTheirStartAreOrderedByTheRest) {
  std::mt19937 random(5);
  const std::vector<std::string> starts = {"WASHIN", "Washin", "WASHIM", "WA", "WASHINGTON Co."};
  std::vector<std::string> pool;
  for (int i = 0; i < 1500; ++i) {
    std::string text = starts[random() % starts.size()];
    const int length = random() % 12;
    for (int j = 0; j < length; ++j) text += "AaGgTtNn .\x01\xE9"[random() % 12];
    pool.push_back(text);
  }
  std::vector<std::string> sorted = pool;
  std::sort(sorted.begin(), sorted.end());
  for (const auto& order :
       {pool, sorted, std::vector<std::string>(sorted.rbegin(), sorted.rend())}) {
    NameTree tree(/*with_usa=*/true);
    WalkedTree walked(tree.bytes());
    for (const std::string& text : order) {
      ASSERT_EQ(Insert(tree, MakeNameField(text)), walked.Insert(MakeNameField(text)));
    }
    EXPECT_EQ(tree.bytes(), walked.bytes());
  }
}

// The names so far sorted apart, and more names added after them: the
// links are those of the walk all the same, wherever the cut falls.
TEST(NameTreeTest, NamesSortedApartGiveTheSameShape) {
  for (const auto& order : ArrivalOrders(11, 300)) {
    // At cut 0 only the preset NAME and USA are sorted apart; at order.size() no name is left to
    // merge in.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{150}, order.size() - 1, order.size()}) {
      SCOPED_TRACE(cut);
      NameTree tree(true);
      WalkedTree walked(tree.bytes());
      for (size_t i = 0; i < cut; ++i) {
        ASSERT_EQ(Insert(tree, MakeNameField(order[i])), walked.Insert(MakeNameField(order[i])));
      }
      std::vector<NameTree::SortKey> keys = NameTree::SortedKeys(tree.KeysSoFar());
      for (size_t i = cut; i < order.size(); ++i) {
        ASSERT_EQ(Insert(tree, MakeNameField(order[i])), walked.Insert(MakeNameField(order[i])));
      }
      // The keys were taken at the cut but are handed back only now, so the links must come from
      // merging them with the names added since.
      tree.UseSorted(std::move(keys));
      EXPECT_EQ(tree.bytes(), walked.bytes());
      // Used up by the links: a name added later is linked from a full sort.
      ASSERT_EQ(Insert(tree, MakeNameField("LATECOMER")),
                walked.Insert(MakeNameField("LATECOMER")));
      // The pool never draws an L, so LATECOMER is a new node and makes the links be worked out
      // again.
      EXPECT_EQ(tree.bytes(), walked.bytes());
    }
  }
}

TEST(NameTreeTest, FullFileRefusesTheNextNameAndChangesNothing) {
  NameTree tree(false);
  int32_t record = 0;
  // NAME is record 1, so starting at 2 makes the number in each name equal its record number,
  // which the last check relies on.
  for (int32_t i = 2; i <= kMaxNameRecord; ++i) {
    ASSERT_TRUE(tree.InsertName(MakeNameField("N" + std::to_string(i)), &record).ok());
  }
  ASSERT_EQ(tree.record_count(), 65536);
  std::string before = tree.bytes();
  Status s = tree.InsertName(MakeNameField("ONE TOO MANY"), &record);
  EXPECT_EQ(s.code(), kNameFileFull);
  EXPECT_EQ(tree.bytes(), before);
  // Names already there are still found.
  EXPECT_TRUE(tree.InsertName(MakeNameField("n65535"), &record).ok());
  EXPECT_EQ(record, 65535);
}

TEST(NameTreeTest, HeaderCountsRecordsAfterTheFirst) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {3, " 2         0         "},
      {58, " 57        0         "},
      {65536, " 65535     0         "},
  };
  for (const auto& [count, header] : cases) {
    EXPECT_EQ(TreeHeaderBytes(count), header);
  }
  NameTree tree(false);
  // Until this call offset 1 holds the byte 2; afterwards it holds the digit 1, for two records
  // less the header.
  tree.WriteTreeHeader();
  EXPECT_EQ(tree.bytes().substr(0, 21), " 1         0         ");
}

}  // namespace
}  // namespace vortanelle
