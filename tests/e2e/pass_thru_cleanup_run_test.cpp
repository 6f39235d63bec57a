// The PassThru directory over several runs of the real program: a file of a
// pass-through area stays while a flow file still names it and goes with the
// first TICK or ZORP run after the mailer sent it; one that a busy link has
// not been given yet stays as long as its sending record waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

TEST(PassThruCleanupRun, FilesGoOnceNoFlowFileNamesThem) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n",
                 "Area PASSAREA -P Passing_through 2:240/1 2:240/2 2:240/3\r\n");
  node.dir().Write("pass/FORGOTTEN.ZIP", "sent long ago");
  const std::string data = TestBytes(3000, 31);
  node.Arrive("NEW.ZIP", data);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("NEW.ZIP", data).Set("Area", "PASSAREA"));

  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{"NEW.ZIP"});
  EXPECT_TRUE(HasLine(LogMessages(node), "Removed passthru file " + node.Path("pass/FORGOTTEN.ZIP")));

  // Still waiting for both downlinks: it stays.
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{"NEW.ZIP"});

  // The mailer sent it to one of them: it still waits for the other.
  ::unlink(node.Path("out/outbound/00f00002.flo").c_str());
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{"NEW.ZIP"});

  ::unlink(node.Path("out/outbound/00f00003.flo").c_str());
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{});
  EXPECT_TRUE(HasLine(LogMessages(node), "Removed passthru file " + node.Path("pass/NEW.ZIP")));
}

TEST(PassThruCleanupRun, FileForABusyLinkWaitsForIt) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n",
                 "Area PASSAREA -P Passing_through 2:240/1 2:240/2\r\n");
  // The mailer is talking to 2:240/2 all along: the flag names a live process.
  const std::string flag = "out/outbound/00f00002.bsy";
  node.dir().Write(flag, std::to_string(::getpid()) + "\n");
  const std::string data = TestBytes(3000, 37);
  node.Arrive("NEW.ZIP", data);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("NEW.ZIP", data).Set("Area", "PASSAREA"));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().List("pass"), Names{"NEW.ZIP"});
    EXPECT_TRUE(node.FlowLines(2).empty());
    ASSERT_TRUE(node.dir().Exists(flag));
  }
  EXPECT_FALSE(HasLine(LogMessages(node), "Removed passthru file " + node.Path("pass/NEW.ZIP")));

  ::unlink(node.Path(flag).c_str());
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("pass/NEW.ZIP"), data);
  const std::vector<std::string> flow = node.FlowLines(2);
  EXPECT_TRUE(HasLine(flow, node.Path("pass/NEW.ZIP")) || HasLine(flow, "^" + node.Path("pass/NEW.ZIP")))
      << node.Log();
}

TEST(PassThruCleanupRun, OnlyTickOrZorpCleanUp) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n");
  node.dir().Write("pass/OLD.ZIP", "old");
  ASSERT_EQ(node.Run({"UNPACK", "SORT"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{"OLD.ZIP"});
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), Names{});
}

// Every mark of the BinkleyTerm-style outbound before a name: "-" deletes
// the file once sent as "^" does, "@" sends it as a line without a mark does;
// only "~" says it went. A blank or tab after the name is none of it.
TEST(PassThruCleanupRun, FlowLinesWithEveryMarkNameTheirFiles) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n");
  for (const char* name : {"DASH.ZIP", "AT.ZIP", "BLANK.ZIP", "TAB.ZIP", "SENT.ZIP"})
    node.dir().Write(std::string("pass/") + name, name);
  node.dir().Write("out/outbound/00f00002.flo",
                   "-" + node.Path("pass/DASH.ZIP") + "\r\n" +
                   "@" + node.Path("pass/AT.ZIP") + "\r\n" +
                   "^" + node.Path("pass/BLANK.ZIP") + " \r\n" +
                   node.Path("pass/TAB.ZIP") + "\t\n" +
                   "~" + node.Path("pass/SENT.ZIP") + "\r\n");
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().List("pass"), (Names{"AT.ZIP", "BLANK.ZIP", "DASH.ZIP", "TAB.ZIP"}));
  EXPECT_EQ(LogMessages(node),
            std::vector<std::string>{"Removed passthru file " + node.Path("pass/SENT.ZIP")});
}

}  // namespace
}  // namespace qv::test
