// binkd holds a downlink's busy flag through a whole TICK: the file waits
// for that link in its sending record, and once the flag is gone the next
// run attaches it, once, and binkd carries it over.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "e2e/binkd_pair.h"
#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const char* const kConfigOfB =
    "Address 2:240/2\r\n"
    "Inbound @in/\r\n"
    "HoldDir @hold/\r\n"
    "Netmail @netmail/\r\n"
    "LogFile @quarvelt.log\r\n"
    "Group FILES\r\n"
    "User Hub_Sysop DOWN2 2:240/100 FILES\r\n"
    "Area TESTAREA @areas/test/ Test_files -C 2:240/100\r\n";

size_t OpenRecords(const TickNode& node) {
  const auto names = node.dir().List("hold");
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".QVS") == 0;
  }));
}

bool MailSays(const TickNode& node, const std::string& line) {
  return HasLine(SplitCrLf(node.StatusMail()), line);
}

TEST(BinkdBusyTick, LinkBusyThroughARunGetsTheFileOnceTheNextRun) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TickNode a, b;
  a.Configure();
  b.ConfigureText(kConfigOfB);
  const int listenPort = FreeLoopbackPort();
  ASSERT_NE(listenPort, 0) << "no free loopback port";
  const std::string port = std::to_string(listenPort);
  WriteBinkdPair(a, b, port);
  BinkdAnswerer answerer(*binkd, b.Path("binkd.cfg"), b.Path("binkd.log"), listenPort);
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";

  // The mailer's flag for 2:240/2, held by a live process all through the run.
  const std::string flag = "out/outbound/00f00002.bsy";
  a.dir().Write(flag, std::to_string(::getpid()) + "\n");
  const std::string data = TestBytes(40000, 71);
  a.Arrive("TEST.ZIP", data);
  a.ArriveTic("NEWFILE.TIC", a.UplinkTic("TEST.ZIP", data));
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  EXPECT_TRUE(a.Inbound().empty()) << "taken in all the same";
  EXPECT_TRUE(a.FlowLines(2).empty()) << a.Log();
  EXPECT_EQ(a.FlowLines(3).size(), 2u) << "other links get it at once";
  EXPECT_EQ(OpenRecords(a), 1u);
  EXPECT_TRUE(MailSays(a, "    Files waiting to be sent    : 1")) << a.StatusMail();
  EXPECT_TRUE(MailSays(a, "               for the links of : 2:240/2")) << a.StatusMail();

  // The mailer lets go; the next run, with nothing new, sends the file.
  ASSERT_EQ(std::remove(a.Path(flag).c_str()), 0);
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  ASSERT_EQ(a.FlowLines(2).size(), 2u) << a.Log();
  EXPECT_EQ(a.FlowLines(3).size(), 2u) << "nothing attached twice";
  EXPECT_EQ(OpenRecords(a), 0u);
  std::string session;
  ASSERT_TRUE(BinkdPoll(*binkd, a.Path("binkd.cfg"), "2:240/2", a.Path("binkd.log"), &session))
      << session;
  const std::vector<std::string> arrived = b.Inbound();
  ASSERT_EQ(arrived.size(), 2u) << session;
  EXPECT_EQ(arrived[0], "TEST.ZIP");
  EXPECT_TRUE(std::regex_match(arrived[1], std::regex("TK[A-Z0-9]{6}\\.TIC"))) << arrived[1];
  ASSERT_EQ(b.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(b.dir().Read("areas/test/TEST.ZIP"), data) << b.Log();

  // A third run has nothing left to send.
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  EXPECT_TRUE(a.FlowLines(2).empty());
}

}  // namespace
}  // namespace qv::test
