// The announcements of a TICK run are echomail a real tosser takes in:
// crashmail tosses every packet of the packet directory into its *.msg echo
// areas, renames none of
// them to .bad and sends nothing to its BAD area; the stored messages carry
// the area, names, subject, kludges and text lines the run wrote.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/peer_programs.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

// Three areas announce: TESTAREA (group FILES) and TOOLS (group TOOLS, from
// the point aka 2:240/100.5) into FILEANN, ZONEONE (aka 1:100/1) into ZONEANN.
const char* const kGlobals =
    "PacketDir @ann/\r\n"
    "AnnCount 2\r\n"
    "AfterAnnounce 3\r\n"
    "Origin The_test_node\r\n";
const char* const kAreas =
    "Area TESTAREA @areas/test/ Test_files -AFILEANN 2:240/1 2:240/2\r\n"
    "Area ZONEONE @areas/zone/ Zone_one -Azoneann -P1:100/1 2:240/1\r\n"
    "Group TOOLS\r\n"
    "Area TOOLS @areas/tools/ Tools -AFileAnn -P2:240/100.5 2:240/1\r\n";

const char* const kCrashmailConfig =
    "LOGFILE \"@cm/crashmail.log\"\n"
    "LOGLEVEL 6\n"
    "DUPEFILE \"@cm/dupes\" 200\n"
    "DUPEMODE BAD\n"
    "INBOUND \"@cm/in\"\n"
    "OUTBOUND \"@cm/out\"\n"
    "TEMPDIR \"@cm/tmp\"\n"
    "CREATEPKTDIR \"@cm/createpkt\"\n"
    "PACKETDIR \"@cm/packets\"\n"
    "AKA 2:240/100\n"
    "AKA 2:240/100.5\n"
    "AKA 1:100/1\n"
    "NETMAIL \"NETMAIL\" 2:240/100 MSG \"@cm/netmail\"\n"
    "AREA \"BAD\" 2:240/100 MSG \"@cm/bad\"\n"
    "AREA \"FILEANN\" 2:240/100 MSG \"@cm/fileann\"\n"
    "AREA \"ZONEANN\" 1:100/1 MSG \"@cm/zoneann\"\n"
    "ROUTE \"*:*/*.*\" \"*:*/*.*\" 2:240/100\n";

// The lines of a stored message's text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool HasText(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CrashmailAnnounce : public ::testing::Test {
 protected:
  void SetUp() override {
    crashmail_ = FindProgram("crashmail");
    ASSERT_TRUE(crashmail_) << "crashmail is needed: apt-get install -y crashmail";
    for (const char* d : {"ann", "cm/in", "cm/out", "cm/tmp", "cm/createpkt", "cm/packets", "cm/netmail",
                          "cm/bad", "cm/fileann", "cm/zoneann", "areas/zone", "areas/tools"})
      node_.dir().MakeDir(d);
    std::string config = kCrashmailConfig;
    for (size_t at = config.find('@'); at != std::string::npos; at = config.find('@', at))
      config.replace(at, 1, node_.dir().path());
    node_.dir().Write("crashmail.cfg", config);
  }

  void ArriveIn(const std::string& area, const std::string& file, unsigned seed) {
    const std::string data = TestBytes(1000 + seed, seed);
    node_.Arrive(file, data);
    node_.ArriveTic(file + ".TIC", node_.UplinkTic(file, data).Set("Area", area));
  }

  std::vector<std::string> Packets() const {
    std::vector<std::string> packets;
    for (const std::string& name : node_.dir().List("ann"))
      if (name[0] != '.') packets.push_back(name);
    return packets;
  }

  // Packets a node makes for itself come from one of its own addresses, which
  // no link may use: the tosser takes them from a directory of their own
  // without its checks of links and passwords, as it does for every packet
  // written on the node.
  ProcessResult Toss() {
    return RunProgram({*crashmail_, "SETTINGS", node_.Path("crashmail.cfg"), "TOSSDIR",
                       node_.Path("ann"), "NOSECURITY"},
                      node_.dir().path(), {"TZ=UTC"}, 30);
  }

  std::optional<std::string> crashmail_;
  TickNode node_;
};

