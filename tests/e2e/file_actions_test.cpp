// SEND, RESCAN and HATCH run by the real program on a node laid out in a temp
// directory: what each link's flow file names, the control files sent with
// the files field by field, what the log says, and that the area's files and
// list stay as they were. List lines that name no file of the area send
// nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "e2e/tick_node.h"
#include "tic/packet_reader.h"

namespace qv::test {
namespace {

// A file's modification time daysOld days back (the run's TZ is UTC).
time_t Age(const std::string& path, int daysOld) {
  const time_t when = std::time(nullptr) - static_cast<time_t>(daysOld) * 86400;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  return when;
}

// The date word of the day daysAgo days back, the year counted from 1900.
// The year counted from 1900, or in four digits.
std::string DateWord(int daysAgo, bool fullYear = false) {
  const time_t when = std::time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
  struct tm t;
  gmtime_r(&when, &t);
  return std::to_string(t.tm_mday) + "." + std::to_string(t.tm_mon + 1) + "." +
         std::to_string(t.tm_year + (fullYear ? 1900 : 0));
}

// What one flow line of a link names: the file, and the control file sent
// with it (read back) when the next line sends one.
struct Sent {
  std::string file;
  TicFields tic;
};

const char* const kAreas =
    "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 S2:240/3 <2:240/5\r\n"
    "Area OTHER @areas/other/ Other_files 2:240/2 N2:240/5\r\n";

class ActionNode {
 public:
  explicit ActionNode(const std::string& areas = kAreas) {
    node.dir().MakeDir("areas/other");
    node.Configure("", areas);
  }
  // A file of area dir ("test", "other") with its data, daysOld days back.
  time_t File(const std::string& dir, const std::string& name, int daysOld = 1) const {
    node.dir().Write("areas/" + dir + "/" + name, "data of " + name);
    return Age(node.Path("areas/" + dir + "/" + name), daysOld);
  }
  void List(const std::string& dir, const std::string& text) const {
    node.dir().Write("areas/" + dir + "/FILES.BBS", text);
  }
  // A command that names what is not there ends with 65.
  void Run(const std::vector<std::string>& words, int exitCode = 0) const {
    const ProcessResult r = node.Run(words);
    ASSERT_EQ(r.exitCode, exitCode) << r.out << r.err;
  }
  // What 2:240/n's flow file sends, in order.
  std::vector<Sent> SentTo(int n) const {
    std::vector<Sent> sent;
    for (const std::string& line : node.FlowLines(n)) {
      if (line.starts_with("^") && !sent.empty())
        sent.back().tic = ParseTic(ReadFile(line.substr(1)));
      else
        sent.push_back({line, {}});
    }
    return sent;
  }
  std::string AreaFile(const std::string& dir, const std::string& name) const {
    return node.Path("areas/" + dir + "/" + name);
  }
  std::vector<std::string> Log() const { return LogMessages(node); }

