// TICK on a node laid out in a temp directory, run by the real program: what
// every result leaves behind, with and without its KillOnError word, and the
// cases around the checks (names, sizes, dates, seen-by lists, new areas).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "e2e/tick_node.h"
#include "support/held_file.h"

namespace qv::test {
namespace {

// Control files carry the date as seconds since 1970.
std::string DateValue(time_t unixSeconds) { return std::to_string(unixSeconds); }

void SetMtime(const std::string& path, time_t unixSeconds) {
  const struct timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const std::string kData = TestBytes(3000, 1);

// An arriving file that has a second name outside the inbound is copied into
// its area, not stored as it is: only a copy meets a full disk.
void GiveSecondName(TickNode& node, const std::string& name) {
  if (!node.dir().Exists("elsewhere")) node.dir().MakeDir("elsewhere");
  ASSERT_EQ(::link(node.Path("in/" + name).c_str(), node.Path("elsewhere/" + name).c_str()), 0);
}

// ---------------------------------------------------------------------------
// Every failing check, with and without its KillOnError word.

struct Failure {
  const char* word;
  int code;
  // Prepares the node and the control file for the failure.
  std::function<void(TickNode&, TicLines&)> arrange;
  const char* logLine;      // the check's own line, nullptr for none
  const char* statusLine;   // its status mail line, nullptr: no mail at all
  long long fileSizeLimit;  // -1: none
};

const std::vector<Failure>& Failures() {
  static const std::vector<Failure> failures = {
      {"UnknownSystem", 1, [](TickNode&, TicLines& t) { t.Set("From", "2:240/99"); },
       "  is from unknown system 2:240/99", "    Files from unknown systems  : 1", -1},
      {"WrongPassword", 2, [](TickNode&, TicLines& t) { t.Set("Pw", "NOTIT"); },
       "  passwords don't match (from 2:240/1)", "    Files with bad password     : 1", -1},
      {"UnknownArea", 3, [](TickNode&, TicLines& t) { t.Set("Area", "NOSUCH"); }, "  unknown area",
       "    Files in unknown areas      : 1", -1},
      {"InactiveUser", 4,
       [](TickNode&, TicLines& t) { t.Set("From", "2:240/4").Set("Pw", "IDLE4"); },
       "  User 2:240/4 is not active in area", "    Files from inactive users   : 1", -1},
      {"RcvOnlyUser", 5,
       [](TickNode&, TicLines& t) { t.Set("From", "2:240/5").Set("Pw", "read5"); },
       "  User 2:240/5 may not send in area", "    Files from recv-only users  : 1", -1},
      {"BadCRC", 6, [](TickNode&, TicLines& t) { t.Set("CRC", "DEADBEEF"); }, "  File has bad CRC",
       "    Files with bad CRC          : 1", -1},
      {"DupeFile", 7,
       [](TickNode& n, TicLines&) { n.dir().Write("dupes/TEST.DUP", DupeEntryOf(kData)); },
       "  File is duplicate", "    Duplicate files             : 1", -1},
      {"NoPassThru", 8, [](TickNode&, TicLines& t) { t.Set("Area", "PASSAREA"); },
       "  Area is pass-thru, but no PassThru-Dir defined???", nullptr, -1},
      {"DiskFull", 9, [](TickNode& n, TicLines&) { GiveSecondName(n, "TEST.ZIP"); },
       "  Couldn't move file (disk full?)",
       "    Unmoveable files (disk full): 1", 2000},
      {"NoData", 10, [](TickNode& n, TicLines&) { ::unlink(n.Path("in/TEST.ZIP").c_str()); },
       nullptr, nullptr, -1},
  };
  return failures;
}

const char* const kAreasWithPassThrough =
    "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/1 2:240/2 2:240/3 >2:240/5\r\n"
    "Area PASSAREA -P Passing_through 2:240/1 2:240/2\r\n";

TEST(TickScenarios, EveryFailureWithAndWithoutItsKillOnErrorWord) {
  for (const Failure& f : Failures()) {
    for (const bool kill : {false, true}) {
      SCOPED_TRACE(std::string(f.word) + (kill ? " in KillOnError" : " not in KillOnError"));
      TickNode node;
      // The other words are there too: only the failure's own word counts.
      std::string words;
      for (const Failure& other : Failures())
        if (other.code != f.code) words += std::string(" ") + other.word;
      // A control file without data is kept at once, not waited with.
      node.Configure("MaxDataWait 0\r\nKillOnError" + words + (kill ? std::string(" ") + f.word : "") + "\r\n",
                     kAreasWithPassThrough);
      node.Arrive("TEST.ZIP", kData);
      TicLines tic = node.UplinkTic("TEST.ZIP", kData);
      f.arrange(node, tic);
      node.ArriveTic("NEWFILE.TIC", tic);
      const std::string dupesBefore =
          node.dir().Exists("dupes/TEST.DUP") ? node.dir().Read("dupes/TEST.DUP") : "";

      const ProcessResult r = node.Run({"TICK"}, f.fileSizeLimit);
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

      // A kept file goes with its control file where no other control file
      // can name it; a control file without data stays in the inbound. A
      // full disk says nothing against the file: it waits as it came.
      const bool hasData = f.code != 10;
      const bool waits = f.code == 9 && !kill;
      const bool keptPair = !kill && hasData && !waits;
      const std::vector<std::string> inbound =
          waits                ? std::vector<std::string>{"NEWFILE.TIC", "TEST.ZIP"}
          : !kill && !hasData ? std::vector<std::string>{"NEWFILE.BAD"}
                               : std::vector<std::string>{};
      const std::vector<std::string> kept =
          keptPair ? std::vector<std::string>{"NEWFILE/NEWFILE.BAD", "NEWFILE/TEST.ZIP"}
                   : std::vector<std::string>{};
      EXPECT_EQ(node.Inbound(), inbound);
      EXPECT_EQ(node.Kept(), kept);
      if (keptPair) {
        EXPECT_EQ(node.dir().Read("in/bad/NEWFILE/TEST.ZIP"), kData);
        EXPECT_EQ(node.dir().Read("in/bad/NEWFILE/NEWFILE.BAD"), tic.Text());
      } else if (!kill && !waits) {
        EXPECT_EQ(node.dir().Read("in/NEWFILE.BAD"), tic.Text());
      }

      // Nothing stored, listed or forwarded; the dupe list as it was.
      EXPECT_TRUE(node.dir().List("areas/test").empty());
      EXPECT_TRUE(node.dir().List("out/outbound").empty());
      EXPECT_TRUE(node.HoldTics().empty());
      EXPECT_EQ(node.dir().Exists("dupes/TEST.DUP") ? node.dir().Read("dupes/TEST.DUP") : "",
                dupesBefore);

      const std::vector<std::string> log = LogMessages(node);
      if (hasData) {
        ASSERT_FALSE(log.empty());
        const std::string area = f.code == 3 ? "NOSUCH" : f.code == 8 ? "PASSAREA" : "TESTAREA";
        EXPECT_EQ(log[0], "Processing file 'TEST.ZIP' in area '" + area +
                              "' (control file NEWFILE.TIC)");
      } else {
        EXPECT_FALSE(HasLine(log, "Processing file 'TEST.ZIP' in area 'TESTAREA' (control file "
                                  "NEWFILE.TIC)"));
      }
      if (f.logLine) {
        const std::string line = std::string(f.logLine) + (waits ? "; it waits for a later run" : "");
        EXPECT_TRUE(HasLine(log, line)) << node.Log();
      }

      const std::vector<std::string> mail = SplitCrLf(node.StatusMail());
      if (f.statusLine) {
        EXPECT_TRUE(HasLine(mail, f.statusLine)) << node.StatusMail();
        EXPECT_FALSE(HasLine(mail, "    Errorfree files             : 1"));
      } else {
        EXPECT_TRUE(mail.empty()) << node.StatusMail();
      }
      if (f.code == 3) {
        EXPECT_TRUE(HasLine(mail, "    Unknown Area: NOSUCH"));
      }
      if (f.code == 9) {
        EXPECT_EQ(CountLines(mail, "    Oops, disk full?"), 1u);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// An accepted file: stored, listed, recorded, forwarded to every receiver.

TEST(TickScenarios, AcceptedFileIsStoredListedRecordedAndForwarded) {
  TickNode node;
  node.Configure();
  node.Arrive("TEST.ZIP", kData);
  SetMtime(node.Path("in/TEST.ZIP"), 946684800);  // 2000-01-01 00:00 UTC
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));

  const ProcessResult r = node.Run({"TICK"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "TEST.ZIP     A file for testing\r\n");
  EXPECT_EQ(node.dir().Read("dupes/TEST.DUP"), DupeEntryOf(kData));

  // Receivers 2, 3 and 5; the uplink is in the seen-by list already.
  EXPECT_TRUE(node.FlowLines(1).empty());
  std::map<std::string, std::string> passwordByTic;
  const std::pair<int, const char*> receivers[] = {{2, "DOWN2"}, {3, "DOWN3"}, {5, "READ5"}};
  for (const auto& [receiver, password] : receivers) {
    const std::vector<std::string> lines = node.FlowLines(receiver);
    ASSERT_EQ(lines.size(), 2u) << receiver;
    EXPECT_EQ(lines[0], node.Path("areas/test/TEST.ZIP"));
    ASSERT_EQ(lines[1].substr(0, 1), "^");
    const std::string ticPath = lines[1].substr(1);
    EXPECT_TRUE(std::regex_match(ticPath, std::regex(node.Path("hold/") + "TK[A-Z0-9]{6}\\.TIC")))
        << ticPath;
    passwordByTic[ticPath] = password;
  }
  ASSERT_EQ(passwordByTic.size(), 3u);  // three different control files

  const std::regex ourPath(
      "2:240/100 [0-9]+ (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] [ 12][0-9]:"
      "[0-5][0-9]:[0-5][0-9] [0-9]{4} GMT");
  for (const auto& [ticPath, password] : passwordByTic) {
    SCOPED_TRACE(ticPath);
    TicFields t = ParseTic(ReadFile(ticPath));
    EXPECT_EQ(t["area"], std::vector<std::string>{"TESTAREA"});
    EXPECT_EQ(t["origin"], std::vector<std::string>{"2:240/1"});
    EXPECT_EQ(t["from"], std::vector<std::string>{"2:240/100"});
    EXPECT_EQ(t["file"], std::vector<std::string>{"TEST.ZIP"});
    EXPECT_EQ(t["desc"], std::vector<std::string>{"A file for testing"});
    EXPECT_EQ(t["crc"], std::vector<std::string>{Hex8(TestCrc(kData))});
    EXPECT_EQ(t["size"], std::vector<std::string>{"3000"});
    EXPECT_EQ(t["date"], std::vector<std::string>{DateValue(946684800)});
    ASSERT_EQ(t["created"].size(), 1u);
    EXPECT_EQ(t["created"][0].rfind("by QUARVELT Ver. 1.14", 0), 0u);
    ASSERT_EQ(t["path"].size(), 2u);
    EXPECT_EQ(t["path"][0], "2:240/1 733000000 Sat Mar 24 18:13:20 1993 GMT");
    EXPECT_TRUE(std::regex_match(t["path"][1], ourPath)) << t["path"][1];
    EXPECT_EQ(t["seenby"],
              (std::vector<std::string>{"2:240/1", "2:240/100", "2:240/2", "2:240/3", "2:240/5"}));
    EXPECT_EQ(t["pw"], std::vector<std::string>{password});
  }

  const std::vector<std::string> log = LogMessages(node);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Processing file 'TEST.ZIP' in area 'TESTAREA' (control file NEWFILE.TIC)");
  for (const char* line :
       {"  Sending file to 2:240/2", "  Sending file to 2:240/3", "  Sending file to 2:240/5"})
    EXPECT_TRUE(HasLine(log, line)) << line;
  EXPECT_FALSE(HasLine(log, "  Sending file to 2:240/1"));

  EXPECT_EQ(node.StatusMail(),
            "QUARVELT Status Mail:\r\n\r\n"
            "    Errorfree files             : 1\r\n"
            "                       total of : 3000 Bytes\r\n"
            "    Files sent to downlinks     : 3\r\n"
            "\r\n\r\n--- Quarvelt 1.14\r");
}

// ---------------------------------------------------------------------------
// The cases around the checks.

TEST(TickScenarios, ControlFileWithoutFileLineIsKeptWhateverKillOnErrorSays) {
  TickNode node;
  node.Configure(
      "KillOnError UnknownSystem WrongPassword UnknownArea InactiveUser RcvOnlyUser BadCRC "
      "DupeFile NoPassThru DiskFull NoData\r\n");
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Drop("File"));
  // A name that would leave the inbound counts as no name at all.
  node.ArriveTic("UPWARD.TIC", node.UplinkTic("..", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), (std::vector<std::string>{"NEWFILE.BAD", "TEST.ZIP", "UPWARD.BAD"}));
  EXPECT_TRUE(node.StatusMail().empty());
}

TEST(TickScenarios, RealSizeAndDateReplaceWhatTheControlFileSays) {
  TickNode node;
  node.Configure("NoTouch\r\n");
  node.Arrive("TEST.ZIP", kData);
  SetMtime(node.Path("in/TEST.ZIP"), 1000000000);
  node.ArriveTic("NEWFILE.TIC",
                 node.UplinkTic("TEST.ZIP", kData).Set("Size", "17").Set("Date", "12345678"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_EQ(node.dir().Read("dupes/TEST.DUP"), DupeEntryOf(kData));
  struct stat st {};
  ASSERT_EQ(::stat(node.Path("areas/test/TEST.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  const std::vector<TicFields> tics = node.HoldTics();
  ASSERT_EQ(tics.size(), 3u);
  for (TicFields t : tics) {
    EXPECT_EQ(t["size"], std::vector<std::string>{"3000"});
    EXPECT_EQ(t["date"], std::vector<std::string>{DateValue(1000000000)});
  }
}

// A data file that leaves the inbound with its control file is not copied:
// the area holds the file that arrived, with the bits a copy would have, and
// the inbound's name for it is gone. A pass-through area keeps it so too.
TEST(TickScenarios, ArrivingFileIsStoredAsItIsNotCopied) {
  const mode_t mask = ::umask(027);
  for (const char* area : {"TESTAREA", "PASSAREA"}) {
    SCOPED_TRACE(area);
    TickNode node;
    node.Configure("PassThru @pass/\r\n", kAreasWithPassThrough);
    node.dir().MakeDir("pass");
    node.Arrive("TEST.ZIP", kData);
    ASSERT_EQ(::chmod(node.Path("in/TEST.ZIP").c_str(), 0600), 0);
    struct stat arrived {};
    ASSERT_EQ(::stat(node.Path("in/TEST.ZIP").c_str(), &arrived), 0);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Area", area));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

    const std::string stored =
        node.Path(std::string(area) == "TESTAREA" ? "areas/test/TEST.ZIP" : "pass/TEST.ZIP");
    struct stat st {};
    ASSERT_EQ(::stat(stored.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, arrived.st_ino);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(node.dir().Read(stored.substr(node.Path("").size())), kData);
    EXPECT_TRUE(node.Inbound().empty());
  }
  ::umask(mask);
}

// A second control file naming the data file the first one took in finds it
// gone (it waits for its own), however the first one stored it.
TEST(TickScenarios, SecondControlFileForTheSameDataFileFindsItGone) {
  TickNode node;
  node.Configure();
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("FIRST.TIC", node.UplinkTic("TEST.ZIP", kData));
  node.ArriveTic("SECOND.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Desc", "Once more"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "TEST.ZIP     A file for testing\r\n");
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"SECOND.TIC"});
  EXPECT_EQ(node.FlowLines(2).size(), 2u);  // the file and its one control file
}

TEST(TickScenarios, SameFileArrivingAgainIsDuplicate) {
  TickNode node;
  node.Configure();
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("FIRST.TIC", node.UplinkTic("TEST.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  // The same contents under another name: the key is CRC and length only.
  node.Arrive("AGAIN.ZIP", kData);
  node.ArriveTic("SECOND.TIC", node.UplinkTic("AGAIN.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"SECOND/AGAIN.ZIP", "SECOND/SECOND.BAD"}));
  EXPECT_EQ(node.dir().List("areas/test"), (std::vector<std::string>{"FILES.BBS", "TEST.ZIP"}));
  EXPECT_EQ(node.dir().Read("dupes/TEST.DUP"), DupeEntryOf(kData));
  EXPECT_TRUE(HasLine(LogMessages(node), "  File is duplicate"));
}

TEST(TickScenarios, CrcIsCheckedOnlyWhenTheAreaAsksAndTheControlFileGivesOne) {
  struct Case {
    const char* areaOptions;
    std::function<void(TicLines&)> crc;
    bool accepted;
  };
  const Case cases[] = {
      {"-C", [](TicLines& t) { t.Set("CRC", "DEADBEEF"); }, false},
      {"", [](TicLines& t) { t.Set("CRC", "DEADBEEF"); }, true},
      {"-C", [](TicLines& t) { t.Drop("CRC"); }, true},
      {"-C", [](TicLines& t) { t.Set("CRC", "00000crc"); }, true},
      {"-C", [](TicLines& t) { t.Set("CRC", Hex8(TestCrc(kData)).c_str()); }, true},
  };
  for (const Case& c : cases) {
    TickNode node;
    node.Configure("", std::string("Area TESTAREA @areas/test/ Test_files ") + c.areaOptions +
                           " 2:240/1 2:240/2\r\n");
    node.Arrive("TEST.ZIP", kData);
    TicLines tic = node.UplinkTic("TEST.ZIP", kData);
    c.crc(tic);
    node.ArriveTic("NEWFILE.TIC", tic);
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    SCOPED_TRACE(tic.Text());
    EXPECT_EQ(node.dir().Exists("areas/test/TEST.ZIP"), c.accepted);
    EXPECT_EQ(HasLine(LogMessages(node), "  File has bad CRC"), !c.accepted);
  }
}

TEST(TickScenarios, PassThroughAreaKeepsFilesInPassThruWithoutList) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n", kAreasWithPassThrough);
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Area", "PASSAREA"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().List("pass"), std::vector<std::string>{"TEST.ZIP"});
  const std::vector<std::string> lines = node.FlowLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], node.Path("pass/TEST.ZIP"));
}

TEST(TickScenarios, UnknownAreaIsCreatedWithNewAreas) {
  TickNode node;
  node.dir().MakeDir("new");
  node.Configure("NewAreas @new/\r\n");
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Area", "BRANDNEWECHO"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("new/BRANDNEW/TEST.ZIP"), kData);
  EXPECT_EQ(node.dir().Read("new/BRANDNEW/FILES.BBS"), "TEST.ZIP     A file for testing\r\n");
  EXPECT_EQ(node.dir().Read("dupes/BRANDNEW"), DupeEntryOf(kData));
  // The sender may only send into it: the file goes to nobody.
  EXPECT_TRUE(node.dir().List("out/outbound").empty());
  const std::vector<std::string> log = LogMessages(node);
  EXPECT_TRUE(HasLine(log, "  had to create area"));
  const std::vector<std::string> mail = SplitCrLf(node.StatusMail());
  EXPECT_TRUE(HasLine(mail, "    Created Area: BRANDNEWECHO"));
  EXPECT_TRUE(HasLine(mail, "    Files in unknown areas      : 1"));
  EXPECT_TRUE(HasLine(mail, "    Errorfree files             : 1"));
  // The configuration is written again with the new area in it: in the
  // group AutoAdded, hidden, CRC and dupe checked, the sender send-only.
  const std::string config = node.dir().Read("quarvelt.cfg");
  EXPECT_NE(config.find("Group AutoAdded\r\nArea       BRANDNEWECHO " + node.Path("new/BRANDNEW/") +
                        " No_description_available -$BRANDNEW -I -C -F <N2:240/1 \r\n"),
            std::string::npos)
      << config;

  // The next file of that area finds it.
  const std::string more = TestBytes(100, 2);
  node.Arrive("MORE.ZIP", more);
  node.ArriveTic("MORE.TIC", node.UplinkTic("MORE.ZIP", more).Set("Area", "brandnewecho"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("new/BRANDNEW/MORE.ZIP"), more);
}

TEST(TickScenarios, AreaTagThatWouldLeaveNewAreasIsUnknown) {
  // A tag with a blank would come back from the rewritten configuration as
  // several values, and the next run would refuse the whole file.
  for (const char* tag : {"../../x", "NEW ECHO", "ECHO "}) {
    TickNode node;
    node.dir().MakeDir("new");
    node.Configure("NewAreas @new/\r\n");
    const std::string config = node.dir().Read("quarvelt.cfg");
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Area", tag));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_TRUE(HasLine(LogMessages(node), "  unknown area")) << tag;
    EXPECT_TRUE(node.dir().List("new").empty()) << tag;
    EXPECT_EQ(node.Kept(), (std::vector<std::string>{"NEWFILE/NEWFILE.BAD", "NEWFILE/TEST.ZIP"}))
        << tag;
    EXPECT_EQ(node.dir().Read("quarvelt.cfg"), config) << tag;
  }
}

// A tag longer than a text of the configuration may be is not made an area:
// its line could be too long to read back, and the rewrite of the whole
// configuration would be given up, the other areas made in the run with it.
TEST(TickScenarios, AreaTagTooLongForTheConfigurationIsUnknown) {
  TickNode node;
  node.dir().MakeDir("new");
  node.Configure("NewAreas @new/\r\n");
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("LONG.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Area", std::string(900, 'L')));
  const std::string other = TestBytes(100, 3);
  node.Arrive("OTHER.ZIP", other);
  node.ArriveTic("OTHER.TIC", node.UplinkTic("OTHER.ZIP", other).Set("Area", "OTHERECHO"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"LONG/LONG.BAD", "LONG/TEST.ZIP"}));
  EXPECT_EQ(node.dir().List("new"), std::vector<std::string>{"OTHERECH"});
  const std::string config = node.dir().Read("quarvelt.cfg");
  EXPECT_NE(config.find("Area       OTHERECHO "), std::string::npos) << config;
  EXPECT_EQ(config.find("LLLL"), std::string::npos);
}

TEST(TickScenarios, SenderGetsItsFileBackOnlyWhenItReceivesAndIsNotInSeenBy) {
  struct Case {
    const char* uplinkLink;
    bool inSeenBy;
    bool getsItBack;
  };
  const Case cases[] = {
      {"2:240/1", false, true},
      {"2:240/1", true, false},
      {"<2:240/1", false, false},
  };
  for (const Case& c : cases) {
    TickNode node;
    node.Configure(
        "", std::string("Area TESTAREA @areas/test/ Test_files ") + c.uplinkLink + " 2:240/2\r\n");
    node.Arrive("TEST.ZIP", kData);
    TicLines tic = node.UplinkTic("TEST.ZIP", kData);
    if (!c.inSeenBy) tic.Drop("Seenby");
    node.ArriveTic("NEWFILE.TIC", tic);
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    SCOPED_TRACE(std::string(c.uplinkLink) + (c.inSeenBy ? " in seen-by" : ""));
    EXPECT_EQ(node.FlowLines(1).empty(), !c.getsItBack);
    EXPECT_EQ(node.FlowLines(2).size(), 2u);
  }
}

TEST(TickScenarios, InactiveUserGetsNothingAndIsNotInSeenBy) {
  TickNode node;
  node.Configure("", "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 2:240/3\r\n");
  // Down_Three made inactive.
  std::string config = node.dir().Read("quarvelt.cfg");
  const std::string user = "User Down_Three DOWN3 2:240/3 FILES";
  config.replace(config.find(user), user.size(), user + " -I");
  node.dir().Write("quarvelt.cfg", config);
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.FlowLines(3).empty());
  const std::vector<TicFields> tics = node.HoldTics();
  ASSERT_EQ(tics.size(), 1u);
  TicFields t = tics[0];
  EXPECT_EQ(t["seenby"], (std::vector<std::string>{"2:240/1", "2:240/100", "2:240/2"}));
  EXPECT_FALSE(HasLine(LogMessages(node), "  Sending file to 2:240/3"));
}

TEST(TickScenarios, NameWithDirectoriesIsLookedForStoredAndAttachedByItsLastPart) {
  TickNode node;
  node.Configure();
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("C:\\UPLOADS\\new/TEST.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "TEST.ZIP     A file for testing\r\n");
  EXPECT_EQ(node.FlowLines(2)[0], node.Path("areas/test/TEST.ZIP"));
}

TEST(TickScenarios, NamesMatchWithoutLetterCaseAndLongNamesStayWhole) {
  TickNode node;
  node.Configure();
  const std::string name = "a-rather-long-file-name.tar.gz";
  node.Arrive("A-Rather-Long-File-Name.TAR.GZ", kData);
  node.ArriveTic("newfile.tic", node.UplinkTic(name, kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/" + name), kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), name + " A file for testing\r\n");
  EXPECT_EQ(node.FlowLines(2)[0], node.Path("areas/test/" + name));
}

TEST(TickScenarios, FileNamedLikeAStoredOneInOtherCaseReplacesIt) {
  TickNode node;
  node.Configure();
  node.dir().Write("areas/test/readme.zip", "the old contents");
  node.dir().Write("areas/test/FILES.BBS", "readme.zip   The old one\r\n");
  node.Arrive("README.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("README.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  // One file under the name it had, listed once, and attached by that name.
  EXPECT_EQ(node.dir().List("areas/test"),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "readme.zip"}));
  EXPECT_TRUE(node.dir().Read("areas/test/readme.zip") == kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "readme.zip   A file for testing\r\n");
  EXPECT_EQ(node.FlowLines(2)[0], node.Path("areas/test/readme.zip"));
}

// A control file whose To line names another system is not for this one:
// it is kept aside without its data file, which the control file for this
// system shares, and no later run takes it again.
TEST(TickScenarios, ControlFileForAnotherSystemLeavesTheSharedDataFileAlone) {
  TickNode node;
  node.Configure("", "Area TESTAREA @areas/test/ Test_files -C 2:240/1 2:240/2\r\n"
                     "Area OTHERAKA @areas/other/ Other_files -P2:240/101 2:240/1\r\n");
  node.Arrive("SHARED.ZIP", kData);
  // Named first: it comes first.
  node.ArriveTic("AFOREIGN.TIC",
                 node.UplinkTic("SHARED.ZIP", kData).Add("To", "2:240/999").Set("Pw", "THEIRS"));
  node.ArriveTic("OURS.TIC", node.UplinkTic("SHARED.ZIP", kData).Add("To", "2:240/100"));
  node.ArriveTic("OURAKA.TIC", node.UplinkTic("SHARED.ZIP", kData).Add("To", "2:240/101"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.dir().Read("areas/test/SHARED.ZIP"), kData) << node.Log();
  EXPECT_TRUE(node.Kept().empty());
  const auto log = LogMessages(node);
  EXPECT_TRUE(HasLine(log, "Control file AFOREIGN.TIC is for 2:240/999, not for this system; "
                           "kept as AFOREIGN.BAD"));
  EXPECT_FALSE(HasLine(log, "  passwords don't match (from 2:240/1)"));
  // The one for the area's address is for this system too.
  EXPECT_EQ(CountLines(log, "Control file OURAKA.TIC is for 2:240/101, not for this system; "
                            "kept as OURAKA.BAD"), 0u);
  EXPECT_TRUE(node.dir().Exists("in/AFOREIGN.BAD"));
  EXPECT_NE(node.dir().Read("in/AFOREIGN.BAD").find("To 2:240/999"), std::string::npos);

  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(CountLines(LogMessages(node), "Control file AFOREIGN.TIC is for 2:240/999, not for "
                                          "this system; kept as AFOREIGN.BAD"), 1u);
}

TEST(TickScenarios, FileNamedLikeTheAreasOwnFilesIsNotStored) {
  for (const std::string name : {"files.bbs", "FILES.BAK", "x.zip.qv-new"}) {
    TickNode node;
    node.Configure();
    node.dir().Write("areas/test/FILES.BBS", "OLD.ZIP      The old one\r\n");
    node.Arrive(name, kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic(name, kData));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "OLD.ZIP      The old one\r\n") << name;
    EXPECT_FALSE(node.dir().Exists("areas/test/" + name)) << name;
    // Kept for the sysop: the data file and the control file as ".BAD".
    std::vector<std::string> kept{"NEWFILE/NEWFILE.BAD", "NEWFILE/" + name};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(node.Kept(), kept) << name;
    EXPECT_NE(node.Log().find("is a name the area keeps for itself"), std::string::npos) << name;
  }
}

TEST(TickScenarios, DataFileHeldByAnotherProgramLeavesControlFileUntouched) {
  TickNode node;
  node.Configure();
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData));
  HeldFile held(node.Path("in/TEST.ZIP"));
  ASSERT_TRUE(held.held());
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  held.Release();
  EXPECT_EQ(node.Inbound(), (std::vector<std::string>{"NEWFILE.TIC", "TEST.ZIP"}));
  EXPECT_TRUE(node.dir().List("areas/test").empty());
  // Released, the next run takes it in.
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
}

// A full disk says nothing against a file: it stays in the inbound as it
// came, the run takes in no more, and the next run with room takes both in.
TEST(TickScenarios, DiskFullKeepsWhatArrivedForTheNextRunAndSaysOopsOnce) {
  TickNode node;
  node.Configure();
  const std::string second = TestBytes(5000, 3);
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("FIRST.TIC", node.UplinkTic("TEST.ZIP", kData));
  node.Arrive("OTHER.ZIP", second);
  node.ArriveTic("SECOND.TIC", node.UplinkTic("OTHER.ZIP", second));
  GiveSecondName(node, "TEST.ZIP");
  GiveSecondName(node, "OTHER.ZIP");
  ASSERT_EQ(node.Run({"TICK"}, 2000).exitCode, 0);

  EXPECT_TRUE(node.dir().List("areas/test").empty());
  EXPECT_TRUE(node.Kept().empty());
  EXPECT_EQ(node.Inbound(),
            (std::vector<std::string>{"FIRST.TIC", "OTHER.ZIP", "SECOND.TIC", "TEST.ZIP"}));
  const std::vector<std::string> log = LogMessages(node);
  EXPECT_EQ(CountLines(log, "  Couldn't move file (disk full?); it waits for a later run"), 1u);
  EXPECT_TRUE(HasLine(log, "Nothing more is taken in by this run: what arrived waits for a later one"));
  const std::vector<std::string> mail = SplitCrLf(node.StatusMail());
  EXPECT_EQ(CountLines(mail, "    Oops, disk full?"), 1u);
  EXPECT_TRUE(HasLine(mail, "    Unmoveable files (disk full): 1"));

  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/TEST.ZIP"), kData);
  EXPECT_EQ(node.dir().Read("areas/test/OTHER.ZIP"), second);
}

// A carriage return inside a value of the control file is no line end: it
// must not start a line of its own (a kludge line of a netmail, say) in the
// attach that goes to a link or in the sysop's status mail; nor does the ^A
// after it reach either.
TEST(TickScenarios, CarriageReturnInsideAValueStartsNoLineOfItsOwn) {
  TickNode node;
  node.Configure("LogFilesToSysop\r\n",
                 "Area TESTAREA @areas/test/ Test_files -C 2:240/1 D2:240/2\r\n");
  node.Arrive("TEST.ZIP", kData);
  const std::string injected = "\x01INTL 1:1/1 2:240/100";
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData).Set("Desc", "Nice\r" + injected));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  const std::vector<StoredMsg> messages = node.Netmail();
  ASSERT_EQ(messages.size(), 2u);  // the attach and the status mail
  for (const StoredMsg& msg : messages) {
    SCOPED_TRACE(msg.subject);
    EXPECT_EQ(msg.text.find("\r" + injected), std::string::npos);
    EXPECT_NE(msg.text.find("Nice ?INTL 1:1/1 2:240/100"), std::string::npos) << msg.text;
  }
}

TEST(TickScenarios, LogFilesToSysopListsEveryAcceptedFileBeforeTheCounters) {
  TickNode node;
  node.Configure("LogFilesToSysop\r\n");
  const std::string second = TestBytes(10, 5);
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("A.TIC", node.UplinkTic("TEST.ZIP", kData));
  node.Arrive("A-LONGER-NAME.ZIP", second);
  node.ArriveTic("B.TIC", node.UplinkTic("A-LONGER-NAME.ZIP", second).Set("Desc", "Second"));
  node.Arrive("REFUSED.ZIP", second);
  node.ArriveTic("C.TIC", node.UplinkTic("REFUSED.ZIP", second).Set("Pw", "WRONG"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  // The scan takes the control files in the order the directory gives them.
  std::vector<std::string> mail = SplitCrLf(node.StatusMail());
  ASSERT_GE(mail.size(), 4u);
  std::vector<std::string> listed(mail.begin() + 2, mail.begin() + 4);
  std::sort(listed.begin(), listed.end());
  // Name and description in columns of 13 and 50; a longer name pushes on.
  const auto pad = [](std::string text, size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
  };
  EXPECT_EQ(listed,
            (std::vector<std::string>{"A-LONGER-NAME.ZIP" + pad("Second", 50),
                                      pad("TEST.ZIP", 13) + pad("A file for testing", 50)}));
  EXPECT_EQ(mail[4], "    Files with bad password     : 1");
}

}  // namespace
}  // namespace qv::test
