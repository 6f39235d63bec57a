// The netmail robot on a node whose netmail directory a real *.MSG tosser
// shares: a request a linked system sent in a packet is tossed by crashmail,
// carried out by the REQUEST run, and crashmail exports the reply to the
// requesting node.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int kPeerTimeoutSeconds = 30;

// The node 2:240/100; 2:240/2 may use the group FILES and is linked to OLD.
const char* const kNodeConfig =
    "Address 2:240/100\r\n"
    "Sysop Node_Sysop\r\n"
    "Inbound @in/\r\n"
    "HoldDir @hold/\r\n"
    "Netmail @netmail/\r\n"
    "LogFile @quarvelt.log\r\n"
    "AfterRequest 5\r\n"
    "Group FILES\r\n"
    "User Down_Two DOWN2 2:240/2 FILES\r\n"
    "Area TESTAREA @areas/test/ Test_files\r\n"
    "Area OLD @areas/old/ Old_files 2:240/2\r\n"
    "Group CLOSED\r\n"
    "Area INNER @areas/inner/ Inner_files\r\n";

const char* const kCrashmailConfig =
    "LOGFILE \"@cm/crashmail.log\"\n"
    "LOGLEVEL 6\n"
    "INBOUND \"@cm/in\"\n"
    "OUTBOUND \"@cm/out\"\n"
    "TEMPDIR \"@cm/tmp\"\n"
    "CREATEPKTDIR \"@cm/createpkt\"\n"
    "PACKETDIR \"@cm/packets\"\n"
    "AKA 2:240/100\n"
    "NODE 2:240/2 \"\" \"\"\n"
    "NETMAIL \"NETMAIL\" 2:240/100 MSG \"@netmail\"\n"
    "AREA \"BAD\" 2:240/100 MSG \"@cm/bad\"\n"
    "ROUTE \"*:*/*.*\" \"*:*/*.*\" 2:240/100\n";

class CrashmailRobot : public testing::Test {
 protected:
  void SetUp() override {
    crashmail = FindProgram("crashmail");
    crashwrite = FindProgram("crashwrite");
    ASSERT_TRUE(crashmail && crashwrite) << "crashmail is needed: apt-get install -y crashmail";
    for (const char* d : {"in", "hold", "netmail", "areas/test", "areas/old", "areas/inner",
                          "cm/in", "cm/out", "cm/tmp", "cm/createpkt", "cm/packets", "cm/bad"})
      node.dir().MakeDir(d);
    node.ConfigureText(kNodeConfig);
    std::string config = kCrashmailConfig;
    for (size_t at = config.find('@'); at != std::string::npos; at = config.find('@', at))
      config.replace(at, 1, node.dir().path());
    node.dir().Write("crashmail.cfg", config);
  }

  // crashmail on a scratch copy of its configuration (it may rewrite it).
  ProcessResult Crashmail(const std::string& command) {
    fs::copy_file(node.Path("crashmail.cfg"), node.Path("scratch.cfg"),
                  fs::copy_options::overwrite_existing);
    return RunProgram({*crashmail, "SETTINGS", node.Path("scratch.cfg"), command},
                      node.dir().path(), {"TZ=UTC"}, kPeerTimeoutSeconds);
  }

  // A netmail packet from 2:240/2 in crashmail's inbound.
  void Arrive(const std::string& toName, const std::string& subject, const std::string& text) {
    const std::string work = "write" + std::to_string(++packets_);
    node.dir().Write(work + "/text.txt", text);
    const ProcessResult written = RunProgram(
        {*crashwrite, "DIR", node.Path(work), "FROMNAME", "Down Two", "FROMADDR", "2:240/2",
         "TONAME", toName, "TOADDR", "2:240/100", "SUBJECT", subject, "TEXT",
         node.Path(work + "/text.txt")},
        node.dir().path(), {"TZ=UTC"}, kPeerTimeoutSeconds);
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    for (const auto& e : fs::directory_iterator(node.Path(work)))
      if (e.path().extension() == ".pkt")
        fs::rename(e.path(), node.Path("cm/in/0000000" + std::to_string(packets_) + ".pkt"));
  }

  TickNode node;
  std::optional<std::string> crashmail, crashwrite;

 private:
  int packets_ = 0;
};

TEST_F(CrashmailRobot, TossedRequestIsCarriedOutAndItsReplyExported) {
  Arrive("Quarvelt", "down2 -Q", "+TESTAREA\n-OLD\nINNER\n---\nOLD\n");
  Arrive("Sysop", "Hello", "Not for the robot\n");
  const ProcessResult toss = Crashmail("TOSS");
  ASSERT_EQ(toss.exitCode, 0) << toss.out << toss.err;
  ASSERT_EQ(node.Netmail().size(), 2u) << node.dir().Read("cm/crashmail.log");

  const ProcessResult run = node.Run({"REQUEST"});
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
  const std::string log = node.Log();
  EXPECT_TRUE(Contains(log, "Processing request from 2:240/2")) << log;
  EXPECT_TRUE(Contains(log, "Can't add user 2:240/2 to unknown area INNER")) << log;

  // The configuration was rewritten with the new link, receive only and
  // packed, and without the removed one.
  const std::string config = node.dir().Read("quarvelt.cfg");
  EXPECT_TRUE(Contains(config, " >P2:240/2")) << config;
  EXPECT_FALSE(Contains(config, "Old_files 2:240/2")) << config;

  // The request is gone, the other mail stays; the reply waits for export.
  const std::vector<StoredMsg> after = node.Netmail();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].to, "Sysop");
  const StoredMsg& reply = after[1];
  EXPECT_EQ(reply.from, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(reply.to, "Down Two");
  EXPECT_EQ(reply.subject, "Your recent request");

  ASSERT_EQ(Crashmail("SCAN").exitCode, 0);
  const std::string packet = node.dir().Read("cm/out/00f00002.out");
  EXPECT_TRUE(Contains(packet, "Down Two\0TICK (Quarvelt 1.14)\0Your recent request\0"s))
      << node.dir().Read("cm/crashmail.log");
  EXPECT_TRUE(Contains(packet,
                       "Areas connected to 2:240/2:\r\r"
                       "   OLD                 Old files\r"
                       "Added to TESTAREA\r"
                       "Removed from OLD\r"
                       "Can't add to unknown area/group INNER\r"
                       "--- TICK (Quarvelt 1.14)\r"))
      << packet;
}

TEST_F(CrashmailRobot, WrongPasswordLeavesTheRequestAndExportsNothing) {
  Arrive("Quarvelt", "guess", "+TESTAREA\n");
  const ProcessResult toss = Crashmail("TOSS");
  ASSERT_EQ(toss.exitCode, 0) << toss.out << toss.err;
  const std::vector<StoredMsg> before = node.Netmail();
  ASSERT_EQ(before.size(), 1u);

  const ProcessResult run = node.Run({"REQUEST"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(node.Log(), "Wrong password in message to RAID from user 2:240/2"));
  EXPECT_FALSE(Contains(node.Log(), "guess"));
  const std::vector<StoredMsg> after = node.Netmail();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].text, before[0].text);
  EXPECT_FALSE(Contains(node.dir().Read("quarvelt.cfg"), ">P2:240/2"));
}

}  // namespace
}  // namespace qv::test