  TickNode node;
};

// Control files carry the date as seconds since 1970.
std::string DateValue(time_t unixSeconds) { return std::to_string(unixSeconds); }

TicFields Fields(std::initializer_list<std::pair<const char*, std::vector<std::string>>> fields) {
  TicFields tic;
  for (const auto& [keyword, values] : fields) tic[keyword] = values;
  return tic;
}

// The control file of a file sent from the list rather than received.
TicFields ListedTic(const std::string& area, const std::string& file, const std::string& desc,
                    time_t date, const std::string& pw, const std::string& to) {
  const std::string data = "data of " + file;
  return Fields({{"area", {area}},
                 {"origin", {"2:240/100"}},
                 {"from", {"2:240/100"}},
                 {"file", {file}},
                 {"desc", {desc}},
                 {"crc", {Hex8(TestCrc(data))}},
                 {"size", {std::to_string(data.size())}},
                 {"date", {DateValue(date)}},
                 {"created", {"by QUARVELT Ver. 1.14 for Linux"}},
                 {"pw", {pw}},
                 {"to", {to}}});
}

TicFields WithLines(TicFields tic, const std::string& keyword, std::vector<std::string> values) {
  tic[keyword] = std::move(values);
  return tic;
}

const char* const kTestList = "REPORT.ZIP   The test report\r\nOTHER.ZIP    x\r\n";

TEST(SendAction, BareNameGoesFromEveryAreaThatLinksTheUser) {
  ActionNode a;
  a.List("test", kTestList);
  a.List("other", "report.zip   The other report\r\nREPORT.ZIP   listed twice\r\n");
  const time_t testDate = a.File("test", "REPORT.ZIP", 3);
  const time_t otherDate = a.File("other", "report.zip", 4);
  a.File("test", "OTHER.ZIP");
  a.Run({"SEND", "2:240/2", "Report.Zip"});
  const auto sent = a.SentTo(2);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].file, a.AreaFile("test", "REPORT.ZIP"));
  EXPECT_EQ(sent[0].tic, ListedTic("TESTAREA", "REPORT.ZIP", "The test report", testDate, "DOWN2", "2:240/2"));
  // Each entry is sent; both name the one file there is.
  for (const size_t i : {1u, 2u}) EXPECT_EQ(sent[i].file, a.AreaFile("other", "report.zip"));
  EXPECT_EQ(sent[1].tic, ListedTic("OTHER", "report.zip", "The other report", otherDate, "DOWN2", "2:240/2"));
  EXPECT_EQ(sent[2].tic, ListedTic("OTHER", "report.zip", "listed twice", otherDate, "DOWN2", "2:240/2"));
  const auto log = a.Log();
  EXPECT_EQ(CountLines(log, "Sending file REPORT.ZIP to user 2:240/2"), 1u);
  EXPECT_EQ(CountLines(log, "Sending file report.zip to user 2:240/2"), 2u);
  EXPECT_TRUE(a.SentTo(1).empty() && a.SentTo(3).empty());
  // The list and the files stay as they were.
  EXPECT_EQ(a.node.dir().Read("areas/test/FILES.BBS"), kTestList);
  EXPECT_FALSE(a.node.dir().Exists("areas/test/FILES.BAK"));
  EXPECT_TRUE(a.node.dir().Exists("areas/test/REPORT.ZIP"));
}

// The directory part is a directory by the rules of Linux paths: letter case
// counts, it is a whole directory (not the start of a name), and the way it
// is written does not matter.
TEST(SendAction, DirectoryPartPicksTheAreasUnderIt) {
  const struct {
    const char* dir;
    std::vector<std::string> areas;  // whose REPORT.ZIP goes
  } cases[] = {
      {"areas/other/", {"other"}},          {"areas//other/./", {"other"}},
      {"areas/test/../other/", {"other"}},  {"areas/", {"test", "other"}},
      {"AREAS/other/", {}},                 {"areas/oth/", {}},
      {"areas/other/missing/", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    ActionNode a;
    a.List("test", kTestList);
    a.List("other", kTestList);
    a.File("test", "REPORT.ZIP");
    a.File("other", "REPORT.ZIP");
    a.Run({"SEND", "2:240/2", a.node.Path(c.dir) + "REPORT.ZIP"});
    std::vector<std::string> files;
    for (const Sent& sent : a.SentTo(2)) files.push_back(sent.file);
    std::vector<std::string> expected;
    for (const std::string& area : c.areas) expected.push_back(a.AreaFile(area, "REPORT.ZIP"));
    EXPECT_EQ(files, expected);
  }
}

// The link exists, so the file goes, by the link's own way: with a control
// file in one area, bare in the other.
TEST(SendAction, UserWithoutReceivesStillGetsIt) {
  ActionNode a;
  a.List("test", kTestList);
  a.List("other", kTestList);
  const time_t date = a.File("test", "REPORT.ZIP");
  a.File("other", "REPORT.ZIP");
  a.Run({"SEND", "2:240/5", "REPORT.ZIP", "NOSUCH.ZIP"});
  const auto sent = a.SentTo(5);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].file, a.AreaFile("test", "REPORT.ZIP"));
  EXPECT_EQ(sent[0].tic, ListedTic("TESTAREA", "REPORT.ZIP", "The test report", date, "READ5", "2:240/5"));
  EXPECT_EQ(sent[1].file, a.AreaFile("other", "REPORT.ZIP"));
  EXPECT_TRUE(sent[1].tic.empty());
}

