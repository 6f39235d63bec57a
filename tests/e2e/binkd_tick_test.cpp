// Two nodes on 127.0.0.1, each with this program and a real binkd: node A
// takes in a file from its uplink and forwards it, binkd carries it to node
// B, and B takes it in; then the same for a packed link, as a ZRP archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "e2e/binkd_pair.h"
#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

bool MailSays(const TickNode& node, const std::string& line) {
  return HasLine(SplitCrLf(node.StatusMail()), line);
}

// B is 2:240/2, a downlink of A (2:240/100) in both areas; A's link to it
// in PACKED is packed.
const char* const kAreasOfA =
    "Area TESTAREA @areas/test/ Test_files -C 2:240/1 2:240/2\r\n"
    "Area PACKED @areas/packed/ Packed_files -C 2:240/1 P2:240/2\r\n";

const std::string kConfigOfB = DownlinkConfig(
    "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/100\r\n"
    "Area PACKED @areas/packed/ Packed_files -C -$PACKED.DUP 2:240/100\r\n");

TEST(BinkdTick, FileForwardedByOneNodeIsTakenInByTheNext) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TickNode a, b;
  a.dir().MakeDir("areas/packed");
  b.dir().MakeDir("areas/packed");
  a.Configure("", kAreasOfA);
  b.ConfigureText(kConfigOfB);

  const int listenPort = FreeLoopbackPort();
  ASSERT_NE(listenPort, 0) << "no free loopback port";
  const std::string port = std::to_string(listenPort);
  WriteBinkdPair(a, b, port);
  BinkdAnswerer answerer(*binkd, b.Path("binkd.cfg"), b.Path("binkd.log"), listenPort);
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";

  // A file with its own control file.
  const std::string data = TestBytes(70000, 61);
  a.Arrive("TEST.ZIP", data);
  a.ArriveTic("NEWFILE.TIC", a.UplinkTic("TEST.ZIP", data));
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  ASSERT_EQ(a.FlowLines(2).size(), 2u) << a.Log();
  std::string session;
  ASSERT_TRUE(BinkdPoll(*binkd, a.Path("binkd.cfg"), "2:240/2", a.Path("binkd.log"), &session))
      << session;
  // The stored file stays with A, its control file was sent and deleted.
  EXPECT_EQ(a.dir().Read("areas/test/TEST.ZIP"), data);
  EXPECT_TRUE(a.HoldTics().empty());
  EXPECT_TRUE(a.FlowLines(2).empty());
  const std::vector<std::string> arrived = b.Inbound();
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_EQ(arrived[0], "TEST.ZIP");
  EXPECT_TRUE(std::regex_match(arrived[1], std::regex("TK[A-Z0-9]{6}\\.TIC"))) << arrived[1];

  ASSERT_EQ(b.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(b.Inbound().empty()) << b.Log();
  EXPECT_EQ(b.dir().Read("areas/test/TEST.ZIP"), data);
  EXPECT_EQ(b.dir().Read("areas/test/FILES.BBS"), "TEST.ZIP     A file for testing\r\n");
  EXPECT_EQ(b.dir().Read("dupes/TEST.DUP"), DupeEntryOf(data));
  EXPECT_TRUE(MailSays(b, "    Errorfree files             : 1")) << b.StatusMail();
  EXPECT_TRUE(MailSays(b, "                       total of : 70000 Bytes"));

  // The same through the packed link: a ZRP archive, taken in with ZORP.
  const std::string packed = TestBytes(50000, 62);
  a.Arrive("PACKED.ZIP", packed);
  a.ArriveTic("PACKED.TIC", a.UplinkTic("PACKED.ZIP", packed).Set("Area", "PACKED"));
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  const std::vector<std::string> flow = a.FlowLines(2);
  ASSERT_EQ(flow.size(), 1u) << a.Log();
  EXPECT_TRUE(std::regex_match(flow[0], std::regex("\\^" + a.Path("hold/") + "[0-9A-F]{8}\\.ZRP")))
      << flow[0];
  ASSERT_TRUE(BinkdPoll(*binkd, a.Path("binkd.cfg"), "2:240/2", a.Path("binkd.log"), &session))
      << session;
  const std::vector<std::string> archives = b.Inbound();
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(std::regex_match(archives[0], std::regex("[0-9A-F]{8}\\.ZRP"))) << archives[0];

  ASSERT_EQ(b.Run({"ZORP"}).exitCode, 0);
  EXPECT_TRUE(b.Inbound().empty()) << b.Log();
  EXPECT_EQ(b.dir().Read("areas/packed/PACKED.ZIP"), packed);
  EXPECT_EQ(b.dir().Read("areas/packed/FILES.BBS"), "PACKED.ZIP   A file for testing\r\n");
  EXPECT_EQ(b.dir().Read("dupes/PACKED.DUP"), DupeEntryOf(packed));
  EXPECT_TRUE(MailSays(b, "    Errorfree files             : 1")) << b.StatusMail();
}

}  // namespace
}  // namespace qv::test
