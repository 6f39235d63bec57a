// RETRY run by the real program: pairs kept for the sysop under the
// inbound's bad/ are taken in again once what kept them is mended, in the
// order they arrived and through every check; what fails again stays kept
// as it was, once.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

// The uplink's control file for data, arriving as ticName, with a password
// of its own.
void ArriveFromUplink(TickNode& node, const std::string& ticName, const std::string& file,
                      const std::string& data, const std::string& pw = "UPPW") {
  node.Arrive(file, data);
  node.ArriveTic(ticName, node.UplinkTic(file, data).Set("Pw", pw));
}

// Sets a file's modification time: the kept control files arrive in order.
void Arrived(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void MendPassword(TickNode& node, const std::string& oldPw, const std::string& newPw) {
  std::string config = node.dir().Read("quarvelt.cfg");
  config.replace(config.find(" " + oldPw + " "), oldPw.size() + 2, " " + newPw + " ");
  node.dir().Write("quarvelt.cfg", config);
}

// A pair kept after its user's password was mended goes into the area and
// to every link; one that fails again (a wrong CRC) stays kept as it was, and
// a second RETRY finds it unchanged.
TEST(KeptRetry, PairTakenInOnceItsPasswordIsMendedAndAFailingOneStaysKeptOnce) {
  TickNode node;
  node.Configure();
  const std::string good = TestBytes(3000, 1);
  const std::string damaged = TestBytes(2000, 2);
  ArriveFromUplink(node, "GOOD.TIC", "GOOD.ZIP", good, "NEWPW");
  node.Arrive("BROKEN.ZIP", damaged);
  node.ArriveTic("BROKEN.TIC", node.UplinkTic("BROKEN.ZIP", damaged)
                                   .Set("CRC", Hex8(TestCrc(damaged) ^ 1))
                                   .Set("Pw", "NEWPW"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  const std::vector<std::string> kept = {"BROKEN/BROKEN.BAD", "BROKEN/BROKEN.ZIP",
                                         "GOOD/GOOD.BAD", "GOOD/GOOD.ZIP"};
  ASSERT_EQ(node.Kept(), kept);
  const std::string brokenTic = node.dir().Read("in/bad/BROKEN/BROKEN.BAD");

  // The link changed its password; the sysop follows.
  MendPassword(node, "UPPW", "NEWPW");
  std::filesystem::remove(node.Path("quarvelt.log"));
  const ProcessResult r = node.Run({"RETRY"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(node.dir().Read("areas/test/GOOD.ZIP"), good);
  EXPECT_TRUE(node.dir().Read("areas/test/FILES.BBS").starts_with("GOOD.ZIP     A file for testing\r\n"));
  for (const int link : {2, 3})
    EXPECT_EQ(CountLines(node.FlowLines(link), node.Path("areas/test/GOOD.ZIP")), 1u) << link;
  EXPECT_TRUE(node.FlowLines(1).empty());  // the sender has it
  // The failing pair is as it was kept: not renamed, not kept twice.
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"BROKEN/BROKEN.BAD", "BROKEN/BROKEN.ZIP"}));
  EXPECT_EQ(node.dir().Read("in/bad/BROKEN/BROKEN.BAD"), brokenTic);
  EXPECT_EQ(node.dir().Read("in/bad/BROKEN/BROKEN.ZIP"), damaged);
  EXPECT_FALSE(node.dir().Exists("areas/test/BROKEN.ZIP"));
  EXPECT_TRUE(node.Inbound().empty());
  const std::vector<std::string> log = LogMessages(node);
  EXPECT_TRUE(HasLine(log, "Processing file 'GOOD.ZIP' in area 'TESTAREA' (kept control file GOOD.BAD)"));
  EXPECT_TRUE(HasLine(log, "  File has bad CRC"));
  EXPECT_TRUE(HasLine(log, "  still kept in " + node.Path("in/bad/BROKEN/")));
  EXPECT_TRUE(HasLine(log, "Kept pairs taken in again: 1 of 2"));
  for (const std::string& name : node.dir().List("hold")) EXPECT_FALSE(name.ends_with(".QVS"));

  // Again: nothing changes, and nothing more is sent.
  ASSERT_EQ(node.Run({"RETRY"}).exitCode, 0);
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"BROKEN/BROKEN.BAD", "BROKEN/BROKEN.ZIP"}));
  EXPECT_EQ(node.dir().Read("in/bad/BROKEN/BROKEN.BAD"), brokenTic);
  EXPECT_EQ(CountLines(node.FlowLines(2), node.Path("areas/test/GOOD.ZIP")), 1u);
  EXPECT_TRUE(node.Inbound().empty());
}