// The status mail counts each file they send to a link, as it counts
// forwards, but no file as taken in.
// SEND, RESCAN and HATCH count in no run statistics: a run of only these
// writes no status mail. Their log lines are their own: SEND and RESCAN name
// the file, with no line for the link besides; HATCH names each link.
TEST(SendAction, FileActionsCountInNoRunStatistics) {
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> logged;  // besides the attaches
  } cases[] = {
      {{"SEND", "2:240/5", "REPORT.ZIP"},
       {"Sending file REPORT.ZIP to user 2:240/5", "Sending file REPORT.ZIP to user 2:240/5"}},
      {{"RESCAN", "TESTAREA", "2:240/2"},
       {"Rescanning area TESTAREA to user 2:240/2", "  Sending file REPORT.ZIP",
        "  Sending file OTHER.ZIP"}},
      {{"HATCH", "TESTAREA", "REPORT.ZIP"},
       {"Hatching file REPORT.ZIP", "  Sending file to 2:240/1", "  Sending file to 2:240/2",
        "  Sending file to 2:240/3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    ActionNode a;
    a.List("test", kTestList);
    a.List("other", kTestList);
    a.File("test", "REPORT.ZIP");
    a.File("test", "OTHER.ZIP");
    a.File("other", "REPORT.ZIP");
    a.Run(c.words);
    EXPECT_FALSE(a.node.FlowLines(c.words[0] == "SEND" ? 5 : 2).empty());
    EXPECT_EQ(a.node.StatusMail(), "");
    std::vector<std::string> logged;
    for (const std::string& line : a.Log())
      if (!line.starts_with("  attaching to ") && !line.starts_with("    file ")) logged.push_back(line);
    EXPECT_EQ(logged, c.logged);
  }
}

TEST(RescanAction, EveryListedFileOrThoseFromTheDateOn) {
  const struct {
    std::vector<std::string> dateWord;
    std::vector<std::string> sent;
  } cases[] = {
      {{}, {"NEW.ZIP", "OLD.ZIP"}},
      {{DateWord(5)}, {"NEW.ZIP"}},
      {{DateWord(5, true)}, {"NEW.ZIP"}},
      {{DateWord(10)}, {"NEW.ZIP", "OLD.ZIP"}},  // from midnight of that day on
      {{DateWord(10, true)}, {"NEW.ZIP", "OLD.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dateWord.empty() ? "no date" : c.dateWord[0]);
    ActionNode a;
    a.List("test",
           "NEW.ZIP      new\r\n"
           "             a continuation line\r\n"
           "MISSING.ZIP  listed, not there\r\n"
           "OLD.ZIP      ten days old\r\n");
    const time_t newDate = a.File("test", "NEW.ZIP", 0);
    a.File("test", "OLD.ZIP", 10);
    std::vector<std::string> words = {"RESCAN", "testarea", "2:240/3"};
    words.insert(words.end(), c.dateWord.begin(), c.dateWord.end());
    a.Run(words);
    std::vector<std::string> sent;
    for (const Sent& s : a.SentTo(3)) sent.push_back(s.file.substr(s.file.rfind('/') + 1));
    EXPECT_EQ(sent, c.sent);
    // A short control file: no path and seen-by lines.
    EXPECT_EQ(a.SentTo(3)[0].tic, ListedTic("TESTAREA", "NEW.ZIP", "new", newDate, "DOWN3", "2:240/3"));
    const auto log = a.Log();
    EXPECT_EQ(log.front(), "Rescanning area TESTAREA to user 2:240/3");
    EXPECT_TRUE(HasLine(log, "Can't open file " + a.AreaFile("test", "MISSING.ZIP")));
    for (const std::string& file : c.sent) EXPECT_TRUE(HasLine(log, "  Sending file " + file));
  }
}

TEST(RescanAction, UnlinkedAreaSendsNothingAndAllTakesTheLinkedOnes) {
  ActionNode a;
  a.List("test", kTestList);
  a.List("other", kTestList);
  a.File("test", "REPORT.ZIP");
  a.File("other", "REPORT.ZIP");
  a.Run({"RESCAN", "OTHER", "2:240/3"});
  EXPECT_TRUE(a.SentTo(3).empty());
  EXPECT_EQ(a.Log(), std::vector<std::string>{"Rescanning area OTHER to user 2:240/3"});
  a.Run({"RESCAN", "all", "2:240/3"});
  ASSERT_EQ(a.SentTo(3).size(), 1u);
  EXPECT_EQ(a.SentTo(3)[0].file, a.AreaFile("test", "REPORT.ZIP"));
  EXPECT_EQ(CountLines(a.Log(), "Rescanning area OTHER to user 2:240/3"), 1u);
  EXPECT_EQ(CountLines(a.Log(), "Rescanning area TESTAREA to user 2:240/3"), 1u);
}

TEST(HatchAction, ReplacesPathAndSeenByGoToEveryReceivingLink) {
  ActionNode a;
  const std::string list = "OLD.ZIP      old\r\nNEW.ZIP      The new one\r\n";
  a.List("test", list);
  a.File("test", "OLD.ZIP", 20);
  const time_t date = a.File("test", "NEW.ZIP");
  const time_t before = std::time(nullptr);
  a.Run({"HATCH", "TestArea", "/r:OLD.ZIP", "new.zip"});
  const TicFields plain =
      WithLines(ListedTic("TESTAREA", "NEW.ZIP", "The new one", date, "", ""), "replaces", {"OLD.ZIP"});
  const std::vector<std::string> seenBy = {"2:240/100", "2:240/1", "2:240/2", "2:240/3"};
  for (const auto& [n, pw] : {std::pair{1, "UPPW"}, std::pair{2, "DOWN2"}}) {
    SCOPED_TRACE(n);
    const auto sent = a.SentTo(n);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].file, a.AreaFile("test", "NEW.ZIP"));
    TicFields tic = sent[0].tic;
    ASSERT_EQ(tic["path"].size(), 1u);
    // This system, the UTC seconds of the run, the same time as text.
    const std::string path = tic["path"][0];
    EXPECT_EQ(path.rfind("2:240/100 ", 0), 0u) << path;
    const long long seconds = std::stoll(path.substr(10));
    EXPECT_TRUE(seconds >= before && seconds <= std::time(nullptr)) << path;
    EXPECT_TRUE(path.ends_with(" GMT")) << path;
    tic.erase("path");
    EXPECT_EQ(tic, WithLines(WithLines(WithLines(plain, "pw", {pw}), "to", {"2:240/" + std::to_string(n)}),
                             "seenby", seenBy));
  }
  // The short control file carries the Replaces line but no path or seen-by.
  ASSERT_EQ(a.SentTo(3).size(), 1u);
  EXPECT_EQ(a.SentTo(3)[0].tic, WithLines(WithLines(plain, "pw", {"DOWN3"}), "to", {"2:240/3"}));
  EXPECT_TRUE(a.SentTo(5).empty());  // it does not receive
  EXPECT_EQ(a.Log(), (std::vector<std::string>{
                         "Hatching file NEW.ZIP",
                         "  Sending file to 2:240/1",
                         "  attaching to " + a.node.Path("out/outbound/00f00001.flo"),
                         "    file " + a.AreaFile("test", "NEW.ZIP"),
                         "    file " + a.node.FlowLines(1)[1].substr(1) + " (kill/sent)",
                         "  Sending file to 2:240/2",
                         "  attaching to " + a.node.Path("out/outbound/00f00002.flo"),
                         "    file " + a.AreaFile("test", "NEW.ZIP"),
                         "    file " + a.node.FlowLines(2)[1].substr(1) + " (kill/sent)",
                         "  Sending file to 2:240/3",
                         "  attaching to " + a.node.Path("out/outbound/00f00003.flo"),
                         "    file " + a.AreaFile("test", "NEW.ZIP"),
                         "    file " + a.node.FlowLines(3)[1].substr(1) + " (kill/sent)",
                     }));
  // The area is as it was: the replaced file stays, and so does the list.
  EXPECT_EQ(a.node.dir().Read("areas/test/FILES.BBS"), list);
  EXPECT_TRUE(a.node.dir().Exists("areas/test/OLD.ZIP"));
  EXPECT_FALSE(a.node.dir().Exists("dupes/TEST.DUP"));
}

TEST(HatchAction, WhatCannotBeHatchedIsNamedInTheLog) {
  const struct {
    std::vector<std::string> words;
    std::string says;
  } cases[] = {
      {{"HATCH", "TESTAREA", "NOPE.ZIP"}, "File NOPE.ZIP doesn't exist in area TESTAREA"},
      {{"HATCH", "NOAREA", "NEW.ZIP"}, "Can't hatch in unknown area 'NOAREA'"},
      {{"HATCH", "OTHER", "NEW.ZIP"}, "Huh, no FILES.BBS in area OTHER"},
      {{"HATCH", "TESTAREA", "GONE.ZIP"}, "Can't open file @areas/test/GONE.ZIP"},
      {{"HATCH", "TESTAREA", "SUB"},
       "Entry 'SUB' of FILES.BBS in area TESTAREA is no plain file; skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ActionNode a;
    a.List("test", "NEW.ZIP      new\r\nGONE.ZIP     listed, not there\r\nSUB          a directory\r\n");
    a.File("test", "NEW.ZIP");
    a.node.dir().MakeDir("areas/test/SUB");
    // A hatch that cannot be carried out ends the run with 65 and says why
    // on standard error, with or without -q.
    const ProcessResult r = a.node.Run(c.words);
    EXPECT_EQ(r.exitCode, 65);
    std::string says = c.says;
    if (says.find('@') != std::string::npos) says.replace(says.find('@'), 1, a.node.dir().path());
    EXPECT_EQ(r.err, says + "\n");
    EXPECT_EQ(a.Log(), std::vector<std::string>{says});
    EXPECT_TRUE(a.node.HoldTics().empty());
  }
}

// Words the commands cannot use are syntax errors, which a command file
// reports with their line; unknown users are named.
TEST(FileCommands, WrongWordsAreSyntaxErrorsAndUnknownUsersAreNamed) {
  ActionNode a;
  a.List("test", kTestList);
  a.File("test", "REPORT.ZIP");
  a.node.dir().Write("commands.txt",
                     "SEND 2:240 REPORT.ZIP\r\n"
                     "HATCH TESTAREA /R:OLD.ZIP\r\n"
                     "HATCH TESTAREA OLD.ZIP REPORT.ZIP\r\n"
                     "HATCH TESTAREA /R: REPORT.ZIP\r\n"
                     "RESCAN TESTAREA 2:240/2 24.12.1967\r\n"
                     "RESCAN TESTAREA two 1.1.126\r\n"
                     "ANNOUNCE 32.1.126 TESTAREA\r\n"
                     "ANNOUNCE 1.1.126 ALL TESTAREA\r\n"
                     "SEND 2:240/77 REPORT.ZIP\r\n"
                     "RESCAN TESTAREA 2:240/77\r\n"
                     "RESCAN NOAREA 2:240/2\r\n");
  a.Run({"@" + a.node.Path("commands.txt")}, 65);
  std::vector<std::string> expected;
  for (int line = 1; line <= 8; ++line)
    expected.push_back("Syntax error in line " + std::to_string(line) + " of cmd-file " +
                       a.node.Path("commands.txt"));
  expected.push_back("Can't send to unknown user '2:240/77'");
  expected.push_back("Can't rescan to unknown user '2:240/77'");
  expected.push_back("Can't rescan unknown area 'NOAREA'");
  EXPECT_EQ(a.Log(), expected);
  EXPECT_TRUE(a.node.HoldTics().empty());
}

TEST(AnnounceAction, AreaWithoutAnnounceTagsIsNamed) {
  ActionNode a;
  a.List("test", kTestList);
  a.File("test", "REPORT.ZIP");
  const ProcessResult r = a.node.Run({"ANNOUNCE", "1.1.126", "TESTAREA", "NOAREA"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.err, "There is no area 'NOAREA'\n");
  EXPECT_EQ(a.Log(), std::vector<std::string>{"Don't know how to announce in area 'TESTAREA'"});
}

// The files a run announced, from the packets it wrote: " File: NAME" in each
// message's text.
std::vector<std::string> AnnouncedFiles(const TickNode& node) {
  std::vector<std::string> files;
  for (const std::string& name : node.dir().List("ann")) {
    if (name.starts_with(".qv-")) continue;  // the counter the names come from
    const ReadPacket packet = ParsePacket(node.dir().Read("ann/" + name));
    EXPECT_TRUE(packet.error.empty()) << packet.error;
    for (const PacketMessage& message : packet.messages)
      for (size_t at = 0; (at = message.text.find(" File: ", at)) != std::string::npos; ++at)
        files.push_back(message.text.substr(at + 7, message.text.find(' ', at + 7) - at - 7));
  }
  return files;
}

const char* const kAnnouncingAreas =
    "Area TESTAREA @areas/test/ Test_files -AFILEANN 2:240/1 2:240/2\r\n"
    "Area OTHER @areas/other/ Other_files 2:240/2\r\n";

TEST(AnnounceAction, FilesFromTheCutOffOnAreAnnounced) {
  ActionNode a(kAnnouncingAreas);
  a.node.Configure("PacketDir @ann/\r\n", kAnnouncingAreas);
  a.node.dir().MakeDir("ann");
  a.List("test", "NEW.ZIP      new\r\nOLD.ZIP      old\r\nMISSING.ZIP  not there\r\n");
  a.File("test", "NEW.ZIP", 1);
  a.File("test", "OLD.ZIP", 10);
  a.Run({"ANNOUNCE", DateWord(5), "TESTAREA"});
  EXPECT_EQ(AnnouncedFiles(a.node), std::vector<std::string>{"NEW.ZIP"});
  EXPECT_TRUE(a.Log().empty());
  EXPECT_TRUE(a.node.HoldTics().empty());  // nothing is sent
}

// Templates whose last line has no line end: the tear line still stands on
// a line of its own in every message.
TEST(AnnounceAction, TemplateWithoutALastLineEndKeepsTheTearLineOnItsOwn) {
  const struct {
    const char* text;    // AnnText
    const char* footer;  // AnnFooter
    const char* before;  // what the tear line follows
  } cases[] = {
      {"%FN %FD\n", "Files processed", "Files processed\r"},
      {"%FN", "", "NEW.ZIP\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.footer);
    ActionNode a(kAnnouncingAreas);
    a.node.Configure("PacketDir @ann/\r\nAnnText @text.tpl\r\nAnnFooter @footer.tpl\r\n",
                     kAnnouncingAreas);
    a.node.dir().MakeDir("ann");
    a.node.dir().Write("text.tpl", c.text);
    a.node.dir().Write("footer.tpl", c.footer);
    a.List("test", "NEW.ZIP      new\r\n");
    a.File("test", "NEW.ZIP");
    a.Run({"ANNOUNCE", DateWord(5), "TESTAREA"});
    size_t messages = 0;
    for (const std::string& name : a.node.dir().List("ann")) {
      if (name.starts_with(".qv-")) continue;
      for (const PacketMessage& message : ParsePacket(a.node.dir().Read("ann/" + name)).messages) {
        ++messages;
        EXPECT_NE(message.text.find(std::string(c.before) + "--- Quarvelt 1.14\r"),
                  std::string::npos)
            << message.text;
      }
    }
    EXPECT_EQ(messages, 1u);
  }
}

TEST(HatchAction, AnnouncingAreaAnnouncesTheHatchedFile) {
  ActionNode a(kAnnouncingAreas);
  a.node.Configure("PacketDir @ann/\r\n", kAnnouncingAreas);
  a.node.dir().MakeDir("ann");
  a.List("test", "NEW.ZIP      new\r\n");
  a.File("test", "NEW.ZIP");
  a.Run({"HATCH", "TESTAREA", "NEW.ZIP"});
  EXPECT_EQ(AnnouncedFiles(a.node), std::vector<std::string>{"NEW.ZIP"});
  EXPECT_EQ(a.SentTo(1).size(), 1u);
  EXPECT_EQ(a.SentTo(2).size(), 1u);
}

// Every link that would receive is inactive: nothing is sent, and the
// announcement is made all the same.
TEST(HatchAction, AreaWhoseReceivingLinksAreAllInactiveOnlyAnnounces) {
  ActionNode a;
  a.node.ConfigureText(
      "Address 2:240/100\r\n"
      "Sysop Node_Sysop\r\n"
      "Inbound @in/\r\nHoldDir @hold/\r\nNetmail @netmail/\r\n"
      "MailerBase @out/outbound\r\nLogFile @quarvelt.log\r\nPacketDir @ann/\r\n"
      "Group FILES\r\n"
      "User Idle_Two DOWN2 2:240/2 -I FILES\r\n"
      "User Idle_Three DOWN3 2:240/3 -I FILES\r\n"
      "User Reader_Five READ5 2:240/5 FILES\r\n"
      "Area TESTAREA @areas/test/ Test_files -AFILEANN 2:240/2 2:240/3 <2:240/5\r\n");
  a.node.dir().MakeDir("ann");
  a.List("test", "NEW.ZIP      new\r\n");
  a.File("test", "NEW.ZIP");
  a.Run({"HATCH", "TESTAREA", "NEW.ZIP"});
  EXPECT_EQ(AnnouncedFiles(a.node), std::vector<std::string>{"NEW.ZIP"});
  EXPECT_TRUE(a.SentTo(2).empty() && a.SentTo(3).empty() && a.SentTo(5).empty());
  EXPECT_TRUE(a.node.HoldTics().empty());
  EXPECT_EQ(a.Log(), std::vector<std::string>{"Hatching file NEW.ZIP"});
}

// List lines that name something other than a file of the area: nothing
// outside it is read or sent, and each is named in the log.
TEST(FileActions, LinesNamingNoFileOfTheAreaSendNothing) {
  ActionNode a;
  const std::string outside = a.node.Path("secret.txt");
  WriteFile(outside, "not of the area");
  ASSERT_EQ(::symlink(outside.c_str(), a.AreaFile("test", "LINK.TXT").c_str()), 0);
  a.File("test", "INSIDE.ZIP");
  ASSERT_EQ(::symlink("INSIDE.ZIP", a.AreaFile("test", "INLINK.ZIP").c_str()), 0);
  a.node.dir().MakeDir("areas/test/SUBDIR");
  a.List("test",
         "..           the directory above\r\n"
         "/etc/passwd  the system's users\r\n"
         "../secret.txt a way out\r\n"
         "SUBDIR       a directory\r\n"
         "LINK.TXT     a link leading outside\r\n"
         "INLINK.ZIP   a link inside the area\r\n");
  const std::vector<std::vector<std::string>> runs = {
      {"RESCAN", "TESTAREA", "2:240/2"},
      {"SEND", "2:240/3", "..", "/etc/passwd", "passwd", "SUBDIR", "LINK.TXT", "secret.txt"},
      {"HATCH", "TESTAREA", "LINK.TXT"},
      {"HATCH", "TESTAREA", "SUBDIR"},
  };
  // A hatch of what is no file of the area is not carried out.
  for (const auto& words : runs) a.Run(words, words[0] == "HATCH" ? 65 : 0);
  // Files of an area are read only by their own names, so not even the link
  // inside the area is followed.
  EXPECT_TRUE(a.SentTo(1).empty() && a.SentTo(2).empty() && a.SentTo(3).empty());
  EXPECT_TRUE(a.node.HoldTics().empty());
  const auto log = a.Log();
  const std::string entry = "Entry '";
  const std::string in = "' of FILES.BBS in area TESTAREA ";
  EXPECT_EQ(CountLines(log, entry + ".." + in + "is no file name; skipped"), 2u);
  EXPECT_EQ(CountLines(log, entry + "/etc/passwd" + in + "is no file name; skipped"), 1u);
  EXPECT_EQ(CountLines(log, entry + "../secret.txt" + in + "is no file name; skipped"), 1u);
  EXPECT_EQ(CountLines(log, entry + "SUBDIR" + in + "is no plain file; skipped"), 3u);
  EXPECT_EQ(CountLines(log, entry + "LINK.TXT" + in + "leads outside the area; skipped"), 3u);
  EXPECT_EQ(CountLines(log, "Refused symbolic link " + a.AreaFile("test", "INLINK.ZIP")), 1u);
  EXPECT_EQ(ReadFile(outside), "not of the area");
}

}  // namespace
}  // namespace qv::test
