// A local user who can write the directories the node shares with its mailer
// (the inbound, the outbound, PassThru, HoldDir, NewAreas) plants links and
// files there; each attack is run on the real program. What a planted link
// leads to is never read, written or deleted, and no file of a link's is
// given to another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "e2e/tick_node.h"
#include "platform/file_ops.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(1500, 53);

bool LogHas(const TickNode& node, const std::string& text) {
  return node.Log().find(text) != std::string::npos;
}

// Every file below dir (relative to the node) with its contents.
std::map<std::string, std::string> FilesBelow(const TickNode& node, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : node.dir().List(dir)) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(node.Path(path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (auto& [below, text] : FilesBelow(node, path)) files[below] = text;
      continue;
    }
    files[path] = S_ISLNK(st.st_mode) ? "(link)" : node.dir().Read(path);
  }
  return files;
}

void Plant(const TickNode& node, const std::string& link, const std::string& target) {
  ASSERT_EQ(::symlink(node.Path(target).c_str(), node.Path(link).c_str()), 0) << link;
}

// The sysop's own directory, which a link planted in a shared one leads to.
void LayOutHome(const TickNode& node) {
  node.dir().MakeDir("home");
  node.dir().Write("home/QUARVELT.CFG", "User Sysop SECRET 2:240/1\r\n");
  node.dir().Write("home/00010001.flo", "/home/sysop/.profile\r\n");
  node.dir().Write("home/00010001.bsy", "999999\n");  // a flag nobody holds
  node.dir().Write("home/UPDATE.ZIP", "the sysop's own");
}

