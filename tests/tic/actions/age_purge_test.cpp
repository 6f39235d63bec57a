// The age purge on an area laid out in a temp directory, with a fake clock
// and the failures a real run can meet.
#include "tic/actions/age_purge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

const int64_t kNow = ClockFromLocal({2026, 12, 24, 12, 0, 0});

TEST(PurgeCutOffDay, DatesCountNotTimes) {
  const int64_t today = kNow / kSecondsPerDay;
  EXPECT_EQ(PurgeCutOffDay(kNow, 30), today - 30);
  EXPECT_EQ(PurgeCutOffDay(kNow - 12 * 3600, 30), today - 30);  // 00:00 today
  EXPECT_EQ(PurgeCutOffDay(kNow + 11 * 3600 + 3599, 1), today - 1);
  EXPECT_EQ(PurgeCutOffDay(kNow, 0), today);
}

class AgePurgeTest : public testing::Test {
 protected:
  AgePurgeTest() {
    node.env.SetNow(kNow);
    node.env.Spare(node.dir / "run.log");
    node.dir.MakeDir("netmail");
    node.run.config.netmail = node.dir / "netmail/";
    node.area.maxAge = 30;
    node.run.config.areas.push_back(std::make_unique<Area>(node.area));
  }
  // A file of the area, daysOld days before now.
  void File(const std::string& name, int daysOld) {
    node.dir.Write("area/" + name, name);
    ASSERT_TRUE(DefaultEnv().SetFileTime(node.dir / ("area/" + name), kNow - daysOld * kSecondsPerDay));
  }
  std::string List() const { return node.dir.Read("area/FILES.BBS"); }

  TicTestNode node;
  OutboundSession out;
};

const char* const kList = "OLD.ZIP      old\r\nNEW.ZIP      new\r\n";

TEST_F(AgePurgeTest, ListThatCannotBeWrittenKeepsEveryFile) {
  node.dir.Write("area/FILES.BBS", kList);
  File("OLD.ZIP", 40);
  File("NEW.ZIP", 1);
  node.env.SetDiskSpace(5);
  KillOldFiles(node.run, out);
  node.env.ClearFailures();
  EXPECT_EQ(List(), kList);
  EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));
  EXPECT_EQ(node.LogLines().back(), "Couldn't rewrite file '" + node.dir / "area/FILES.BBS'");
  EXPECT_FALSE(node.dir.Exists("area/FILES.BBS.qv-new"));
}

TEST_F(AgePurgeTest, FileThatWillNotGoKeepsItsEntry) {
  node.dir.Write("area/FILES.BBS", kList);
  // The removals before it are of leftovers beside the list.
  for (int n = 1; node.env.FailedOperation() != "remove " + node.dir / "area/OLD.ZIP"; ++n) {
    ASSERT_LT(n, 10) << "the file was never removed";
    node.dir.Write("area/FILES.BBS", kList);
    File("OLD.ZIP", 40);
    node.env.FailOperation(n, FakeEnv::kFaultRemove);
    KillOldFiles(node.run, out);
  }
  EXPECT_EQ(List(), kList);
  const auto log = node.LogLines();
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{
                "Deleting file '" + node.dir / "area/OLD.ZIP'",
                "Couldn't delete file '" + node.dir / "area/OLD.ZIP'",
            }));
  // The next run takes it.
  node.env.ClearFailures();
  KillOldFiles(node.run, out);
  EXPECT_FALSE(node.dir.Exists("area/OLD.ZIP"));
  EXPECT_EQ(List(), "NEW.ZIP      new\r\n");
}

TEST_F(AgePurgeTest, HeldListLeavesTheAreaAlone) {
  node.dir.Write("area/FILES.BBS", kList);
  File("OLD.ZIP", 40);
  node.env.Hold(node.dir / "area/FILES.BBS");
  KillOldFiles(node.run, out);
  EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));
  EXPECT_EQ(node.LogLines(), std::vector<std::string>{"Couldn't read file '" +
                                                      node.dir / "area/FILES.BBS': it is in use"});
}

