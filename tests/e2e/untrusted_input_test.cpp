// A node attacked as its neighbours and its local users could: a link that
// has a password of its own but no rights in the areas it aims at, and a
// user who can write where the mailer writes (or only read). Each attack is
// run on the real program; it must fail, be logged, and cost the rightful
// files nothing.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "archive/zrp_test_archive.h"
#include "e2e/tick_node.h"
#include "platform/file_ops.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(1500, 41);
const std::string kOld = "the rightful file, still waiting or stored";

bool LogHas(const TickNode& node, const std::string& text) {
  return node.Log().find(text) != std::string::npos;
}

uint32_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

gid_t GroupOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

// Files of dir (relative to the node) whose names end with suffix, as paths.
std::vector<std::string> FilesEnding(const TickNode& node, const std::string& dir,
                                     const std::string& suffix) {
  std::vector<std::string> found;
  for (const std::string& name : node.dir().List(dir))
    if (name.ends_with(suffix)) found.push_back(node.Path(dir + "/" + name));
  return found;
}

// The uplink's archive entry for file in area, from sender with password.
ZrpTestEntry Entry(const std::string& file, const std::string& data,
                   const NodeAddress& sender = {2, 240, 1, 0}, const std::string& pw = "UPPW") {
  TicInfo record = ZrpTestRecord(file, 0x3A000000);
  record.area = "TESTAREA";
  record.origin = record.from = sender;
  record.pw = pw;
  record.crc = TestCrc(data);
  record.size = static_cast<int64_t>(data.size());
  record.replaces.reset();
  record.seenBy = {sender};
  return {record, data};
}

// --- remote: a link within its rights ---------------------------------------

