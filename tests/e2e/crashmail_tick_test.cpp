// The netmail this program writes on a node without a mailer outbound (the
// file-attach messages of forwarded files and the status mail) is read by a
// real *.MSG tosser: crashmail exports the attaches with their files to the
// downlinks and takes the status mail in for the sysop.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

// The node 2:240/100 without MailerBase; 2:240/2 gets control files, 2:240/3
// (a direct user) a netmail attach with the description.
const char* const kNodeConfig =
    "Address 2:240/100\r\n"
    "Sysop Node_Sysop\r\n"
    "Inbound @in/\r\n"
    "HoldDir @hold/\r\n"
    "Netmail @netmail/\r\n"
    "LogFile @quarvelt.log\r\n"
    "Group FILES\r\n"
    "User Uplink_Sysop UPPW 2:240/1 FILES\r\n"
    "User Down_Two DOWN2 2:240/2 FILES\r\n"
    "User Down_Three DOWN3 2:240/3 -D FILES\r\n"
    "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 D2:240/3\r\n";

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
    "NODE 2:240/3 \"\" \"\"\n"
    "NETMAIL \"NETMAIL\" 2:240/100 MSG \"@netmail\"\n"
    "AREA \"BAD\" 2:240/100 MSG \"@cm/bad\"\n"
    "ROUTE \"*:*/*.*\" \"*:*/*.*\" 2:240/100\n";

TEST(CrashmailTick, AttachesAreExportedAndTheStatusMailTakenIn) {
  const auto crashmail = FindProgram("crashmail");
  ASSERT_TRUE(crashmail) << "crashmail is needed: apt-get install -y crashmail";
  TickNode node;
  for (const char* d : {"cm/in", "cm/out", "cm/tmp", "cm/createpkt", "cm/packets", "cm/bad"})
    node.dir().MakeDir(d);
  node.ConfigureText(kNodeConfig);
  std::string config = kCrashmailConfig;
  for (size_t at = config.find('@'); at != std::string::npos; at = config.find('@', at))
    config.replace(at, 1, node.dir().path());
  node.dir().Write("crashmail.cfg", config);

  const std::string data = TestBytes(4000, 71);
  node.Arrive("TEST.ZIP", data);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", data));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  const std::vector<StoredMsg> written = node.Netmail();
  ASSERT_EQ(written.size(), 4u) << node.Log();  // two attaches to 2, one to 3, the status mail
  const std::string ticName = std::filesystem::path(written[1].subject).filename().string();

  const ProcessResult scan =
      RunProgram({*crashmail, "SETTINGS", node.Path("crashmail.cfg"), "SCAN"}, node.dir().path(),
                 {"TZ=UTC"}, 30);
  ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
  const std::string log = node.dir().Read("cm/crashmail.log");
  EXPECT_TRUE(Contains(log, "4 messages exported")) << log;
  EXPECT_TRUE(Contains(log, "Routing file TEST.ZIP to 2:240/2.0")) << log;
  EXPECT_TRUE(Contains(log, "Routing file " + ticName + " to 2:240/2.0")) << log;
  EXPECT_TRUE(Contains(log, "Routing file TEST.ZIP to 2:240/3.0")) << log;

  // The files travel from crashmail's packet directory; the messages, in a
  // packet per downlink, name them.
  EXPECT_EQ(node.dir().Read("cm/packets/TEST.ZIP"), data);
  EXPECT_EQ(node.dir().Read("cm/out/00f00002.dlo"), "^" + node.Path("cm/packets/TEST.ZIP") + "\n^" +
                                                        node.Path("cm/packets/" + ticName) + "\n");
  const std::string toTwo = node.dir().Read("cm/out/00f00002.dut");
  EXPECT_TRUE(Contains(toTwo, std::string("TEST.ZIP\0", 9)));
  EXPECT_TRUE(Contains(toTwo, ticName + '\0' +
                                  "\x01INTL 2:240/2 2:240/100\r\x01"
                                  "FLAGS KFS\r"));
  const std::string toThree = node.dir().Read("cm/out/00f00003.dut");
  EXPECT_TRUE(Contains(toThree, "TEST.ZIP A file for testing\r")) << toThree;

  // The status mail is addressed to this node: crashmail takes it in as
  // netmail for the sysop.
  const std::vector<StoredMsg> after = node.Netmail();
  ASSERT_EQ(after.size(), 5u);
  const StoredMsg& imported = after.back();
  EXPECT_EQ(imported.from, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(imported.to, "Node Sysop");
  EXPECT_EQ(imported.subject, "Status report");
  EXPECT_TRUE(Contains(imported.text,
                       "QUARVELT Status Mail:\r\n\r\n"
                       "    Errorfree files             : 1\r\n"))
      << imported.text;
  EXPECT_TRUE(Contains(imported.text, "    Files sent to downlinks     : 2\r\n"));
  // Everything it exported or took in is marked sent.
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(after[i].attributes & 0x0008) << after[i].name;
}

}  // namespace
}  // namespace qv::test
