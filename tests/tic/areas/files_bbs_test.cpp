#include "tic/areas/files_bbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

class FilesBbsTest : public ::testing::Test {
 protected:
  bool Add(const std::string& file, const std::string& desc,
           std::optional<std::string> replaces = std::nullopt) {
    TicInfo tic;
    tic.file = file;
    tic.desc = desc;
    tic.replaces = std::move(replaces);
    // One file's batch: the list is written at its end.
    const bool added = FilesBbsAdd(node.run, node.area, tic);
    return node.Commit() == BatchCommit::kCommitted && added;
  }
  std::string List() const { return node.dir.Read("area/FILES.BBS"); }

  TicTestNode node;
};

TEST(FilesBbsEntry, NameColumnAndFileCount) {
  EXPECT_EQ(FilesBbsEntry("A.ZIP", "", "Desc"), "A.ZIP        Desc\r\n");
  EXPECT_EQ(FilesBbsEntry("TWELVECH.ZIP", "", "D"), "TWELVECH.ZIP D\r\n");
  // A longer name is kept whole, so the entry names the stored file.
  EXPECT_EQ(FilesBbsEntry("a-long-linux-name.tar.gz", "", "D"), "a-long-linux-name.tar.gz D\r\n");
  EXPECT_EQ(FilesBbsEntry("A.ZIP", "[00] ", "Desc"), "A.ZIP        [00] Desc\r\n");
}

TEST(FilesBbsLineBelongsTo, NameThenBlank) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"A.ZIP  old", "A.ZIP", true},  {"a.zip  old", "A.ZIP", true}, {"A.ZIP\told", "A.ZIP", false},
      {"A.ZIPX old", "A.ZIP", false}, {"A.ZIP", "A.ZIP", false},     {" A.ZIP old", "A.ZIP", false},
  };
  for (const auto& [line, name, belongs] : cases)
    EXPECT_EQ(FilesBbsLineBelongsTo(line, name), belongs) << line;
}

TEST_F(FilesBbsTest, FirstFileOfAnArea) {
  Add("NODEDIFF.A29", "Weekly diff");
  EXPECT_EQ(List(), "NODEDIFF.A29 Weekly diff\r\n");
  EXPECT_EQ(node.LogLines(), (std::vector<std::string>{"Couldn't open FILES.BAK for read (2)"}));
}

TEST_F(FilesBbsTest, ReArrivalMovesTheEntryToTheEnd) {
  node.dir.Write("area/FILES.BBS", "Header line\r\nA.ZIP        old a\r\nB.ZIP        b\r\n");
  Add("a.zip", "new a");
  EXPECT_EQ(List(), "Header line\r\nB.ZIP        b\r\na.zip        new a\r\n");
  EXPECT_EQ(node.dir.Read("area/FILES.BAK"),
            "Header line\r\nA.ZIP        old a\r\nB.ZIP        b\r\n");
  EXPECT_TRUE(node.LogLines().empty());
}

TEST_F(FilesBbsTest, ReplacesAnotherFile) {
  node.dir.Write("area/FILES.BBS", "OLD.ZIP      old\r\nKEEP.ZIP     keep\r\n");
  node.dir.Write("area/old.zip", "old data");
  node.dir.Write("area/KEEP.ZIP", "keep");
  Add("NEW.ZIP", "new", "OLD.ZIP");
  EXPECT_EQ(List(), "KEEP.ZIP     keep\r\nNEW.ZIP      new\r\n");
  EXPECT_FALSE(node.dir.Exists("area/old.zip"));
  EXPECT_TRUE(node.dir.Exists("area/KEEP.ZIP"));
}

// The lines that continue an entry's description go with it; those of
// other entries stay.
TEST_F(FilesBbsTest, ContinuationLinesGoWithTheirEntry) {
  node.dir.Write("area/FILES.BBS",
                 "A.ZIP        old a\r\n             long description of A\r\n"
                 "|            and its second line\r\n"
                 "OLD.ZIP      old\r\n  | of OLD\r\n"
                 "KEEP.ZIP     keep\r\n             of KEEP\r\n");
  node.dir.Write("area/OLD.ZIP", "old data");
  Add("A.ZIP", "new a");
  Add("NEW.ZIP", "new", "OLD.ZIP");
  EXPECT_EQ(List(),
            "KEEP.ZIP     keep\r\n             of KEEP\r\n"
            "A.ZIP        new a\r\nNEW.ZIP      new\r\n");
  EXPECT_FALSE(node.dir.Exists("area/OLD.ZIP"));
}