// A file still to be sent stays; when what could name one cannot be read,
// none goes.
TEST_F(AgePurgeTest, FilesStillToBeSentStay) {
  node.dir.MakeDir("mail/out");
  node.run.config.mailerBase = node.dir / "mail/";
  node.run.config.outboundName = "out";
  node.dir.Write("area/FILES.BBS", kList);
  File("OLD.ZIP", 40);
  node.dir.Write("mail/out/00f00002.flo", "^" + node.dir / "area/old.zip\r\n");
  KillOldFiles(node.run, out);
  EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));
  EXPECT_EQ(List(), kList);
  EXPECT_EQ(node.LogLines().back(),
            "File '" + node.dir / "area/OLD.ZIP' is still to be sent; not deleted");

  node.env.FailOpen(node.dir / "mail/out/00f00002.flo");
  KillOldFiles(node.run, out);
  EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));
  EXPECT_EQ(node.LogLines().back(), "Not every attach could be read; no file deleted");
}

// Entries that could make the purge reach beyond the area, or the list
// itself: nothing of them is deleted.
TEST_F(AgePurgeTest, OnlyFilesOfTheAreaGo) {
  node.dir.Write("outside/SECRET.TXT", "keep");
  ASSERT_TRUE(DefaultEnv().SetFileTime(node.dir / "outside/SECRET.TXT", kNow - 90 * kSecondsPerDay));
  ASSERT_EQ(::symlink((node.dir / "outside/SECRET.TXT").c_str(), (node.dir / "area/LINK.TXT").c_str()), 0);
  File("INSIDE.ZIP", 1);
  ASSERT_EQ(::symlink("INSIDE.ZIP", (node.dir / "area/INLINK.ZIP").c_str()), 0);
  ASSERT_TRUE(DefaultEnv().SetFileTime(node.dir / "area/INSIDE.ZIP", kNow - 90 * kSecondsPerDay));
  const std::string list =
      "LINK.TXT     a link leading outside\r\n"
      "INLINK.ZIP   a link to a file of the area\r\n"
      "FILES.BBS    the list itself\r\n"
      "../outside/SECRET.TXT x\r\n"
      "/etc/passwd  x\r\n";
  node.dir.Write("area/FILES.BBS", list);
  ASSERT_TRUE(DefaultEnv().SetFileTime(node.dir / "area/FILES.BBS", kNow - 90 * kSecondsPerDay));
  KillOldFiles(node.run, out);
  EXPECT_EQ(node.dir.Read("outside/SECRET.TXT"), "keep");
  EXPECT_TRUE(node.dir.Exists("area/LINK.TXT"));
  EXPECT_TRUE(node.dir.Exists("area/FILES.BBS"));
  // The link inside goes (its target is no entry: it stays).
  EXPECT_FALSE(node.dir.Exists("area/INLINK.ZIP"));
  EXPECT_TRUE(node.dir.Exists("area/INSIDE.ZIP"));
  EXPECT_EQ(List(),
            "LINK.TXT     a link leading outside\r\n"
            "FILES.BBS    the list itself\r\n"
            "../outside/SECRET.TXT x\r\n"
            "/etc/passwd  x\r\n");
  const auto log = node.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Entry 'LINK.TXT' of FILES.BBS in area NODEDIFF leads outside the area; skipped"),
            1);
}

// Every failure from the nth file-changing call on: the list never names a
// file that is gone, and holds the old or the new entries whole.
TEST_F(AgePurgeTest, FailuresNeverListAFileThatIsGone) {
  const std::string purged = "NEW.ZIP      new\r\n";
  for (const bool removalsToo : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::to_string(n) + (removalsToo ? " with removals" : ""));
      node.dir.Write("area/FILES.BBS", kList);
      File("OLD.ZIP", 40);
      File("NEW.ZIP", 1);
      const unsigned kinds = FakeEnv::kFaultAnyKind & ~(removalsToo ? 0u : FakeEnv::kFaultRemove);
      node.env.FailOperation(n, kinds, true);
      KillOldFiles(node.run, out);
      const bool failed = node.env.OperationFailed();
      node.env.ClearFailures();
      const std::string list = List();
      EXPECT_TRUE(list == kList || list == purged) << list;
      if (list == kList) {
        EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));
      }
      EXPECT_TRUE(node.dir.Exists("area/NEW.ZIP"));
      if (!failed) {
        EXPECT_EQ(list, purged);
        break;
      }
      // The next run completes the purge.
      KillOldFiles(node.run, out);
      EXPECT_EQ(List(), purged);
      if (!removalsToo) {
        EXPECT_FALSE(node.dir.Exists("area/OLD.ZIP"));
      }
    }
  }
}

}  // namespace
}  // namespace qv::test
