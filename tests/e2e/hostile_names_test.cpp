// A link within its rights sends names and texts meant to mislead the node:
// names of control files or of the program's own temporary files, names no
// list could name again, control bytes, floods of lines and of new areas.
// Each is run on the real program; what it stores, lists, sends and shows is
// what a sysop would expect, and nothing of others is lost.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/tick_test_archive.h"
#include "archive/zrp_test_archive.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(1500, 61);

bool LogHas(const TickNode& node, const std::string& text) {
  return node.Log().find(text) != std::string::npos;
}

// The uplink's archive entry for file in TESTAREA.
ZrpTestEntry UplinkEntry(const std::string& file, const std::string& data) {
  TicInfo record = ZrpTestRecord(file, 0x3A000000);
  record.area = "TESTAREA";
  record.origin = record.from = {2, 240, 1, 0};
  record.pw = "UPPW";
  record.crc = TestCrc(data);
  record.size = static_cast<int64_t>(data.size());
  record.replaces.reset();
  record.seenBy = {{2, 240, 1, 0}};
  return {record, data};
}

// A long name is the name a file is stored and sent under only when a
// control file's File could be it too: never a control file's name, never
// one a list could not name again. The File name is used instead.
TEST(HostileNames, ALongNameNoFileCouldHaveIsNotUsed) {
  for (const std::string& longName : {std::string("EVIL.TIC"), std::string("KEPT.BAD"),
                                      std::string("trailing.zip "), std::string("del\x7F.zip")}) {
    SCOPED_TRACE(longName);
    TickNode node;
    node.Configure();
    node.Arrive("GOOD.ZIP", kData);
    node.ArriveTic("ARRIVAL.TIC", node.UplinkTic("GOOD.ZIP", kData).Add("Lfile", longName));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("areas/test/GOOD.ZIP"), kData) << node.Log();
    EXPECT_EQ(node.dir().List("areas/test"),
              (std::vector<std::string>{"FILES.BBS", "GOOD.ZIP"}));
    const std::vector<TicFields> sent = node.HoldTics();
    ASSERT_EQ(sent.size(), 3u);  // to 2:240/2, 2:240/3 and 2:240/5
    for (const TicFields& tic : sent) {
      EXPECT_EQ(tic.at("file"), std::vector<std::string>{"GOOD.ZIP"});
      EXPECT_EQ(tic.count("lfile"), 0u);
    }
  }
}

// A name no list could name again never reaches an area by a File line, and
// an archive's entry named like a control file is not stored.
TEST(HostileNames, NamesNoStoredFileMayHaveAreRefused) {
  const struct {
    const char* name;
    bool byArchive;
    const char* logged;
  } cases[] = {
      {"TRAIL.ZIP ", false, "names no file a list could name"},
      {"DEL\x7F.ZIP", false, "names no file a list could name"},
      {"EVIL.TIC", true, "'EVIL.TIC' is the name of a control file"},
      {"PACKED.ZR1", true, "'PACKED.ZR1' is the name of a control file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    if (c.byArchive) {
      node.Arrive("2B3C4D5E.ZRP", ZrpArchiveBytes({UplinkEntry(c.name, kData)}));
      ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
    } else {
      node.Arrive(c.name, kData);
      node.ArriveTic("ARRIVAL.TIC", node.UplinkTic(c.name, kData));
      ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    }
    EXPECT_TRUE(LogHas(node, c.logged)) << node.Log();
    EXPECT_FALSE(node.dir().Exists(std::string("areas/test/") + c.name));
    EXPECT_TRUE(node.HoldTics().empty());
    EXPECT_TRUE(node.dir().List("out/outbound").empty());
  }
}

// An archive's member named like another member's copy on its way, or the
// mailer's file of such a name, costs nothing: the member is refused (and
// the archive kept, with a word), and no file of the inbound is removed to
// make room for a copy.
TEST(HostileNames, MembersNeverTakeOrRemoveTheProgramsOwnNames) {
  TickNode node;
  node.Configure();
  node.dir().Write("in/B.ZIP.qv-new", "the mailer's own file");
  const std::string archive = TickEchoBytes(
      {{"A.ZIP.qv-new", "the first member"}, {"A.ZIP", "the second member"}, {"B.ZIP", "third"}});
  node.Arrive("HOSTILE.ZZ1", archive);
  ASSERT_EQ(node.Run({"UNPACK"}).exitCode, 0);
  EXPECT_TRUE(LogHas(node, "Refused file name 'A.ZIP.qv-new'")) << node.Log();
  EXPECT_TRUE(LogHas(node, "1 file(s) not unpacked; archive '" + node.Path("in/HOSTILE.ZZ1") +
                               "' kept"));
  EXPECT_EQ(node.dir().Read("in/HOSTILE.ZZ1"), archive);
  EXPECT_EQ(node.dir().Read("in/A.ZIP"), "the second member");
  EXPECT_EQ(node.dir().Read("in/B.ZIP"), "third");
  EXPECT_EQ(node.dir().Read("in/B.ZIP.qv-new"), "the mailer's own file");
  EXPECT_FALSE(node.dir().Exists("in/A.ZIP.qv-new"));
}

// Whether text holds a control byte other than the line ends the file has.
bool HoldsControlBytes(const std::string& text, const std::string& lineEnds) {
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7F) && lineEnds.find(c) == std::string::npos)
      return true;
  return false;
}