TEST_F(FilesBbsTest, ReplacesItself) {
  node.dir.Write("area/FILES.BBS", "SAME.ZIP     old\r\n");
  node.dir.Write("area/SAME.ZIP", "stored");
  Add("SAME.ZIP", "new", "same.zip");
  EXPECT_EQ(List(), "SAME.ZIP     new\r\n");
  EXPECT_EQ(node.dir.Read("area/SAME.ZIP"), "stored");
}

TEST_F(FilesBbsTest, ReplacesNeverReachesTheListsOrOtherDirectories) {
  node.dir.Write("area/FILES.BBS", "FILES.BBS    x\r\nFILES.BAK    y\r\n");
  node.dir.Write("outside.zip", "keep me");
  Add("NEW.ZIP", "new", "FILES.BBS");
  Add("NEW2.ZIP", "new", "files.bak");
  Add("NEW3.ZIP", "new", "../outside.zip");
  EXPECT_EQ(List(), "NEW.ZIP      new\r\nNEW2.ZIP     new\r\nNEW3.ZIP     new\r\n");
  EXPECT_EQ(node.dir.Read("outside.zip"), "keep me");
}

TEST_F(FilesBbsTest, LineFeedOnlyListGetsCrLf) {
  node.dir.Write("area/FILES.BBS", "One line\nTwo line\r\r\nlast without end");
  Add("X.ZIP", "x");
  EXPECT_EQ(List(), "One line\r\nTwo line\r\nlast without end\r\nX.ZIP        x\r\n");
  // A list cut off after the CR of its last line end.
  node.dir.Write("area/FILES.BBS", "A.ZIP        a\r");
  Add("X.ZIP", "x");
  EXPECT_EQ(List(), "A.ZIP        a\r\nX.ZIP        x\r\n");
}

TEST_F(FilesBbsTest, LineEndsInADescriptionStartNoEntry) {
  Add("NEW.ZIP", "new\r\nFAKE.ZIP     planted\rmore\nend");
  EXPECT_EQ(List(), "NEW.ZIP      new  FAKE.ZIP     planted more end\r\n");
}

TEST_F(FilesBbsTest, FileCountAndTabs) {
  node.run.config.fileCount = "[00] ";
  node.dir.Write("area/FILES.BBS", "X.ZIP\ttabbed entry\r\n");
  Add("X.ZIP", "x");
  EXPECT_EQ(List(), "X.ZIP\ttabbed entry\r\nX.ZIP        [00] x\r\n");
}

TEST_F(FilesBbsTest, LowerCaseListIsUpdatedInPlace) {
  node.dir.Write("area/files.bbs", "A.ZIP        a\r\n");
  Add("B.ZIP", "b");
  EXPECT_EQ(node.dir.Read("area/files.bbs"), "A.ZIP        a\r\nB.ZIP        b\r\n");
  EXPECT_FALSE(node.dir.Exists("area/FILES.BBS"));
}

TEST_F(FilesBbsTest, FailedRewritePutsTheOldListBack) {
  const std::string old = "A.ZIP        a\r\nOLD.ZIP      old\r\n";
  node.dir.Write("area/FILES.BBS", old);
  node.dir.Write("area/OLD.ZIP", "old");
  node.env.SetDiskSpace(10);
  EXPECT_FALSE(Add("B.ZIP", "b", "OLD.ZIP"));
  node.env.ClearFailures();
  EXPECT_EQ(List(), old);
  EXPECT_TRUE(node.dir.Exists("area/OLD.ZIP"));  // still listed, so still there
  EXPECT_EQ(node.LogLines().back(), "Couldn't write " + node.dir / "area/FILES.BBS" +
                                        "; what arrived stays for a later run");
}

// FILES.BAK is the list before the last update, nothing more: an area whose
// list is gone (deleted by the sysop, or a new area in an old directory)
// starts a list of its own, and the stale backup goes.
TEST_F(FilesBbsTest, BackupWithoutAListIsNotBroughtBack) {
  node.dir.Write("area/FILES.BAK", "STALE.ZIP    gone long ago\r\n");
  Add("B.ZIP", "b");
  EXPECT_EQ(List(), "B.ZIP        b\r\n");
  EXPECT_FALSE(node.dir.Exists("area/FILES.BAK"));
  EXPECT_EQ(node.LogLines().back(), "Couldn't open FILES.BAK for read (2)");
}

TEST_F(FilesBbsTest, BackupHoldsTheListBeforeTheUpdate) {
  const std::string old = "A.ZIP        a\r\n";
  node.dir.Write("area/FILES.BBS", old);
  node.dir.Write("area/FILES.BAK", "older\r\n");
  Add("B.ZIP", "b");
  EXPECT_EQ(List(), old + "B.ZIP        b\r\n");
  EXPECT_EQ(node.dir.Read("area/FILES.BAK"), old);
}

