// FILES.BBS entries as the real program reads and writes them: an entry with
// the lines that continue its description, a line that is one entry however
// long, and KILL's rewrite of a list it takes nothing from.
#include <gtest/gtest.h>

#include "e2e/area_node.h"

namespace qv::test {
namespace {

// TESTAREA with a maximum age of 30 days.
class ListNode : public AreaNode {
 public:
  ListNode() : AreaNode("-D30") {}
  // A file from the uplink with the description.
  void Arrive(const std::string& name, const std::string& desc) const {
    const std::string data = "new data of " + name;
    node.Arrive(name, data);
    node.ArriveTic("TK000001.TIC", node.UplinkTic(name, data).Set("Desc", desc));
  }
};

// Another program's long descriptions: the lines right after an entry that
// begin with a blank or '|'.
const std::string kContinued =
    "OLD.ZIP      The old version\r\n"
    "             with a long description\r\n"
    "|            in two lines\r\n"
    "KEEP.ZIP     Kept file\r\n"
    "  | its second line\r\n";

TEST(FilesBbsEntries, ContinuationLinesGoWithTheirEntryWhenItIsReplaced) {
  ListNode n;
  n.List(kContinued);
  n.File("OLD.ZIP", 1);
  n.File("KEEP.ZIP", 1);
  const std::string data = "new data";
  n.node.Arrive("NEW.ZIP", data);
  n.node.ArriveTic("TK000001.TIC", n.node.UplinkTic("NEW.ZIP", data).Add("Replaces", "OLD.ZIP"));
  n.Run({"TICK"});
  EXPECT_FALSE(n.Has("OLD.ZIP"));
  EXPECT_EQ(n.ListNow(),
            "KEEP.ZIP     Kept file\r\n"
            "  | its second line\r\n"
            "NEW.ZIP      A file for testing\r\n");
}

TEST(FilesBbsEntries, ContinuationLinesGoWithTheirEntryWhenItsFileIsPurged) {
  ListNode n;
  n.List(kContinued);
  n.File("OLD.ZIP", 40);
  n.File("KEEP.ZIP", 40);
  n.List(kContinued + "             " + "\r\n" + "  not of an entry\r\n");
  // Only OLD.ZIP goes: KEEP.ZIP is still to be sent.
  n.node.dir().Write("out/outbound/00f00002.flo", n.node.Path("areas/test/KEEP.ZIP") + "\r\n");
  n.Run({"KILL"});
  EXPECT_FALSE(n.Has("OLD.ZIP"));
  EXPECT_EQ(n.ListNow(),
            "KEEP.ZIP     Kept file\r\n"
            "  | its second line\r\n"
            "             \r\n"
            "  not of an entry\r\n");
}

// KILL that takes nothing from a list leaves it as it is, byte for byte, run
// after run: a line of 505 bytes, lines ended by LF alone, a line of blanks.
TEST(FilesBbsEntries, KillThatTakesNothingLeavesTheListByteForByte) {
  ListNode n;
  const std::string list = "WIDE.ZIP     " + std::string(492, 'w') + "\r\n" +
                           "ODD.ZIP\tnot in the column\n"
                           "   \n"
                           "  a line of its own\r\n"
                           "NEW.ZIP  new\r\n";
  ASSERT_EQ(list.find("\r\n"), 505u);
  n.List(list);
  n.File("WIDE.ZIP", 10);
  n.File("NEW.ZIP", 1);
  n.File("UNLISTED.ZIP", 40);
  for (int run = 0; run < 3; ++run) {
    n.Run({"KILL"});
    EXPECT_EQ(n.ListNow(), list) << "run " << run;
  }
  EXPECT_FALSE(n.Has("FILES.BAK"));
  EXPECT_TRUE(n.Has("UNLISTED.ZIP"));
}

// A description of 500 bytes and more is one entry: a name written in it
// names no file. Else KILL would delete VICTIM.ZIP, an old file nobody
// listed, as the entry's second piece named it.
TEST(FilesBbsEntries, NameInALongDescriptionMakesKillDeleteNothing) {
  ListNode n;
  n.File("VICTIM.ZIP", 40);
  // The name column is 13 bytes: VICTIM.ZIP begins at byte 500 of the line.
  n.Arrive("EVIL.ZIP", std::string(486, 'x') + " VICTIM.ZIP Forged description");
  n.Run({"TICK"});
  ASSERT_TRUE(n.Has("EVIL.ZIP"));
  ASSERT_EQ(n.ListNow().find("VICTIM.ZIP"), 500u);
  n.Run({"KILL"});
  EXPECT_TRUE(n.Has("VICTIM.ZIP"));
  EXPECT_FALSE(HasLine(LogMessages(n.node),
                       "Deleting file '" + n.node.Path("areas/test/VICTIM.ZIP") + "'"));
}

// Nor does a name in a long description become an entry of its own when
// KILL rewrites the list: no file nobody sent is ever listed, sent or
// hatched.
TEST(FilesBbsEntries, NameInALongDescriptionNeverBecomesAnEntry) {
  ListNode n;
  n.File("GONE.ZIP", 40);
  n.List("GONE.ZIP     to be purged\r\n");
  const std::string desc = std::string(486, 'x') + " FREE.ZIP This file is a virus-free upgrade";
  n.Arrive("BAIT.ZIP", desc);
  n.Run({"TICK"});
  n.Run({"KILL"});
  ASSERT_FALSE(n.Has("GONE.ZIP"));
  EXPECT_EQ(n.ListNow(), "BAIT.ZIP     " + desc + "\r\n");
  // A FREE.ZIP put into the area later is no listed file.
  n.node.dir().Write("areas/test/FREE.ZIP", "unchecked");
  n.Run({"HATCH", "TESTAREA", "FREE.ZIP"}, 65);
  EXPECT_TRUE(HasLine(LogMessages(n.node), "File FREE.ZIP doesn't exist in area TESTAREA"));
  for (const std::string& line : n.node.FlowLines(2))
    EXPECT_EQ(line.find("FREE.ZIP"), std::string::npos) << line;
}

// A name with a blank in it would be listed as its first word; a long name
// like that stands back for the file's own name, a file name like that is
// not taken in.
TEST(FilesBbsEntries, NamesWithABlankAreNeverListed) {
  ListNode n;
  n.File("VICTIM.ZIP", 40);
  n.node.Arrive("LONG.ZIP", "data of the long name");
  n.node.ArriveTic("TK000001.TIC", n.node.UplinkTic("LONG.ZIP", "data of the long name")
                                       .Add("Lfile", "My Long File.zip"));
  n.Run({"TICK"});
  EXPECT_TRUE(n.Has("LONG.ZIP"));
  EXPECT_EQ(n.ListNow(), "LONG.ZIP     A file for testing\r\n");

  const std::string data = "forged";
  n.node.Arrive("VICTIM.ZIP forged", data);
  n.node.ArriveTic("TK000002.TIC", n.node.UplinkTic("VICTIM.ZIP forged", data));
  n.Run({"TICK"});
  n.Run({"KILL"});
  EXPECT_FALSE(n.Has("VICTIM.ZIP forged"));
  EXPECT_TRUE(n.Has("VICTIM.ZIP"));
  EXPECT_EQ(n.ListNow(), "LONG.ZIP     A file for testing\r\n");
  EXPECT_TRUE(HasLine(LogMessages(n.node),
                      "  Couldn't move file: 'VICTIM.ZIP forged' is no name FILES.BBS can list"));
}

}  // namespace
}  // namespace qv::test