// A link planted where the program makes a directory of its own: nothing
// is ever read, written or deleted behind it, and the file that arrives goes
// where it would without the link, or waits.
TEST(PlantedLinks, DirectoriesOfTheProgramsOwnAreNeverEnteredThroughALink) {
  const struct {
    const char* name;
    const char* link;
    const char* target;  // what it leads to
    const char* globals;
    const char* areas;
    const char* tag;
    const char* storedAs;  // where the arriving file must land
  } cases[] = {
      {"a directory of waiting pass-through files", "pass/qv-1", "home", "PassThru @pass/\r\n",
       "Area P1 -P Pass_one 2:240/1 2:240/2\r\n", "P1", "pass/qv-2/UPDATE.ZIP"},
      // An empty directory, as one a run made for a new area and left.
      {"a new area's directory", "areas/NEWECHO", "home/empty", "NewAreas @areas/\r\n",
       "Area TESTAREA @areas/test/ Test 2:240/1\r\n", "NEWECHO", "areas/NEWECHO.1/UPDATE.ZIP"},
      {"the outbound of another zone", "out/outbound.001", "home", "",
       "Area TESTAREA @areas/test/ Test 2:240/1 1:1/1\r\n", "TESTAREA", "areas/test/UPDATE.ZIP"},
      {"a point's directory", "out/outbound/00f00002.pnt", "home", "",
       "Area TESTAREA @areas/test/ Test 2:240/1 2:240/2.7\r\n", "TESTAREA",
       "areas/test/UPDATE.ZIP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.dir().MakeDir("pass");
    node.Configure(std::string(c.globals) +
                       "User Other_Zone OZPW 1:1/1 FILES\r\nUser Point_Seven PT7 2:240/2.7 FILES\r\n",
                   c.areas);
    LayOutHome(node);
    // Another area's file of the same name waits in PassThru.
    node.dir().Write("pass/UPDATE.ZIP", "waits for another link");
    node.dir().Write("out/outbound/00f00003.flo", node.Path("pass/UPDATE.ZIP") + "\r\n");
    node.dir().MakeDir("home/empty");
    Plant(node, c.link, c.target);
    const auto home = FilesBelow(node, "home");
    node.Arrive("UPDATE.ZIP", kData);
    node.ArriveTic("ARRIVAL.TIC", node.UplinkTic("UPDATE.ZIP", kData).Set("Area", c.tag));

    const ProcessResult run = node.Run({"TICK"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(FilesBelow(node, "home"), home) << node.Log();
    EXPECT_EQ(node.dir().Read(c.storedAs), kData) << node.Log();
    EXPECT_EQ(node.dir().Read("pass/UPDATE.ZIP"), "waits for another link");
    struct stat st;
    EXPECT_EQ(::lstat(node.Path(c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link is left as it is, too
  }
}

// The clean-up of PassThru never deletes what lies behind a link under the
// name of a directory of waiting files, nor the clean-up of the outbound
// what lies behind one beside it: the node's configuration, lock and log
// stay, and so do flow files and flags there.
TEST(PlantedLinks, CleanUpsNeverDeleteBehindALink) {
  const struct {
    const char* name;
    const char* link;
  } cases[] = {
      {"in PassThru", "pass/qv-1"},
      {"beside the outbound", "out/outbound.001"},
      {"in the outbound", "out/outbound/00f00002.pnt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.dir().MakeDir("pass");
    node.Configure("PassThru @pass/\r\n", "Area P1 -P Pass_one 2:240/1 2:240/2\r\n");
    LayOutHome(node);
    node.dir().Write("home/FILE.ZIP.qv-new", "a file of the sysop's");
    Plant(node, c.link, "home");
    const auto home = FilesBelow(node, "home");
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(FilesBelow(node, "home"), home) << node.Log();
    EXPECT_FALSE(LogHas(node, node.Path(std::string(c.link) + "/")));
  }
}

// A file (or a link) named like the directory of kept pairs never has the
// kept data stay where another control file can name them, nor go where the
// link leads: the pair goes into a directory of its own beside it, and where
// none at all can be had, both stay under names no control file may claim.
TEST(PlantedLinks, KeptPairsNeverStayWhereAControlFileCanClaimThem) {
  const struct {
    const char* name;
    std::vector<std::string> planted;  // files in the inbound
    bool link;                         // bad/ a link to the sysop's directory
    const char* keptData;              // where the refused data end
  } cases[] = {
      {"a file named bad", {"bad"}, false, "in/bad.1/REFUSED/TEST.ZIP"},
      {"a link named bad", {}, true, "in/bad.1/REFUSED/TEST.ZIP"},
      {"every name a kept directory could have",
       {"bad", "bad.1", "bad.2", "bad.3", "bad.4", "bad.5", "bad.6", "bad.7", "bad.8", "bad.9"},
       false, "in/TEST.ZIP.BAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    LayOutHome(node);
    if (c.link) Plant(node, "in/bad", "home");
    const auto home = FilesBelow(node, "home");
    for (const std::string& name : c.planted) node.dir().Write("in/" + name, "arrived");
    // Refused: its sender is not active in the area.
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("REFUSED.TIC",
                   node.UplinkTic("TEST.ZIP", kData).Set("From", "2:240/4").Set("Pw", "IDLE4"));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read(c.keptData), kData) << node.Log();
    EXPECT_FALSE(node.dir().Exists("in/TEST.ZIP"));
    EXPECT_EQ(FilesBelow(node, "home"), home);
    for (const std::string& name : c.planted) EXPECT_EQ(node.dir().Read("in/" + name), "arrived");

    // Another link's control file naming the kept data gets nothing.
    for (const std::string& claimed : {std::string("TEST.ZIP"), BaseNameOf(c.keptData)}) {
      node.ArriveTic("CLAIM.TIC", node.UplinkTic(claimed, kData).Set("Seenby", "2:240/9"));
      ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
      EXPECT_FALSE(node.dir().Exists("areas/test/" + claimed));
      EXPECT_TRUE(node.HoldTics().empty());
      EXPECT_EQ(node.dir().Read(c.keptData), kData);
      (void)::unlink(node.Path("in/CLAIM.TIC").c_str());
      (void)::unlink(node.Path("in/CLAIM.BAD").c_str());
    }
  }
}

// A file arriving under a second name of a file kept from others (a link
// within its rights sends a control file for it) is stored, but the stored
// copy is readable by nobody the file itself keeps out.
TEST(PlantedLinks, ACopyIsNeverOpenToMoreThanItsSource) {
  TickNode node;
  node.Configure();
  LayOutHome(node);
  const std::string secret = "the sysop's private notes";
  node.dir().Write("home/notes", secret);
  ASSERT_EQ(::chmod(node.Path("home/notes").c_str(), 0600), 0);
  ASSERT_EQ(::link(node.Path("home/notes").c_str(), node.Path("in/NOTES.ZIP").c_str()), 0);
  node.ArriveTic("NOTES.TIC", node.UplinkTic("NOTES.ZIP", secret));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  struct stat st;
  ASSERT_EQ(::stat(node.Path("areas/test/NOTES.ZIP").c_str(), &st), 0) << node.Log();
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u);  // a copy, not the file itself
  ASSERT_EQ(::stat(node.Path("home/notes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A sending record planted in the hold directory names two files of the
// sysop's as what arrived (which a record's end deletes) and the
// configuration as the file to send: nothing of it is done, whether the
// record is no file of this program's or names files where no record's
// files lie. In a file of a batch's records, one such record leaves the
// others of the file alone too. The log tells of it once a run.
TEST(PlantedRecords, ARecordThisProgramDidNotWriteIsLeftAlone) {
  const struct {
    const char* name;
    uint32_t mode;
    const char* stored;       // relative to the node
    const char* arrivedAs;
    const char* arrivedData;
    const char* logged;
  } cases[] = {
      {"open to others", 0644, "areas/test/OLD.ZIP", "in/A.TIC", "in/A.ZIP",
       "is no file of this program's; left alone"},
      {"naming a file outside the areas", 0600, "home/QUARVELT.CFG", "in/A.TIC", "in/A.ZIP",
       "names a file outside the areas; left alone"},
      {"naming arrivals outside the inbound", 0600, "areas/test/OLD.ZIP", "home/00010001.flo",
       "home/UPDATE.ZIP", "names arrivals outside the inbound; left alone"},
  };
  for (const auto& c : cases)
    for (const bool numbered : {false, true}) {
      SCOPED_TRACE(c.name + std::string(numbered ? ", among a batch's records" : ""));
      TickNode node;
      node.Configure();
      LayOutHome(node);
      node.dir().Write("areas/test/OLD.ZIP", "an old file of the area");
      node.dir().Write("in/A.TIC", "not what it seems");
      node.dir().Write("in/A.ZIP", "not what it seems");
      const auto text = [&](const char* stored, const char* arrivedAs, const char* arrivedData) {
        return "Stored " + node.Path(stored) + "\r\nStoredLength 26\r\nArrivedAs " +
               node.Path(arrivedAs) + "\r\nArrivedData " + node.Path(arrivedData) +
               "\r\nArrivedFrom 2:240/1\r\nSendTo 2:240/2\r\nSendTo 2:240/3\r\n"
               "Area TESTAREA\r\nFile OLD.ZIP\r\n";
      };
      const std::string planted = text(c.stored, c.arrivedAs, c.arrivedData);
      // A record that alone would send OLD.ZIP and clear the inbound.
      const std::string record =
          numbered ? "Record 1\r\n" + text("areas/test/OLD.ZIP", "in/A.TIC", "in/A.ZIP") +
                         "End 1\r\nRecord 2\r\n" + planted + "End 2\r\n"
                   : planted;
      node.dir().Write("hold/TK000001.QVS", record);
      ASSERT_EQ(::chmod(node.Path("hold/TK000001.QVS").c_str(), c.mode), 0);
      const auto home = FilesBelow(node, "home");

      ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

      const std::string told = "Sending record " + node.Path("hold/TK000001.QVS") + " " + c.logged;
      EXPECT_TRUE(LogHas(node, told)) << node.Log();
      // The run reads the records more than once and tells of each once.
      const std::string log = node.Log();
      size_t times = 0;
      for (size_t at = log.find(told); at != std::string::npos; at = log.find(told, at + 1)) ++times;
      EXPECT_EQ(times, 1u) << log;
      EXPECT_EQ(FilesBelow(node, "home"), home);
      EXPECT_EQ(node.dir().Read("in/A.ZIP"), "not what it seems");
      EXPECT_TRUE(node.FlowLines(2).empty());
      EXPECT_TRUE(node.FlowLines(3).empty());
      EXPECT_EQ(node.dir().Read("hold/TK000001.QVS"), record);
    }
}

// PATCH sends a waiting control file again only to a link that receives its
// area, and only one this program wrote: a password alone could be anybody's.
TEST(PlantedRecords, PatchSendsOnlyOwnControlFilesToReceivingLinks) {
  const struct {
    const char* name;
    const char* pw;
    uint32_t mode;
    int receiver;  // 0: none
  } cases[] = {
      {"a receiving link's", "DOWN2", 0600, 2},
      {"a user linked nowhere", "IDLE4", 0600, 0},
      {"a receiving link's, planted by somebody else", "DOWN3", 0644, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    node.dir().Write("areas/test/OLD.ZIP", "an old file of the area");
    node.dir().Write("hold/TKAAAAAA.TIC", "Area TESTAREA\r\nOrigin 2:240/1\r\nFrom 2:240/100\r\n"
                                          "File OLD.ZIP\r\nPw " + std::string(c.pw) + "\r\n");
    ASSERT_EQ(::chmod(node.Path("hold/TKAAAAAA.TIC").c_str(), c.mode), 0);
    ASSERT_EQ(node.Run({"PATCH"}).exitCode, 0);
    for (const int link : {2, 3, 4}) {
      const std::vector<std::string> flow = node.FlowLines(link);
      if (link != c.receiver) {
        EXPECT_TRUE(flow.empty()) << link;
        continue;
      }
      EXPECT_EQ(flow, (std::vector<std::string>{node.Path("areas/test/OLD.ZIP"),
                                                "^" + node.Path("hold/TKAAAAAA.TIC")}));
    }
  }
}

}  // namespace
}  // namespace qv::test