// Every failure from the nth file-changing call on, the cleanup's included:
// the area never goes without its list, which is the old one or the new one
// whole, and the backup is the old list or as it was.
TEST_F(FilesBbsTest, FailedUpdateNeverTakesTheListAwayNorLeavesAPart) {
  const std::string old = "A.ZIP        a\r\nC.ZIP        c\r\n";
  const std::string updated = old + "B.ZIP        b\r\n";
  node.env.Spare(node.dir / "run.log");
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    node.dir.Write("area/FILES.BBS", old);
    node.dir.Write("area/FILES.BAK", "older\r\n");
    node.env.FailOperation(n, FakeEnv::kFaultAnyKind, true);
    Add("B.ZIP", "b");
    const bool failed = node.env.OperationFailed();
    node.env.ClearFailures();
    ASSERT_TRUE(node.dir.Exists("area/FILES.BBS"));
    const std::string list = List();
    EXPECT_TRUE(list == old || list == updated) << list;
    const std::string backup = node.dir.Read("area/FILES.BAK");
    EXPECT_TRUE(backup == old || backup == "older\r\n") << backup;
    if (list == updated) {
      EXPECT_EQ(backup, old);
    }
    if (!failed) break;
  }
}

// A list that cannot be read, or whose backup cannot be written, is left as
// it is: nothing of the update stays beside it, and the log says why.
TEST_F(FilesBbsTest, ListThatCannotBeReadOrBackedUpIsLeftAlone) {
  const std::string old = "A.ZIP        a\r\n";
  const std::string list = node.dir / "area/FILES.BBS";
  const struct {
    std::string failing;
    std::string says;
  } cases[] = {
      {list, "Couldn't open " + list + " for read ("},
      {node.dir / "area/FILES.BAK.qv-new", "Couldn't write " + list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    node.dir.Write("area/FILES.BBS", old);
    node.env.FailOpen(c.failing);
    Add("B.ZIP", "b");
    node.env.ClearFailures();
    EXPECT_EQ(List(), old);
    EXPECT_FALSE(node.dir.Exists("area/FILES.BBS.qv-new"));
    EXPECT_EQ(node.LogLines().back().rfind(c.says, 0), 0u) << node.LogLines().back();
  }
}

// Another user of the area's directory renames a link to the configuration
// over the list's new version the moment it is made: the configuration keeps
// its bits, and the link never becomes the list.
TEST_F(FilesBbsTest, ALinkRenamedOverTheNewListMeanwhileGetsNothing) {
  node.dir.Write("QUARVELT.CFG", "User 2:240/1 Password\r\n");
  ASSERT_EQ(::chmod((node.dir / "QUARVELT.CFG").c_str(), 0600), 0);
  node.dir.Write("area/FILES.BBS", "OLD.ZIP      old\r\n");
  ASSERT_EQ(::chmod((node.dir / "area/FILES.BBS").c_str(), 0644), 0);
  const std::string temp = node.dir / "area/FILES.BBS.qv-new";
  const std::string link = node.dir / "area/planted";
  node.env.AfterOpen(temp, [&] {
    ASSERT_EQ(::symlink((node.dir / "QUARVELT.CFG").c_str(), link.c_str()), 0);
    ASSERT_EQ(::rename(link.c_str(), temp.c_str()), 0);
  });
  EXPECT_FALSE(Add("NEW.ZIP", "new"));
  struct stat st;
  ASSERT_EQ(::stat((node.dir / "QUARVELT.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::lstat((node.dir / "area/FILES.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(List(), "OLD.ZIP      old\r\n");
  EXPECT_EQ(node.dir.Read("QUARVELT.CFG"), "User 2:240/1 Password\r\n");
}

TEST_F(FilesBbsTest, HeldListIsLeftAlone) {
  const std::string old = "A.ZIP        a\r\n";
  node.dir.Write("area/FILES.BBS", old);
  node.env.Hold(node.dir / "area/FILES.BBS");
  Add("B.ZIP", "b");
  node.env.ClearFailures();
  EXPECT_EQ(List(), old);
  EXPECT_EQ(node.LogLines().back(),
            "Couldn't rename " + node.dir / "area/FILES.BBS" + " to FILES.BAK");
}

TEST_F(FilesBbsTest, LongLinesOfOtherProgramsStayWhole) {
  const std::string longLine = "A.ZIP        " + std::string(5000, 'd');
  node.dir.Write("area/FILES.BBS", longLine + "\r\n");
  Add("B.ZIP", "b");
  EXPECT_EQ(List(), longLine + "\r\nB.ZIP        b\r\n");
}

}  // namespace
}  // namespace qv::test
