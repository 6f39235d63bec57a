// Two nodes on 127.0.0.1, each with this program and a real binkd: node A
// sends its downlink B's files into B's filebox, binkd (told of the boxes by
// its "filebox" line) sends every file of the box in a session and removes
// it, and B takes them in. First the normal box, then the hold box of a hold
// link, which binkd serves in a session B's poll starts too.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "e2e/binkd_pair.h"
#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const std::string kConfigOfB =
    DownlinkConfig("Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/100\r\n");

// A's configuration with B (2:240/2) a link with a filebox, hold or not.
void ConfigureA(TickNode& a, bool hold) {
  std::string text = a.dir().Read("quarvelt.cfg");
  const std::string user = "DOWN2 2:240/2";
  const size_t at = text.find(user);
  const size_t end = text.find("\r\n", at);
  text.replace(at, end - at, user + (hold ? " -H" : "") + " -B FILES");
  a.dir().Write("quarvelt.cfg", text);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// One file from the uplink through A's box for B into B's area.
void SendThroughTheBox(TickNode& a, TickNode& b, const std::string& binkd, const std::string& box,
                       const std::string& name, unsigned seed) {
  const std::string data = TestBytes(60000, seed);
  a.Arrive(name, data);
  a.ArriveTic(name + ".TIC", a.UplinkTic(name, data));
  ASSERT_EQ(a.Run({"TICK"}).exitCode, 0) << a.Log();
  // The file and a control file; "F..." and "S..." before "TK...".
  const std::vector<std::string> inBox = Sorted(a.dir().List(box));
  ASSERT_EQ(inBox.size(), 2u) << a.Log();
  EXPECT_EQ(inBox[0], name);
  EXPECT_TRUE(std::regex_match(inBox[1], std::regex("TK[A-Z0-9]{6}\\.TIC"))) << inBox[1];
  EXPECT_TRUE(a.FlowLines(2).empty()) << "no flow file for a link with a filebox";
  EXPECT_TRUE(a.HoldTics().empty());

  std::string session;
  ASSERT_TRUE(BinkdPoll(binkd, a.Path("binkd.cfg"), "2:240/2", a.Path("binkd.log"), &session))
      << session;
  // binkd sent both and removed them from the box; the area keeps its file.
  EXPECT_TRUE(!a.dir().Exists(box) || a.dir().List(box).empty()) << session;
  EXPECT_EQ(a.dir().Read("areas/test/" + name), data);
  const std::vector<std::string> arrived = Sorted(b.Inbound());
  ASSERT_EQ(arrived.size(), 2u) << session;
  EXPECT_EQ(arrived[0], name);
  EXPECT_EQ(arrived[1], inBox[1]);

  ASSERT_EQ(b.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(b.Inbound().empty()) << b.Log();
  EXPECT_EQ(b.dir().Read("areas/test/" + name), data);
  EXPECT_NE(b.dir().Read("areas/test/FILES.BBS").find(name), std::string::npos);
}

TEST(BinkdFileBox, BinkdSendsTheBoxAndTheDownlinkTakesItIn) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TickNode a, b;
  a.dir().MakeDir("boxes");
  a.Configure("FileBoxes @boxes/\r\n",
              "Area TESTAREA @areas/test/ Test_files -C 2:240/1 2:240/2\r\n");
  ConfigureA(a, false);
  b.ConfigureText(kConfigOfB);
  ASSERT_EQ(a.Run({"--check"}).exitCode, 0) << a.Run({"--check"}).out;

  const int listenPort = FreeLoopbackPort();
  ASSERT_NE(listenPort, 0) << "no free loopback port";
  WriteBinkdPair(a, b, std::to_string(listenPort));
  a.dir().Write("binkd.cfg", a.dir().Read("binkd.cfg") + "filebox " + a.Path("boxes") + "\n");
  BinkdAnswerer answerer(*binkd, b.Path("binkd.cfg"), b.Path("binkd.log"), listenPort);
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";

  SendThroughTheBox(a, b, *binkd, "boxes/2.240.2.0", "FIRST.ZIP", 71);
  ConfigureA(a, true);
  SendThroughTheBox(a, b, *binkd, "boxes/2.240.2.0.h", "SECOND.ZIP", 72);
}

}  // namespace
}  // namespace qv::test