// A tag whose short name is that of a directory in use gets a directory of its
// own, or none at all; the files of the directory in use are never touched.
TEST(LinkRights, NewAreaNeverTakesADirectoryInUse) {
  const struct {
    const char* name;
    const char* newAreas;
    const char* tag;
    const char* file;
    const char* existing;      // a file of the directory in use
    const char* storedIn;      // where the file must land; null: refused
    const char* dupeList;      // the new area's dupe list
  } cases[] = {
      {"another area's directory", "@areas/", "nodelist2", "NODELIST.ZIP",
       "areas/nodelist/NODELIST.ZIP", "areas/nodelist.1/", "nodelist.1"},
      {"the outbound", "@out/", "outboundX", "00f00002.flo", "out/outbound/00f00003.flo",
       nullptr, nullptr},
      {"another area's dupe list", "@areas/", "NEWECHO", "NEW.ZIP", "dupes/NEWECHO",
       "areas/NEWECHO.1/", "NEWECHO.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.dir().MakeDir("areas/nodelist");
    node.Configure(std::string("NewAreas ") + c.newAreas + "\r\n",
                   std::string(TickNode::kDefaultAreas) +
                       "Area NODELIST @areas/nodelist/ Nodelists 2:240/2\r\n"
                       "Area OTHER @areas/other/ Others -$NEWECHO 2:240/2\r\n");
    node.dir().Write(c.existing, kOld);
    const std::string config = node.dir().Read("quarvelt.cfg");
    node.Arrive(c.file, "@quarvelt.cfg\r\n" + kData);
    node.ArriveTic("ATTACK.TIC", node.UplinkTic(c.file, "@quarvelt.cfg\r\n" + kData)
                                     .Set("Area", c.tag)
                                     .Add("Replaces", BaseNameOf(c.existing)));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

    EXPECT_EQ(node.dir().Read(c.existing), kOld);
    if (!c.storedIn) {
      EXPECT_TRUE(LogHas(node, "Can't make a directory of its own for area " +
                                   std::string(c.tag)));
      EXPECT_TRUE(node.dir().List("out/outbound") ==
                  std::vector<std::string>{"00f00003.flo"});
      EXPECT_EQ(node.dir().Read("quarvelt.cfg"), config);
      EXPECT_EQ(node.Kept().size(), 2u);  // kept for the sysop
      continue;
    }
    EXPECT_TRUE(LogHas(node, "had to create area"));
    EXPECT_EQ(node.dir().Read(std::string(c.storedIn) + c.file), "@quarvelt.cfg\r\n" + kData);
    const std::string written = node.dir().Read("quarvelt.cfg");
    EXPECT_NE(written.find(node.Path(c.storedIn)), std::string::npos) << written;
    EXPECT_NE(written.find(std::string("-$") + c.dupeList), std::string::npos) << written;
  }
}

TEST(LinkRights, PassThroughFileWaitingForAnotherAreaIsNeverReplaced) {
  TickNode node;
  node.dir().MakeDir("pass");
  node.Configure("PassThru @pass/\r\n",
                 "Area P1 -P Pass_one 2:240/1 2:240/2\r\n"
                 "Area P2 -P Pass_two 2:240/3 2:240/5\r\n");
  // P2's file, still waiting for its downlink 2:240/5.
  node.dir().Write("pass/UPDATE.ZIP", kOld);
  node.dir().Write("out/outbound/00f00005.flo", node.Path("pass/UPDATE.ZIP") + "\r\n");
  node.Arrive("UPDATE.ZIP", kData);
  node.ArriveTic("P1.TIC", node.UplinkTic("UPDATE.ZIP", kData).Set("Area", "P1"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_EQ(node.dir().Read("pass/UPDATE.ZIP"), kOld);
  EXPECT_EQ(node.dir().Read("pass/qv-1/UPDATE.ZIP"), kData);
  const std::vector<std::string> flow = node.FlowLines(2);
  ASSERT_FALSE(flow.empty());
  EXPECT_EQ(flow[0], node.Path("pass/qv-1/UPDATE.ZIP"));
  for (const TicFields& tic : node.HoldTics())
    EXPECT_EQ(tic.at("file"), std::vector<std::string>{"UPDATE.ZIP"});

  // Once sent (the mailer emptied its flow files), both go, and so does the
  // directory of the second.
  for (const std::string& flow : node.dir().List("out/outbound"))
    node.dir().Write("out/outbound/" + flow, "");
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(node.dir().List("pass").empty());
}

// A kept file, a kept archive and a waiting control file are nobody's data:
// a control file of another link naming them (and leaving itself out of
// Seenby) gets nothing stored or sent.
TEST(LinkRights, KeptAndControlFilesCannotBeClaimed) {
  const struct {
    const char* claimed;
    const char* logged;
  } cases[] = {
      {"TEST.ZIP", "waiting for 'TEST.ZIP'"},  // went with its .BAD
      {"2B3C4D5E.BAD", "is a control file or an archive of them, not data"},
      {"WAITING.TIC", "is a control file or an archive of them, not data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed);
    TickNode node;
    node.Configure();
    // A file refused (its sender is not active in the area) and an archive
    // refused (of a newer version) are kept; a control file waits for data.
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("REFUSED.TIC",
                   node.UplinkTic("TEST.ZIP", kData).Set("From", "2:240/4").Set("Pw", "IDLE4"));
    node.Arrive("2B3C4D5E.ZRP", ZrpArchiveBytes({Entry("A.ZIP", kData)}, 0x0999));
    ASSERT_EQ(node.Run({"ZORP", "TICK"}).exitCode, 0);
    ASSERT_EQ(node.Kept(), (std::vector<std::string>{"REFUSED/REFUSED.BAD", "REFUSED/TEST.ZIP"}));
    node.ArriveTic("WAITING.TIC", node.UplinkTic("LATER.ZIP", kData));
    const std::string claimed =
        node.dir().Read(std::string(c.claimed) == "TEST.ZIP" ? "in/bad/REFUSED/TEST.ZIP"
                                                              : std::string("in/") + c.claimed);

    node.ArriveTic("CLAIM.TIC", node.UplinkTic(c.claimed, claimed).Set("Seenby", "2:240/9"));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

    EXPECT_TRUE(LogHas(node, c.logged));
    EXPECT_FALSE(node.dir().Exists(std::string("areas/test/") + c.claimed));
    EXPECT_TRUE(node.HoldTics().empty());
    EXPECT_TRUE(node.dir().List("out/outbound").empty());
    EXPECT_EQ(node.dir().Read("in/bad/REFUSED/TEST.ZIP"), kData);
    EXPECT_TRUE(node.dir().Exists("in/2B3C4D5E.BAD"));
  }
}

TEST(LinkRights, ArchiveEntryWithAPathIsStoredAndSentOnUnderItsName) {
  TickNode node;
  node.Configure("", "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 P2:240/3\r\n");
  node.Arrive("2B3C4D5E.ZRP", ZrpArchiveBytes({Entry("../../../../etc/cron.d/evil", kData)}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);

  EXPECT_EQ(node.dir().Read("areas/test/evil"), kData);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS").rfind("evil ", 0), 0u);
  const std::vector<TicFields> sent = node.HoldTics();
  ASSERT_FALSE(sent.empty());
  for (const TicFields& tic : sent) EXPECT_EQ(tic.at("file"), std::vector<std::string>{"evil"});
}

// Thousands of entries from a stranger cost one log line, not a file each.
TEST(LinkRights, ArchiveOfARefusedSenderStaysWholeWithOneLogLine) {
  const struct {
    const char* name;
    NodeAddress sender;
    const char* pw;
    const char* counted;
  } cases[] = {
      {"unknown system", {2, 240, 99, 0}, "UPPW", ": 400 entries from unknown systems and 0 with"},
      {"wrong password", {2, 240, 1, 0}, "GUESS", ": 0 entries from unknown systems and 400 with"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    std::vector<ZrpTestEntry> entries;
    for (int i = 0; i < 400; ++i) entries.push_back(Entry("E" + std::to_string(i), "", c.sender, c.pw));
    const std::string archive = ZrpArchiveBytes(entries);
    node.Arrive("2B3C4D5E.ZRP", archive);
    ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);

    EXPECT_EQ(node.Inbound(), std::vector<std::string>{"2B3C4D5E.BAD"});
    EXPECT_TRUE(node.dir().Read("in/2B3C4D5E.BAD") == archive);
    EXPECT_TRUE(node.Kept().empty());
    const std::vector<std::string> log = LogMessages(node);
    size_t counting = 0;
    for (const std::string& line : log)
      if (line.find(c.counted) != std::string::npos) ++counting;
    EXPECT_EQ(counting, 1u);
    EXPECT_LT(log.size(), 10u);
  }
}

// --- local: a user who can read, or write where the mailer writes ------------

class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// Forwarded control files, ZRP archives, kept control files and the run lock
// are the owner's alone whatever the umask, or the mailer group's.
TEST(LocalSafety, FilesHoldingPasswordsAreNotOpenToOthers) {
  const UmaskGuard loose(022);
  const struct group* daemon = ::getgrnam("daemon");
  struct Case {
    const char* name;
    std::string setting;
    uint32_t mode;
    gid_t group;
  };
  std::vector<Case> cases{{"owner alone", "", 0600, ::getegid()}};
  if (daemon) cases.push_back({"mailer group", "MailerGroup daemon\r\n", 0640, daemon->gr_gid});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure(c.setting,
                   "Area TESTAREA @areas/test/ Test_files -C 2:240/1 2:240/2 P2:240/3\r\n");
    // An earlier version left the lock open to everybody.
    node.dir().Write("quarvelt.cfg.lock", "");
    ::chmod(node.Path("quarvelt.cfg.lock").c_str(), 0644);
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("GOOD.TIC", node.UplinkTic("TEST.ZIP", kData));
    node.Arrive("BAD.ZIP", kData);
    node.ArriveTic("REFUSED.TIC", node.UplinkTic("BAD.ZIP", kData).Set("CRC", "00000000"));
    node.Arrive("2B3C4D5E.ZRP", ZrpArchiveBytes({Entry("C.ZIP", "x", {2, 240, 1, 0}, "UPPW")}));
    node.Arrive("2B3C4D5F.ZRP", ZrpArchiveBytes({Entry("D.ZIP", "y")}, 0x0999));  // kept
    ASSERT_EQ(node.Run({"ZORP", "TICK"}).exitCode, 0);

    std::vector<std::string> secret = FilesEnding(node, "hold", ".TIC");
    const std::vector<std::string> archives = FilesEnding(node, "hold", ".ZRP");
    ASSERT_EQ(secret.size(), 2u);   // TEST.ZIP to 2:240/2, C.ZIP too
    ASSERT_EQ(archives.size(), 1u);  // both to 2:240/3
    secret.insert(secret.end(), archives.begin(), archives.end());
    secret.push_back(node.Path("in/bad/REFUSED/REFUSED.BAD"));
    secret.push_back(node.Path("in/2B3C4D5F.BAD"));
    for (const std::string& path : secret) {
      EXPECT_EQ(ModeOf(path), c.mode) << path;
      EXPECT_EQ(GroupOf(path), c.group) << path;
    }
    EXPECT_EQ(ModeOf(node.Path("quarvelt.cfg.lock")), 0600u);
    // The data themselves are for everybody, as before.
    EXPECT_EQ(ModeOf(node.Path("areas/test/TEST.ZIP")), 0644u);
  }
}

// Each file met under a symbolic link is refused and named in the log; what
// the link points at is never read into the node nor written.
TEST(LocalSafety, SymbolicLinksInTheNodesDirectoriesAreNotFollowed) {
  const struct {
    const char* name;
    const char* link;    // relative to the node
    const char* target;  // relative to the node
    const char* command;
    bool storesTheFile;  // the rightful arrival still goes through
  } cases[] = {
      {"list linked to the configuration", "areas/test/FILES.BBS", "quarvelt.cfg", "TICK", true},
      {"data file linked to a secret", "in/TEST.ZIP", "secret", "TICK", false},
      {"flow file linked to a start-up file", "out/outbound/00f00002.flo", "profile", "TICK",
       true},
      {"control file linked elsewhere", "in/LINKED.TIC", "elsewhere.tic", "TICK", false},
      {"archive linked elsewhere", "in/2B3C4D5E.ZRP", "elsewhere.zrp", "ZORP", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    node.dir().Write("secret", "root:secret-hash:19000::::::\n");
    node.dir().Write("profile", "echo start-up\n");
    node.dir().Write("elsewhere.tic", node.UplinkTic("ELSE.ZIP", kData).Text());
    node.dir().Write("elsewhere.zrp", ZrpArchiveBytes({Entry("ELSE.ZIP", kData)}));
    node.Arrive("ELSE.ZIP", kData);
    const std::string arrival = std::string(c.link) == "in/TEST.ZIP" ? "TEST.ZIP" : "GOOD.ZIP";
    if (arrival == "GOOD.ZIP") node.Arrive(arrival, kData);
    node.ArriveTic("ARRIVAL.TIC", node.UplinkTic(arrival, std::string(c.link) == "in/TEST.ZIP"
                                                             ? node.dir().Read("secret")
                                                             : kData));
    const std::string before = node.dir().Read(c.target);
    ASSERT_EQ(::symlink(node.Path(c.target).c_str(), node.Path(c.link).c_str()), 0);

    ASSERT_EQ(node.Run({c.command}).exitCode, 0);

    EXPECT_TRUE(LogHas(node, "Refused symbolic link " + node.Path(c.link))) << node.Log();
    EXPECT_EQ(node.dir().Read(c.target), before);
    EXPECT_FALSE(node.dir().Exists("areas/test/ELSE.ZIP"));
    EXPECT_FALSE(node.dir().Exists("areas/test/TEST.ZIP"));
    if (node.dir().Exists("areas/test/FILES.BAK")) {
      EXPECT_EQ(node.dir().Read("areas/test/FILES.BAK").find("UPPW"), std::string::npos);
    }
    for (const TicFields& tic : node.HoldTics())
      EXPECT_EQ(tic.at("file"), std::vector<std::string>{"GOOD.ZIP"});
    if (c.storesTheFile) {
      EXPECT_EQ(node.dir().Read("areas/test/GOOD.ZIP"), kData);
    }
  }
}

}  // namespace
}  // namespace qv::test