TEST_F(CrashmailAnnounce, EveryPacketIsTossedIntoItsArea) {
  node_.Configure(kGlobals, kAreas);
  for (unsigned i = 1; i <= 5; ++i) ArriveIn("TESTAREA", "FILE" + std::to_string(i) + ".ZIP", i);
  ArriveIn("TOOLS", "TOOL.ZIP", 6);
  ArriveIn("ZONEONE", "ZONE.ZIP", 7);

  const ProcessResult run = node_.Run({"TICK"});
  EXPECT_EQ(run.exitCode, 3) << node_.Log();
  const std::vector<std::string> packets = Packets();
  ASSERT_GE(packets.size(), 2u) << node_.Log();  // a packet per run of one zone
  for (const std::string& name : packets) {
    EXPECT_EQ(name.size(), 12u) << name;
    EXPECT_TRUE(name.ends_with(".PKT")) << name;
  }

  const ProcessResult toss = Toss();
  ASSERT_EQ(toss.exitCode, 0) << toss.out << toss.err;
  const std::string log = node_.dir().Read("cm/crashmail.log");
  EXPECT_TRUE(Packets().empty()) << log;  // tossed, none left as .bad
  EXPECT_TRUE(node_.Messages("cm/bad").empty()) << log;
  for (const std::string& line : Lines(log))
    EXPECT_FALSE(line.starts_with("!")) << line;

  // TESTAREA's five files in three parts, TOOLS's one from its point aka.
  const std::vector<StoredMsg> fileAnn = node_.Messages("cm/fileann");
  ASSERT_EQ(fileAnn.size(), 4u) << log;
  std::vector<std::string> subjects;
  for (const StoredMsg& m : fileAnn) {
    subjects.push_back(m.subject);
    EXPECT_EQ(m.from, "Node Sysop");
    EXPECT_EQ(m.to, "All");
    const std::vector<std::string> lines = Lines(m.text);
    EXPECT_TRUE(HasText(lines, "\x01PID: Quarvelt 1.14")) << m.text;
    EXPECT_TRUE(HasText(lines, "--- Quarvelt 1.14")) << m.text;
    EXPECT_TRUE(HasText(lines, "All files processed by Quarvelt")) << m.text;
    EXPECT_FALSE(Contains(m.text, "AREA:")) << m.text;
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{
                          "New files from FILES (Part 1 of 3)", "New files from FILES (Part 2 of 3)",
                          "New files from FILES (Part 3 of 3)", "New files from TOOLS"}));

  for (const StoredMsg& m : fileAnn) {
    const std::vector<std::string> lines = Lines(m.text);
    if (m.subject == "New files from TOOLS") {
      EXPECT_TRUE(HasText(lines, "\x01" "FMPT 5")) << m.text;
      EXPECT_TRUE(HasText(lines, "\x01TOPT 5")) << m.text;
      EXPECT_TRUE(HasText(lines, "\x01INTL 2:240/100 2:240/100")) << m.text;
      EXPECT_TRUE(Contains(m.text, "\x01MSGID: 2:240/100.5 ")) << m.text;
      EXPECT_TRUE(Contains(m.text, "The following files arrived at 2:240/100.5 on ")) << m.text;
      EXPECT_TRUE(HasText(lines, " File: TOOL.ZIP (1006 bytes), Area: TOOLS, Origin: 2:240/1"))
          << m.text;
      EXPECT_TRUE(HasText(lines, " * Origin: The test node (2:240/100.5)")) << m.text;
      continue;
    }
    EXPECT_TRUE(Contains(m.text, "\x01MSGID: 2:240/100 ")) << m.text;
    EXPECT_TRUE(HasText(lines, " Desc: A file for testing")) << m.text;
    EXPECT_TRUE(HasText(lines, " * Origin: The test node (2:240/100)")) << m.text;
  }
  std::string allText;
  for (const StoredMsg& m : fileAnn) allText += m.text;
  for (unsigned i = 1; i <= 5; ++i)
    EXPECT_TRUE(Contains(allText, " File: FILE" + std::to_string(i) + ".ZIP (" +
                                      std::to_string(1000 + i) + " bytes), Area: TESTAREA"))
        << i;

  const std::vector<StoredMsg> zoneAnn = node_.Messages("cm/zoneann");
  ASSERT_EQ(zoneAnn.size(), 1u) << log;
  EXPECT_EQ(zoneAnn[0].subject, "New files from FILES");
  EXPECT_TRUE(Contains(zoneAnn[0].text, "\x01INTL 1:100/1 1:100/1\r")) << zoneAnn[0].text;
  EXPECT_TRUE(Contains(zoneAnn[0].text, " File: ZONE.ZIP (1007 bytes), Area: ZONEONE"));
}

// Another run a moment later writes new names and serials: nothing it writes
// is taken for a duplicate of the first run's messages.
TEST_F(CrashmailAnnounce, RunsInTheSameSecondNeverRepeatAPacketOrMsgid) {
  node_.Configure("PacketDir @ann/\r\nAnnCount 1\r\n", kAreas);
  for (int round = 0; round < 2; ++round) {
    for (unsigned i = 1; i <= 3; ++i)
      ArriveIn("TESTAREA", "R" + std::to_string(round) + "F" + std::to_string(i) + ".ZIP",
               10 * round + i);
    ASSERT_EQ(node_.Run({"TICK"}).exitCode, 0);
  }
  ASSERT_EQ(Packets().size(), 2u);
  ASSERT_EQ(Toss().exitCode, 0);
  const std::string log = node_.dir().Read("cm/crashmail.log");
  EXPECT_EQ(node_.Messages("cm/fileann").size(), 6u) << log;
  EXPECT_TRUE(node_.Messages("cm/bad").empty()) << log;
  EXPECT_TRUE(Packets().empty()) << log;
}