// Control bytes of a link's tag, description and area description (ESC,
// BEL, ^A, ^Z) reach no console, log, status mail, list or configuration:
// each shows as '?'.
TEST(HostileNames, ControlBytesFromALinkShowAsQuestionMarks) {
  TickNode node;
  node.dir().MakeDir("new");
  node.Configure("NewAreas @new/\r\nLogFilesToSysop\r\n");
  const std::string hostile = "\x1b[2J\x07\x01MSGID: 9:9/9 1\x1a";
  node.Arrive("NEW.ZIP", kData);
  node.ArriveTic("NEW.TIC", node.UplinkTic("NEW.ZIP", kData)
                                .Set("Area", "NEWECHO")
                                .Set("Desc", "Nice " + hostile)
                                .Add("Areadesc", "Echo " + hostile));
  const std::string other = TestBytes(300, 62);
  node.Arrive("OTHER.ZIP", other);
  node.ArriveTic("OTHER.TIC",
                 node.UplinkTic("OTHER.ZIP", other).Set("Area", "EV\x1bIL\x07"));
  const ProcessResult run = node.Run({"TICK"});
  ASSERT_EQ(run.exitCode, 0);

  const std::string shown = "?[2J??MSGID: 9:9/9 1?";
  EXPECT_FALSE(HoldsControlBytes(run.out + run.err, "\n")) << run.out;
  EXPECT_FALSE(HoldsControlBytes(node.Log(), "\r\n")) << node.Log();
  EXPECT_TRUE(LogHas(node, "in area 'EV?IL?'")) << node.Log();
  const std::string mail = node.StatusMail();
  EXPECT_FALSE(HoldsControlBytes(mail, "\r\n")) << mail;
  EXPECT_NE(mail.find("Nice " + shown), std::string::npos) << mail;
  EXPECT_NE(mail.find("Unknown Area: EV?IL?"), std::string::npos) << mail;
  const std::string list = node.dir().Read("new/NEWECHO/FILES.BBS");
  EXPECT_EQ(list, "NEW.ZIP      Nice " + shown + "\r\n");
  const std::string config = node.dir().Read("quarvelt.cfg");
  EXPECT_FALSE(HoldsControlBytes(config, "\r\n")) << config;
  EXPECT_NE(config.find("Echo_?[2J??MSGID:_9:9/9_1?"), std::string::npos) << config;
}

// A link sending control files for many new tags at once gets at most
// MaxNewAreas areas in one run; the rest stay files of unknown areas, each
// logged, and a later run makes the next ones.
TEST(HostileNames, NewAreasMakesNoMoreAreasARunThanItsLimit) {
  const struct {
    const char* setting;
    size_t limit;
  } cases[] = {{"", 30}, {"MaxNewAreas 2\r\n", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    TickNode node;
    node.dir().MakeDir("new");
    node.Configure(std::string("NewAreas @new/\r\n") + c.setting);
    const size_t tags = c.limit + 5;
    for (size_t n = 0; n < tags; ++n) {
      const std::string file = "F" + std::to_string(n) + ".ZIP";
      const std::string data = TestBytes(100, static_cast<unsigned>(n));
      node.Arrive(file, data);
      node.ArriveTic("T" + std::to_string(n) + ".TIC",
                     node.UplinkTic(file, data).Set("Area", "NEW" + std::to_string(n)));
    }
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().List("new").size(), c.limit);
    const std::vector<std::string> log = LogMessages(node);
    EXPECT_EQ(CountLines(log, "  had to create area"), c.limit);
    size_t refused = 0;
    for (const std::string& line : log)
      refused += line.find(" made in this run already (MaxNewAreas)") != std::string::npos;
    EXPECT_EQ(refused, 5u);
    EXPECT_EQ(node.Kept().size(), 10u);  // five pairs kept for the sysop
    const std::string config = node.dir().Read("quarvelt.cfg");
    size_t areas = 0;
    for (size_t at = 0; (at = config.find("\nArea ", at)) != std::string::npos; ++at) ++areas;
    EXPECT_EQ(areas, c.limit + 1);  // and TESTAREA

    const ProcessResult check = node.Run({"--check"});
    EXPECT_NE(check.out.find("NewAreas makes at most " + std::to_string(c.limit) +
                             " areas in one run (MaxNewAreas)"),
              std::string::npos)
        << check.out;
  }
}

// A million Seenby lines naming one system are sent on as one: every link
// gets a control file of a few lines, not one of megabytes.
TEST(HostileNames, RepeatedSeenBysAreSentOnOnce) {
  TickNode node;
  node.Configure();
  node.Arrive("FLOOD.ZIP", kData);
  std::string tic = node.UplinkTic("FLOOD.ZIP", kData).Drop("Seenby").Text();
  tic.reserve(tic.size() + 17 * 1000000);
  for (int n = 0; n < 1000000; ++n) tic += "Seenby 2:240/9\r\n";
  tic += "Seenby 2:240/1\r\n";
  node.dir().Write("in/FLOOD.TIC", tic);
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  const std::vector<TicFields> sent = node.HoldTics();
  ASSERT_EQ(sent.size(), 3u) << node.Log();
  for (const TicFields& forwarded : sent) {
    const std::vector<std::string> seenBy = forwarded.at("seenby");
    EXPECT_EQ(std::count(seenBy.begin(), seenBy.end(), "2:240/9"), 1);
    EXPECT_LT(seenBy.size(), 10u);
  }
}

}  // namespace
}  // namespace qv::test
