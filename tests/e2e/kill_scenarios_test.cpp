// KILL run by the real program on a node laid out in a temp directory: which
// files of an area go by their age and entries, what the list looks like
// afterwards, and list lines that name no file of the area.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/area_node.h"

namespace qv::test {
namespace {

using KillNode = AreaNode;

const std::string kLongName = "a-long-linux-name-2026.tar.gz";
const std::string kLongLine = "WIDE.ZIP     " + std::string(587, 'w');  // 600 bytes

const std::string kList =
    "-------------------- Test files\r\n"
    "OLD31.ZIP    31 days old\r\n"
    "             its continuation line\r\n"
    "OLD30.ZIP    30 days old\r\n"
    "OLD40.ZIP    40 days old, listed twice\r\n"
    "OLD40.ZIP    the second entry\r\n"
    "new.zip      1 day old\r\n" +
    kLongName + " an old file with a long name\r\n" + kLongLine + "\r\n";

void LayFiles(const KillNode& k) {
  k.List(kList);
  k.File("OLD31.ZIP", 31);
  k.File("OLD30.ZIP", 30);
  k.File("OLD40.ZIP", 40);
  k.File("NEW.ZIP", 1);  // listed in another letter case
  k.File("UNLISTED40.ZIP", 40);
  k.File("UNLISTED31.ZIP", 31);
  k.File(kLongName, 50);
  k.File("WIDE.ZIP", 5);
}

TEST(KillScenarios, MaxAgeThirtyTakesOnlyListedFilesOlderThanThirtyDays) {
  KillNode k("-D30");
  LayFiles(k);
  k.Run();
  EXPECT_FALSE(k.Has("OLD31.ZIP"));
  EXPECT_FALSE(k.Has("OLD40.ZIP"));
  EXPECT_FALSE(k.Has(kLongName));
  for (const char* kept :
       {"OLD30.ZIP", "NEW.ZIP", "UNLISTED40.ZIP", "UNLISTED31.ZIP", "WIDE.ZIP"})
    EXPECT_TRUE(k.Has(kept)) << kept;
  // The entries that went took their continuation lines with them; every
  // other line stays as it was, the 600-byte line whole, the second of the
  // two OLD40.ZIP entries still there.
  EXPECT_EQ(k.ListNow(),
            "-------------------- Test files\r\n"
            "OLD30.ZIP    30 days old\r\n"
            "OLD40.ZIP    the second entry\r\n"
            "new.zip      1 day old\r\n" +
                kLongLine + "\r\n");
  const auto log = LogMessages(k.node);
  for (const std::string& gone : {std::string("OLD31.ZIP"), std::string("OLD40.ZIP"), kLongName})
    EXPECT_EQ(CountLines(log, "Deleting file '" + k.node.Path("areas/test/" + gone) + "'"), 1u)
        << gone;
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(k.node.dir().Read("areas/test/FILES.BAK"), kList);
}

TEST(KillScenarios, LongNameStaysWholeWhenItsFileIsKept) {
  KillNode k("-D30");
  k.List(kLongName + "  young file with a long name\r\n");
  k.File(kLongName, 2);
  k.Run();
  EXPECT_TRUE(k.Has(kLongName));
  EXPECT_EQ(k.ListNow(), kLongName + "  young file with a long name\r\n");
  EXPECT_FALSE(k.Has("FILES.BAK"));
}

TEST(KillScenarios, MaxAgeZeroLeavesTheAreaAsItIs) {
  KillNode k("");
  const std::string list = kList + "odd    line\n";
  LayFiles(k);
  k.List(list);
  k.Run();
  for (const std::string& kept : {std::string("OLD31.ZIP"), std::string("OLD40.ZIP"), kLongName})
    EXPECT_TRUE(k.Has(kept)) << kept;
  EXPECT_EQ(k.ListNow(), list);
  EXPECT_FALSE(k.Has("FILES.BAK"));
  EXPECT_TRUE(LogMessages(k.node).empty());
}

// Lines that name something other than a file of the area: the run neither
// deletes nor changes anything outside it, nor the directory it names.
TEST(KillScenarios, LinesNamingNoFileOfTheAreaReachNothing) {
  KillNode k("-D30");
  const std::string outside = k.node.Path("secret.txt");
  WriteFile(outside, "not of the area");
  AgeFile(outside, 90);
  ASSERT_EQ(::symlink(outside.c_str(), k.node.Path("areas/test/LINK.TXT").c_str()), 0);
  AgeFile(k.node.Path("areas/test/LINK.TXT"), 90);
  k.node.dir().MakeDir("areas/test/SUBDIR");
  k.node.dir().Write("areas/test/SUBDIR/INNER.ZIP", "inner");
  AgeFile(k.node.Path("areas/test/SUBDIR"), 90);
  AgeFile(k.node.Path("areas/test/SUBDIR/INNER.ZIP"), 90);
  const std::string list =
      "../secret.txt a way out\r\n"
      "/etc/passwd  the system's users\r\n" +
      outside + " by its full name\r\n"
      "SUBDIR       a directory\r\n"
      "SUBDIR/INNER.ZIP in a directory\r\n"
      "LINK.TXT     a link to a file outside\r\n";
  k.List(list);
  k.Run();
  EXPECT_EQ(ReadFile(outside), "not of the area");
  EXPECT_TRUE(k.Has("LINK.TXT"));
  EXPECT_TRUE(k.Has("SUBDIR/INNER.ZIP"));
  EXPECT_EQ(k.ListNow(), list);
  EXPECT_EQ(LogMessages(k.node),
            std::vector<std::string>{
                "Entry 'LINK.TXT' of FILES.BBS in area TESTAREA leads outside the area; skipped"});
}

// A file kept with its old date (NoTouch) would go the night it arrived,
// before its links got it. While a flow file, a file-attach message or an
// open sending record still names it, it stays with its entry; once nothing
// does, the next KILL takes it.
TEST(KillScenarios, FileStillToBeSentStaysForALaterKill) {
  struct Case {
    const char* what;
    const char* link;  // TESTAREA's downlink
    bool busy;         // the mailer is talking to it all along
  };
  const Case cases[] = {
      {"named by a flow file", "2:240/2", false},
      {"named by a file-attach message", "D2:240/2", false},
      {"named by an open sending record", "2:240/2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickNode node;
    node.Configure("NoTouch\r\n", std::string("Area TESTAREA @areas/test/ Test_files -D30 "
                                              "2:240/1 ") + c.link + "\r\n");
    const std::string flag = node.Path("out/outbound/00f00002.bsy");
    if (c.busy) WriteFile(flag, std::to_string(::getpid()) + "\n");
    const std::string data = TestBytes(2000, 41);
    node.Arrive("AGED.ZIP", data);
    AgeFile(node.Path("in/AGED.ZIP"), 40);
    node.ArriveTic("TK000001.TIC", node.UplinkTic("AGED.ZIP", data));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    const std::string stored = node.Path("areas/test/AGED.ZIP");
    ASSERT_TRUE(node.dir().Exists("areas/test/AGED.ZIP")) << node.Log();

    ASSERT_EQ(node.Run({"KILL"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("areas/test/AGED.ZIP"), data);
    EXPECT_TRUE(node.dir().Read("areas/test/FILES.BBS").starts_with("AGED.ZIP "));
    EXPECT_TRUE(HasLine(LogMessages(node), "File '" + stored + "' is still to be sent; not deleted"))
        << node.Log();
    EXPECT_FALSE(HasLine(LogMessages(node), "Deleting file '" + stored + "'"));

    // Sent: the mailer took its line out, the tosser its message.
    if (c.busy) {
      ::unlink(flag.c_str());
      ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    }
    ::unlink(node.Path("out/outbound/00f00002.flo").c_str());
    for (const std::string& name : node.dir().List("netmail"))
      ::unlink(node.Path("netmail/" + name).c_str());
    ASSERT_EQ(node.Run({"KILL"}).exitCode, 0);
    EXPECT_FALSE(node.dir().Exists("areas/test/AGED.ZIP"));
    EXPECT_TRUE(HasLine(LogMessages(node), "Deleting file '" + stored + "'"));
  }
}

// An area without a list, or whose list cannot be read: nothing goes.
TEST(KillScenarios, AreaWithoutAReadableListKeepsItsFiles) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable list" : "no list");
    KillNode k("-D30");
    k.File("OLD40.ZIP", 40);
    if (unreadable) k.node.dir().MakeDir("areas/test/FILES.BBS");
    k.Run();
    EXPECT_TRUE(k.Has("OLD40.ZIP"));
    EXPECT_TRUE(LogMessages(k.node).empty());
  }
}

}  // namespace
}  // namespace qv::test