// Templates of binary bytes and of one 1 MiB line, and descriptions as long
// as a control file holds: every message stays within 32000 bytes of text
// (files that do not fit go into further parts), and every packet is still
// one the tosser takes in whole.
TEST_F(CrashmailAnnounce, OddTemplatesAndLongDescriptionsStayWithinLimits) {
  std::string binary;
  for (int i = 0; i < 4000; ++i) binary += static_cast<char>((i * 37) % 256);
  node_.dir().Write("binary.tpl", binary);
  node_.dir().Write("long.tpl", std::string(1 << 20, 'L') + "\r\n%FN\r\n");
  node_.Configure(
      "PacketDir @ann/\r\nAnnCount 200\r\nAnnHeader @long.tpl\r\nAnnFooter @binary.tpl\r\n",
      kAreas);
  const int files = 40;
  for (int i = 0; i < files; ++i) {
    const std::string name = "D" + std::to_string(i) + ".ZIP";
    const std::string data = TestBytes(100, 40 + i);
    node_.Arrive(name, data);
    std::string desc;
    while (desc.size() < 1000) desc += "word" + std::to_string(desc.size()) + " ";
    if (i % 2) desc = std::string(1000, 'x');  // one word longer than any line
    node_.ArriveTic(name + ".TIC", node_.UplinkTic(name, data).Set("Desc", desc));
  }
  ASSERT_EQ(node_.Run({"TICK"}).exitCode, 0) << node_.Log();
  ASSERT_EQ(Packets().size(), 1u) << node_.Log();
  ASSERT_EQ(Toss().exitCode, 0);
  const std::string log = node_.dir().Read("cm/crashmail.log");
  EXPECT_TRUE(Packets().empty()) << log;
  EXPECT_TRUE(node_.Messages("cm/bad").empty()) << log;
  const std::vector<StoredMsg> stored = node_.Messages("cm/fileann");
  ASSERT_GE(stored.size(), 2u) << log;
  int announced = 0;
  for (const StoredMsg& m : stored) {
    EXPECT_LT(m.text.size(), 33000u) << m.name;
    EXPECT_TRUE(Contains(m.subject, " of " + std::to_string(stored.size()) + ")")) << m.subject;
    EXPECT_TRUE(Contains(m.text, std::string(1023, 'L'))) << m.name;
    for (size_t at = 0; (at = m.text.find(" File: D", at)) != std::string::npos; ++at) ++announced;
  }
  EXPECT_EQ(announced, files);
}

// A template that starts a line with a file's description: a link's
// description carrying kludges (^A and MSGID, ^A and PATH at the start of a
// wrapped line) and terminal commands gives the tosser text, never a kludge
// of the message.
TEST_F(CrashmailAnnounce, ADescriptionNeverBecomesAKludge) {
  node_.dir().Write("text.tpl", "%FD\r\n");
  node_.Configure("PacketDir @ann/\r\nAnnText @text.tpl\r\n", kAreas);
  const std::string data = TestBytes(500, 70);
  node_.Arrive("FORGED.ZIP", data);
  // The filler takes the second line so far that PATH starts the third.
  const std::string desc = "\x01MSGID: 9:9/9 deadbeef " + std::string(66, 'x') +
                           " \x01PATH: 9/9 \x1b[2J\x07";
  node_.ArriveTic("FORGED.TIC", node_.UplinkTic("FORGED.ZIP", data).Set("Desc", desc));
  ASSERT_EQ(node_.Run({"TICK"}).exitCode, 0) << node_.Log();
  ASSERT_EQ(Toss().exitCode, 0);
  const std::vector<StoredMsg> stored = node_.Messages("cm/fileann");
  ASSERT_EQ(stored.size(), 1u) << node_.dir().Read("cm/crashmail.log");
  std::vector<std::string> starts;
  for (const std::string& line : Lines(stored[0].text)) starts.push_back(line.substr(0, 10));
  EXPECT_TRUE(HasText(starts, "?MSGID: 9:")) << stored[0].text;
  EXPECT_TRUE(HasText(starts, "?PATH: 9/9")) << stored[0].text;
  for (const char* kludge : {"\x01MSGID: 9", "\x01PATH: 9/9", "\x1b"})
    EXPECT_FALSE(Contains(stored[0].text, kludge)) << stored[0].text;
}

}  // namespace
}  // namespace qv::test
