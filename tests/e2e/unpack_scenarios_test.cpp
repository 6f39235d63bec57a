// UNPACK run by the real program on a node in a temp directory: archives
// unpacked into the inbound and taken in by TICK in the same run, and a disk
// that really fills up while a member is written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "archive/tick_test_archive.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

TEST(UnpackScenarios, TickPackWithControlAndDataFileIsTakenInByTickInTheSameRun) {
  TickNode node;
  node.Configure();
  const std::string data = TestBytes(7000, 21);
  const std::string tic = node.UplinkTic("PACKED.ZIP", data).Text();
  node.Arrive("00000001.YY0", TickPackBytes({{"TK000001.TIC", tic}, {"PACKED.ZIP", data}}));
  // The words in any order: UNPACK runs before TICK.
  const ProcessResult r = node.Run({"TICK", "UNPACK"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(node.Inbound(), Names{});
  EXPECT_EQ(node.dir().Read("areas/test/PACKED.ZIP"), data);
  const auto log = LogMessages(node);
  EXPECT_TRUE(HasLine(log, "Processing TickPack archive '00000001.YY0'"));
  EXPECT_TRUE(HasLine(log, "Processing file 'PACKED.ZIP' in area 'TESTAREA' (control file TK000001.TIC)"));
  EXPECT_EQ(node.FlowLines(2).size(), 2u);
  EXPECT_NE(r.out.find("  TK000001.TIC\n  PACKED.ZIP\n"), std::string::npos);
}

// The real short write of a full disk: the member that did not fit is
// removed, the others are unpacked, the archive stays for the next run.
void ExpectFullDiskKeepsTheArchive(TickNode& node, const ProcessResult& r,
                                   const std::string& archive, const std::string& archiveName) {
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(node.Inbound(), (Names{archiveName, "SMALL.TXT"}));
  EXPECT_EQ(node.dir().Read("in/" + archiveName), archive);
  EXPECT_EQ(node.dir().Read("in/SMALL.TXT"), "small");
  EXPECT_NE(r.out.find("  BIG.BIN --- not enough diskspace\n  SMALL.TXT\n"), std::string::npos)
      << r.out;
}

TEST(UnpackScenarios, FileSizeLimitStopsAMember) {
  TickNode node;
  node.Configure();
  const std::string archive =
      TickEchoBytes({{"BIG.BIN", TestBytes(100000, 22)}, {"SMALL.TXT", "small"}});
  node.Arrive("ECHO.ZZ1", archive);
  ExpectFullDiskKeepsTheArchive(node, node.Run({"UNPACK"}, 65536), archive, "ECHO.ZZ1");
  // With room the next run takes in the rest and the archive goes.
  const ProcessResult again = node.Run({"UNPACK"});
  EXPECT_EQ(node.Inbound(), (Names{"BIG.BIN", "SMALL.TXT"})) << again.out;
}

// A small file system of its own for the inbound, where the test may mount
// one (as root); removed again with the test.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& dir) : dir_(dir) {
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=96k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(UnpackScenarios, FullSmallFileSystem) {
  TickNode node;
  node.Configure();
  SmallFileSystem small(node.Path("in"));
  if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const std::string archive =
      TickPackBytes({{"BIG.BIN", TestBytes(60000, 23)}, {"SMALL.TXT", "small"}});
  node.Arrive("PACK.YY1", archive);
  ExpectFullDiskKeepsTheArchive(node, node.Run({"UNPACK"}), archive, "PACK.YY1");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// An archive kept for a member that could not be unpacked: the members TICK
// took in meanwhile are not written again by the next UNPACK, so a node
// without a dupe check never takes (and sends) one twice.
TEST(UnpackScenarios, AMemberTakenInIsNeverUnpackedAgain) {
  TickNode node;
  node.Configure("", "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2\r\n");
  const std::string data = TestBytes(7000, 24);
  const std::string tic = node.UplinkTic("PACKED.ZIP", data).Text();
  node.Arrive("BLOCKED.TXT", "somebody else's file");
  node.Arrive("00000002.YY0", TickPackBytes({{"TK000002.TIC", tic},
                                               {"PACKED.ZIP", data},
                                               {"BLOCKED.TXT", "the archive's own"}}));
  ASSERT_EQ(node.Run({"UNPACK", "TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), (Names{"00000002.YY0", "BLOCKED.TXT"}));
  EXPECT_EQ(node.FlowLines(2).size(), 2u);  // the file and its control file

  // The sysop moves the other file away; the rest of the archive comes.
  ASSERT_EQ(::unlink(node.Path("in/BLOCKED.TXT").c_str()), 0);
  ASSERT_EQ(node.Run({"UNPACK", "TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), (Names{"BLOCKED.TXT"}));
  EXPECT_EQ(node.dir().Read("in/BLOCKED.TXT"), "the archive's own");
  EXPECT_EQ(CountLines(LogMessages(node), "Processing file 'PACKED.ZIP' in area 'TESTAREA' "
                                          "(control file TK000002.TIC)"),
            1u);
  EXPECT_EQ(node.FlowLines(2).size(), 2u) << "PACKED.ZIP is sent once";
}

}  // namespace
}  // namespace qv::test
