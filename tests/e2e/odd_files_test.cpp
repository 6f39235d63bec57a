// Named pipes and symbolic links left where a run reads or writes files: in
// the outbound where a node's busy flag or flow file goes, in the inbound as
// a data file, in the hold and area directories where the run rewrites its
// own small files. A pipe nobody writes into (or reads from) would block an
// open or a read for ever, and every later run with it; a link would have
// the rewrite land on whatever file it points to. The runs here must end,
// leave the pipe be, and change nothing outside the node's directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(3000, 11);

void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(OddFiles, PipeWhereANodesFlagOrFlowFileGoesCostsOnlyThatNode) {
  for (const char* name : {"00f00002.bsy", "00f00002.flo"}) {
    SCOPED_TRACE(name);
    TickNode node;
    node.Configure();
    const std::string pipe = node.Path(std::string("out/outbound/") + name);
    MakeFifo(pipe);
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
    const ProcessResult r = node.Run({"TICK"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(node.Inbound().empty());
    EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
    EXPECT_EQ(node.FlowLines(3).size(), 2u) << "the other nodes get the file";
    EXPECT_TRUE(HasLine(LogMessages(node), "  couldn't write to FLO-File"));
    EXPECT_TRUE(IsFifo(pipe));
  }
}

// A pipe someone holds open for writing, without writing, where the run reads
// a file of its own or one another program may have left: a node's busy flag,
// the counter behind the names of control files, the area's list, its
// duplicate list, the flow file a waiting archive is looked for in. None is
// waited for, and the file still goes everywhere else.
TEST(OddFiles, PipeHeldOpenWhereTheRunReadsIsNotWaitedFor) {
  const struct {
    const char* name;
    const char* globals;
    const char* areas;
  } cases[] = {
      {"out/outbound/00f00002.bsy", "", TickNode::kDefaultAreas},
      {"hold/.qv-tk.seq", "", TickNode::kDefaultAreas},
      {"areas/test/FILES.BBS", "", TickNode::kDefaultAreas},
      {"dupes/TEST.DUP", "", TickNode::kDefaultAreas},
      {"out/outbound/00f00002.flo", "MaxArchiveSize 1mb\r\n",
       "Area TESTAREA @areas/test/ Test_files -C 2:240/1 P2:240/2 2:240/3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure(c.globals, c.areas);
    const std::string pipe = node.Path(c.name);
    MakeFifo(pipe);
    const int writer = ::open(pipe.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
    const ProcessResult r = node.Run({"TICK"});
    ::close(writer);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(node.Inbound().empty());
    EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
    EXPECT_EQ(node.FlowLines(3).size(), 2u) << node.Log();
    EXPECT_TRUE(IsFifo(pipe));
    // Nor are lines written into a pipe in place of a flow file: the mailer
    // would never see them.
    if (std::string(c.name).ends_with(".flo")) {
      EXPECT_TRUE(HasLine(LogMessages(node), "  couldn't write to FLO-File")) << node.Log();
    }
  }
}

// A pipe is no file that arrived: it counts as missing, and is not stored,
// listed or sent on as an empty file.
TEST(OddFiles, PipeNamedAsTheDataFileCountsAsMissing) {
  for (const bool killNoData : {false, true}) {
    SCOPED_TRACE(killNoData ? "NoData in KillOnError" : "NoData not in KillOnError");
    TickNode node;
    node.Configure(killNoData ? "KillOnError NoData\r\n" : "");
    MakeFifo(node.Path("in/TEST.ZIP"));
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Drop("CRC"));
    const ProcessResult r = node.Run({"TICK"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> left =
        killNoData ? std::vector<std::string>{"TEST.ZIP"}
                   : std::vector<std::string>{"NEWFILE.BAD", "TEST.ZIP"};
    EXPECT_EQ(node.Inbound(), left);
    EXPECT_TRUE(IsFifo(node.Path("in/TEST.ZIP")));
    EXPECT_TRUE(node.dir().List("areas/test").empty());
    EXPECT_TRUE(node.FlowLines(2).empty());
  }
}

TEST(OddFiles, LinkWhereAFileIsRewrittenInPlaceLeavesItsTargetAlone) {
  for (const char* name : {"hold/.qv-tk.seq", "areas/test/FILES.BBS"}) {
    SCOPED_TRACE(name);
    TickNode node;
    node.Configure();
    node.dir().Write("elsewhere/keep.txt", "not the node's");
    const std::string target = node.Path("elsewhere/keep.txt");
    const std::string dangling = node.Path("elsewhere/new.txt");
    // The list as a link to nothing yet: a plain open would create its target.
    const bool list = std::string(name).ends_with("FILES.BBS");
    ASSERT_EQ(::symlink((list ? dangling : target).c_str(), node.Path(name).c_str()), 0);
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
    const ProcessResult r = node.Run({"TICK"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(node.dir().Read("elsewhere/keep.txt"), "not the node's");
    EXPECT_FALSE(node.dir().Exists("elsewhere/new.txt"));
    EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
    EXPECT_EQ(node.FlowLines(3).size(), 2u);
  }
}

// A link as the data file is never read. One that leads nowhere is no file
// yet: its control file waits for the data as for a file not yet arrived.
// One that leads to a file is refused, and its control file kept.
TEST(OddFiles, LinkNamedAsTheDataFileIsNeverRead) {
  struct Case {
    const char* what;
    bool dangling;
    std::vector<std::string> inbound;
    const char* logged;
  };
  const Case cases[] = {
      {"to nothing", true, {"NEWFILE.TIC", "TEST.ZIP"}, "waiting for 'TEST.ZIP'"},
      {"to a file", false, {"NEWFILE.BAD", "TEST.ZIP"}, "Refused symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickNode node;
    node.Configure();
    node.dir().Write("elsewhere/secret.zip", kData);
    const std::string target =
        node.Path(c.dangling ? "elsewhere/none.zip" : "elsewhere/secret.zip");
    ASSERT_EQ(::symlink(target.c_str(), node.Path("in/TEST.ZIP").c_str()), 0);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
    const ProcessResult r = node.Run({"TICK"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(node.Inbound(), c.inbound);
    EXPECT_NE(node.Log().find(c.logged), std::string::npos) << node.Log();
    EXPECT_TRUE(node.dir().List("areas/test").empty());
    EXPECT_TRUE(node.FlowLines(2).empty());
  }
}

}  // namespace
}  // namespace qv::test