// RETRY takes the pairs of one area, or from one sender, and leaves the
// others kept; the kept pairs go in the order they arrived, so the newer of
// two files of one name is the one the area keeps.
TEST(KeptRetry, PairsOfOneAreaOrOneSenderInTheOrderTheyArrived) {
  TickNode node;
  node.Configure("",
                 "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 2:240/3\r\n"
                 "Area OTHER @areas/other/ Other_files 2:240/1 2:240/2\r\n");
  node.dir().MakeDir("areas/other");
  const std::string older = TestBytes(1000, 3), newer = TestBytes(1100, 4);
  const std::string other = TestBytes(900, 5), fromTwo = TestBytes(800, 6);
  ArriveFromUplink(node, "NEWER.TIC", "LIST.ZIP", newer, "STALE");
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ArriveFromUplink(node, "OLDER.TIC", "LIST.ZIP", older, "STALE");
  node.Arrive("OTHER.ZIP", other);
  node.ArriveTic("OTHER.TIC", node.UplinkTic("OTHER.ZIP", other).Set("Area", "OTHER").Set("Pw", "STALE"));
  node.Arrive("TWO.ZIP", fromTwo);
  node.ArriveTic("TWO.TIC", node.UplinkTic("TWO.ZIP", fromTwo)
                                .Set("From", "2:240/2").Set("Origin", "2:240/2")
                                .Set("Seenby", "2:240/2").Set("Pw", "STALE"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ASSERT_EQ(node.Kept().size(), 8u);
  // The kept control files keep the times they arrived at.
  const time_t now = std::time(nullptr);
  Arrived(node.Path("in/bad/OLDER/OLDER.BAD"), now - 200);
  Arrived(node.Path("in/bad/NEWER/NEWER.BAD"), now - 100);
  MendPassword(node, "UPPW", "STALE");
  MendPassword(node, "DOWN2", "STALE");

  ASSERT_EQ(node.Run({"RETRY", "2:240/2"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("areas/test/TWO.ZIP"), fromTwo);
  EXPECT_EQ(node.Kept().size(), 6u);
  ASSERT_EQ(node.Run({"RETRY", "testarea"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("areas/test/LIST.ZIP"), newer);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"),
            "TWO.ZIP      A file for testing\r\nLIST.ZIP     A file for testing\r\n");
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"OTHER/OTHER.BAD", "OTHER/OTHER.ZIP"}));
  ASSERT_EQ(node.Run({"RETRY", "ALL"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("areas/other/OTHER.ZIP"), other);
  EXPECT_TRUE(node.Kept().empty());
  ASSERT_EQ(node.Run({"RETRY"}).exitCode, 0);
  EXPECT_TRUE(HasLine(LogMessages(node), "No kept pair to take in again"));
}

TEST(KeptRetry, UnknownAreaOrUserIsNamedAndEndsWith65) {
  const struct {
    std::vector<std::string> words;
    std::string says;  // on standard error; empty: a syntax error
  } cases[] = {
      {{"RETRY", "NOAREA"}, "Can't retry the kept pairs of unknown area 'NOAREA'\n"},
      {{"RETRY", "2:240/77"}, "Can't retry the kept pairs of unknown user '2:240/77'\n"},
      {{"RETRY", "TESTAREA", "2:240/1"}, "Wrong words for RETRY; usage: RETRY [ALL|area|addr]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    TickNode node;
    node.Configure();
    const ProcessResult r = node.Run(c.words);
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_EQ(r.err, c.says);
  }
}

}  // namespace
}  // namespace qv::test
