/*
 * Checks the duplicate list of a file area from both ends: what lookup and record answer, and
 * which bytes the list file holds afterwards. A test lays out the list as raw bytes, passes
 * entries through lookup and record with one shared buffer, then commits the batch and compares
 * the file with a separately encoded list. Without the commit the file on disk would still show
 * its former state.
 */
#include "tic/areas/dupe_list.h"

#include <gtest/gtest.h>

#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

// Eight bytes an entry, CRC then length, each with its lowest byte first: {0xAAAAAAAA, 1} gives AA
// AA AA AA 01 00 00 00. The shifts keep this independent of the host's byte order.
std::string Encode(const std::vector<DupeEntry>& entries) {
  std::string out;
  for (const DupeEntry& e : entries)
    for (uint32_t value : {e.crc, e.length})
      for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

class DupeListTest : public ::testing::Test {
 protected:
  DupeListTest() {
    // Small enough that a, b and c fill the list and a fourth entry pushes one out.
    node.run.config.dupeSize = 3;
    node.area.options = kAreaDupeCheck;
  }

  // The lookup and the record of one accepted file, as the inbound makes them.
  bool Accept(const Area& area, DupeEntry entry) {
    DupeBuffer buffer;
    // A duplicate returns before the record, so recorded then keeps its value from an earlier
    // call.
    if (DupeLookup(node.run, area, entry.crc, entry.length, buffer)) return false;
    recorded = DupeRecord(node.run, area, entry.crc, entry.length, buffer);
    return true;
  }
  bool recorded = false;  // whether the last Accept's record was written

  // The list as the end of the batch leaves it.
  std::string ListFile() {
    // Each call ends a batch, so a test that goes on accepting afterwards works in the next one.
    EXPECT_EQ(node.Commit(), BatchCommit::kCommitted);
    return node.dir.Read("dupes/NODEDIFF.DUP");
  }
  void SetList(const std::vector<DupeEntry>& entries) {
    node.dir.Write("dupes/NODEDIFF.DUP", Encode(entries));
  }

  TicTestNode node;
  const DupeEntry a{0xAAAAAAAA, 1}, b{0xBBBBBBBB, 2}, c{0xCCCCCCCC, 3}, d{0xDDDDDDDD, 4};
};

TEST_F(DupeListTest, MissingAndEmptyListsHoldNothing) {
  DupeBuffer buffer;
  EXPECT_FALSE(DupeLookup(node.run, node.area, a.crc, a.length, buffer));
  EXPECT_TRUE(buffer.entries.empty());
  EXPECT_TRUE(DupeRecord(node.run, node.area, a.crc, a.length, buffer));
  EXPECT_EQ(ListFile(), Encode({a}));

  SetList({});
  EXPECT_TRUE(Accept(node.area, b));
  EXPECT_EQ(ListFile(), Encode({b}));
}

TEST_F(DupeListTest, SecondArrivalIsADuplicate) {
  EXPECT_TRUE(Accept(node.area, a));
  // No commit lies between the two, so the lookup has to see a record still waiting to be written.
  EXPECT_FALSE(Accept(node.area, a));
  EXPECT_EQ(ListFile(), Encode({a}));
}

TEST_F(DupeListTest, FullListDropsTheOldest) {
  SetList({a, b, c});
  EXPECT_TRUE(Accept(node.area, d));
  EXPECT_EQ(ListFile(), Encode({b, c, d}));
  EXPECT_TRUE(Accept(node.area, a));  // gone from the list, so no longer a duplicate
  EXPECT_EQ(ListFile(), Encode({c, d, a}));
}

TEST_F(DupeListTest, LongerListIsCutToDupeSize) {
  const DupeEntry e{0xEEEEEEEE, 5};
  std::string longer = Encode({a, b, c, e});
  longer += "xyz";  // a trailing piece of an entry
  node.dir.Write("dupes/NODEDIFF.DUP", longer);
  // Only the first three entries count, so e in fourth place is unknown; adding it then drops a.
  EXPECT_TRUE(Accept(node.area, e));  // beyond DupeSize: not looked at
  EXPECT_EQ(ListFile(), Encode({b, c, e}));

  // Two entries and half a third: the four stray bytes go, and d starts at byte 16.
  node.dir.Write("dupes/NODEDIFF.DUP", Encode({a, b}) + "1234");
  EXPECT_TRUE(Accept(node.area, d));
  EXPECT_EQ(ListFile(), Encode({a, b, d}));
}

TEST_F(DupeListTest, SameCrcWithAnotherLengthIsNoDuplicate) {
  SetList({a});
  EXPECT_TRUE(Accept(node.area, {a.crc, a.length + 1}));
  EXPECT_FALSE(Accept(node.area, {a.crc, a.length + 1}));
}

TEST_F(DupeListTest, AreasNamingOneFileShareIt) {
  Area other = node.area;
  other.tag = "OTHER";
  EXPECT_TRUE(Accept(node.area, a));
  EXPECT_FALSE(Accept(other, a));
  EXPECT_TRUE(Accept(other, b));
  EXPECT_FALSE(Accept(node.area, b));
}

TEST_F(DupeListTest, LargeDupeSizeHasNoCap) {
  node.run.config.dupeSize = 10000;
  std::vector<DupeEntry> many;
  for (uint32_t i = 0; i < 9999; ++i) many.push_back({i, i});
  SetList(many);
  DupeBuffer buffer;
  // Entry 9000 starts at byte 72000, so the lookup has to reach far into the list.
  EXPECT_TRUE(DupeLookup(node.run, node.area, 9000, 9000, buffer));
  EXPECT_TRUE(Accept(node.area, d));
  // The 9999 entries leave one place free, so d fits and nothing drops out.
  many.push_back(d);
  EXPECT_EQ(ListFile(), Encode(many));
}

TEST_F(DupeListTest, ZeroDupeSizeKeepsNothing) {
  node.run.config.dupeSize = 0;
  SetList({a});
  EXPECT_TRUE(Accept(node.area, a));
  EXPECT_EQ(ListFile(), "");
}

TEST_F(DupeListTest, UnreadableListIsNeitherUsedNorOverwritten) {
  SetList({a, b});
  node.env.Hold(node.dir / "dupes/NODEDIFF.DUP");
  EXPECT_TRUE(Accept(node.area, a));  // cannot be told, so not a duplicate
  EXPECT_FALSE(recorded);
  // Released before the commit, so an unchanged list shows that no rewrite was waiting, not that
  // the hold prevented one.
  node.env.Release(node.dir / "dupes/NODEDIFF.DUP");
  EXPECT_EQ(ListFile(), Encode({a, b}));
  EXPECT_EQ(node.LogLines().back(),
            "  Couldn't rewrite dupefile '" + node.dir / "dupes/NODEDIFF.DUP" + "'");
}

// The new list is written at the batch's end; one that cannot be written
// leaves the old list, and the batch fails.
TEST_F(DupeListTest, FailedRewriteKeepsTheOldList) {
  SetList({a, b});
  const std::string list = node.dir / "dupes/NODEDIFF.DUP";
  node.env.FailOpen(list + ".qv-new");
  EXPECT_TRUE(Accept(node.area, c));
  EXPECT_TRUE(recorded);
  EXPECT_EQ(node.Commit(), BatchCommit::kFailed);
  node.env.ClearFailures();
  // This commits again and succeeds: the failed rewrite is not tried a second time, so c stays
  // out.
  EXPECT_EQ(ListFile(), Encode({a, b}));
  EXPECT_TRUE(node.LogLines().back().starts_with("Couldn't write " + list));
}

}  // namespace
}  // namespace qv::test
