#include "core/config_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/config_reader.h"
#include "core/config_test_support.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::kOneUserAndArea;
using test::kRequiredSettings;
using test::ReadConfigText;
using test::TempDir;

const std::string kFullConfig =
    "Sysop Karl_Meier\nAddress 2:240/100\nLogFilesToSysop\nStripSeenBys\n"
    "KillOnError NoData UnknownSystem\nRaidAlias RAID Robot\n"
    "AfterError 1\nAfterAnnounce 3\nAfterRequest 5\nDupeDir /n/dupes\nDupeSize 100\nMaxDataWait 9\n"
    "MaxNewAreas 5\n"
    "Inbound /n/in\nPacketDir /n/pkt\nMailerBase /bink/outbound\nMailerBase /bink/zone3/ 3\nMailerGroup fido\n"
    "FileBoxes /bink/boxes\n"
    "LogFile /n/q.log\nHelpFile /n/help\nHoldDir /n/hold\nMaxArchiveSize 2MB\nNewAreas /n/new\n"
    "Netmail /n/net\nPassThru /n/pass\nAreaFile /n/areas.bbs\nAreaTemplate /n/areas.tpl\n"
    "FileListDir /srv/www/files\nFileListUrl https://files.example.org/my_files/\n"
    "FileListCharset CP437\nFileListPerArea\n"
    "AnnHeader /n/h\nAnnText /n/t\nAnnFooter /n/f\nAnnCount 9\nAnnSubj New_files\n"
    "AnnPart Part\nFileCount [0]\nOrigin An_origin\nNodelist /nl/nodelist\nPointNet 999\n"
    "NoTouch\nNewLinkLetters N>\n"
    "User Zed_Z zpw 2:240/300 -I -C -H -D -F<P Fido Net\n"
    "User Amy apw 2:240/200 -B\n"
    "User Pete ppw 2:240/100.1 -V2:240/200 -B/bink/pete\n"
    "Group Net\n"
    "Area zz /f/zz ZZ_files -C 2:240/200\n"
    "Group Fido\n"
    "Area BB -P Pass -B/b/bar -P2:240/101 -D7 -$bb.dup -I -C -Aann1 -Aann2 -F>N "
    "<P2:240/300 2:240/200 D2:240/100.1\n"
    "Area aa /f/aa AA\n"
    "Group AutoAdded\n"
    "Area new /f/new New\n";

// The expected file, built from the line formats one by one.
const std::string kFullConfigWritten =
    "Sysop          Karl_Meier\r\n"
    "Address        2:240/100\r\n"
    "LogFilesToSysop\r\n"
    "StripSeenBys\r\n"
    "KillOnError   " " UnknownSystem" " NoData" "\r\n"
    "RaidAlias     " " RAID" " Robot" "\r\n"
    "AfterError     1\r\n"
    "AfterAnnounce  3\r\n"
    "AfterRequest   5\r\n"
    "DupeDir        /n/dupes/\r\n"
    "DupeSize       100\r\n"
    "MaxDataWait    9\r\n"
    "MaxNewAreas    5\r\n"
    "Inbound        /n/in/\r\n"
    "PacketDir      /n/pkt/\r\n"
    "MailerBase     /bink/outbound\r\n"
    "MailerBase     /bink/zone3 3\r\n"
    "MailerGroup    fido\r\n"
    "FileBoxes      /bink/boxes/\r\n"
    "LogFile        /n/q.log\r\n"
    "HelpFile       /n/help\r\n"
    "HoldDir        /n/hold/\r\n"
    "MaxArchiveSize 2MB\r\n"
    "NewAreas       /n/new/\r\n"
    "NetMail        /n/net/\r\n"
    "PassThru       /n/pass/\r\n"
    "AreaFile       /n/areas.bbs\r\n"
    "AreaTemplate   /n/areas.tpl\r\n"
    "FileListDir    /srv/www/files/\r\n"
    "FileListUrl    https://files.example.org/my_files/\r\n"
    "FileListCharset CP437\r\n"
    "FileListPerArea\r\n"
    "AnnHeader      /n/h\r\n"
    "AnnText        /n/t\r\n"
    "AnnFooter      /n/f\r\n"
    "AnnCount       9\r\n"
    "AnnSubj        New_files\r\n"
    "AnnPart        Part\r\n"
    "FileCount      [0]\r\n"
    "Origin         An_origin\r\n"
    "Nodelist       /nl/nodelist\r\n"
    "PointNet       999\r\n"
    "NoTouch\r\n"
    "NewLinkLetters >N\r\n"
    "\r\n"
    "User Pete ppw 2:240/100.1 -B/bink/pete/ -V2:240/200\r\n"
    "User Amy apw 2:240/200 -B\r\n"
    "User Zed_Z zpw 2:240/300 -I -C -H -D -F<P Fido Net\r\n"
    "\r\n"
    "Group AutoAdded\r\n"
    "Area       new /f/new/ New \r\n"
    "Group Fido\r\n"
    "Area       aa /f/aa/ AA \r\n"
    "Area       BB -P Pass -B/b/bar -P2:240/101 -D7 -$bb.dup -I -C -Aann1 -Aann2 -F>N "
    "<P2:240/300 2:240/200 D2:240/100.1 \r\n"
    "Group Net\r\n"
    "Area       zz /f/zz/ ZZ_files -C 2:240/200 \r\n";

void ExpectSameUsers(const Config& a, const Config& b) {
  ASSERT_EQ(a.users.size(), b.users.size());
  for (size_t i = 0; i < a.users.size(); ++i) {
    const User& x = *a.users[i];
    const User& y = *b.users[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.password, y.password);
    EXPECT_EQ(x.address, y.address);
    EXPECT_EQ(x.via, y.via);
    EXPECT_EQ(x.options, y.options);
    EXPECT_EQ(x.defaultLinkFlags, y.defaultLinkFlags);
    EXPECT_EQ(x.groups, y.groups);
    EXPECT_EQ(x.fileBox, y.fileBox);
    EXPECT_EQ(x.ownFileBox, y.ownFileBox);
  }
}

void ExpectSameAreas(const Config& a, const Config& b) {
  ASSERT_EQ(a.areas.size(), b.areas.size());
  for (size_t i = 0; i < a.areas.size(); ++i) {
    const Area& x = *a.areas[i];
    const Area& y = *b.areas[i];
    EXPECT_EQ(x.tag, y.tag);
    EXPECT_EQ(x.path, y.path);
    EXPECT_EQ(x.description, y.description);
    EXPECT_EQ(x.group, y.group);
    EXPECT_EQ(x.options, y.options);
    EXPECT_EQ(x.dupeFile, y.dupeFile);
    EXPECT_EQ(x.announceAreas, y.announceAreas);
    EXPECT_EQ(x.barricade, y.barricade);
    EXPECT_EQ(x.maxAge, y.maxAge);
    EXPECT_EQ(x.aka, y.aka);
    EXPECT_EQ(x.defaultLinkFlags, y.defaultLinkFlags);
    ASSERT_EQ(x.links.size(), y.links.size()) << x.tag;
    for (size_t j = 0; j < x.links.size(); ++j) {
      EXPECT_EQ(x.links[j].user->address, y.links[j].user->address);
      EXPECT_EQ(x.links[j].flags, y.links[j].flags);
    }
  }
}

void ExpectSameConfig(const Config& a, const Config& b) {
  EXPECT_EQ(a.address, b.address);
  EXPECT_EQ(a.sysop, b.sysop);
  EXPECT_EQ(a.inbound, b.inbound);
  EXPECT_EQ(a.holdDir, b.holdDir);
  EXPECT_EQ(a.netmail, b.netmail);
  EXPECT_EQ(a.packetDir, b.packetDir);
  EXPECT_EQ(a.passThru, b.passThru);
  EXPECT_EQ(a.newAreas, b.newAreas);
  EXPECT_EQ(a.dupeDir, b.dupeDir);
  EXPECT_EQ(a.dupeSize, b.dupeSize);
  EXPECT_EQ(a.maxDataWait, b.maxDataWait);
  EXPECT_EQ(a.mailerBase, b.mailerBase);
  EXPECT_EQ(a.outboundName, b.outboundName);
  ASSERT_EQ(a.zoneOutbounds.size(), b.zoneOutbounds.size());
  for (size_t i = 0; i < a.zoneOutbounds.size(); ++i) {
    EXPECT_EQ(a.zoneOutbounds[i].directory, b.zoneOutbounds[i].directory);
    EXPECT_EQ(a.zoneOutbounds[i].zone, b.zoneOutbounds[i].zone);
  }
  EXPECT_EQ(a.logFile, b.logFile);
  EXPECT_EQ(a.helpFile, b.helpFile);
  EXPECT_EQ(a.areaFile, b.areaFile);
  EXPECT_EQ(a.areaTemplate, b.areaTemplate);
  EXPECT_EQ(a.annHeader, b.annHeader);
  EXPECT_EQ(a.annText, b.annText);
  EXPECT_EQ(a.annFooter, b.annFooter);
  EXPECT_EQ(a.annSubj, b.annSubj);
  EXPECT_EQ(a.annPart, b.annPart);
  EXPECT_EQ(a.annCount, b.annCount);
  EXPECT_EQ(a.origins, b.origins);
  EXPECT_EQ(a.nodelists, b.nodelists);
  EXPECT_EQ(a.fileCount, b.fileCount);
  EXPECT_EQ(a.raidAliases, b.raidAliases);
  EXPECT_EQ(a.pointNet, b.pointNet);
  EXPECT_EQ(a.killOnError, b.killOnError);
  EXPECT_EQ(a.afterError, b.afterError);
  EXPECT_EQ(a.afterAnnounce, b.afterAnnounce);
  EXPECT_EQ(a.afterRequest, b.afterRequest);
  EXPECT_EQ(a.logFilesToSysop, b.logFilesToSysop);
  EXPECT_EQ(a.stripSeenBys, b.stripSeenBys);
  EXPECT_EQ(a.touchFiles, b.touchFiles);
  EXPECT_EQ(a.maxArchiveSize, b.maxArchiveSize);
  ASSERT_EQ(a.groups.size(), b.groups.size());
  for (size_t i = 0; i < a.groups.size(); ++i) {
    EXPECT_EQ(a.groups[i].name, b.groups[i].name);
    EXPECT_EQ(a.groups[i].number, b.groups[i].number);
  }
  ExpectSameUsers(a, b);
  ExpectSameAreas(a, b);
}

class ConfigWriterTest : public ::testing::Test {
 protected:
  // Reads text, rewrites the file and returns what was written.
  std::string Rewrite(const std::string& text) {
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    EXPECT_EQ(r.status, ConfigReadStatus::kRead) << "line " << r.line;
    EXPECT_EQ(WriteConfig(DefaultEnv(), dir / "quarvelt.cfg", config),
              ConfigWriteResult::kWritten);
    return dir.Read("quarvelt.cfg");
  }

  TempDir dir;
  Config config;
};

TEST_F(ConfigWriterTest, WritesTheFixedLayout) {
  EXPECT_EQ(Rewrite(kFullConfig), kFullConfigWritten);
}

TEST_F(ConfigWriterTest, RewrittenFileReadsBackToTheSameRecords) {
  const std::string configs[] = {
      kFullConfig,
      kRequiredSettings + kOneUserAndArea,
      kRequiredSettings + "MaxArchiveSize Infinite\nKillOnError BadCRC WrongPassword DupeFile "
                          "RcvOnlyUser InactiveUser UnknownArea NoPassThru DiskFull\n" +
          "User B_b pw 1:2/3.4 -FDS\nUser A pw 32767:1/1\nUser A2 pw 1:2/3 Extra\n"
          "Group x\nArea Two_ /d Two_words_here -FSP -D1 1:2/3.4 <>N32767:1/1 P1:2/3\n",
  };
  for (const std::string& text : configs) {
    const std::string written = Rewrite(text);
    Config sorted = std::move(config);
    Config again;
    ASSERT_EQ(ReadConfig(DefaultEnv(), dir / "quarvelt.cfg", again).status,
              ConfigReadStatus::kRead)
        << written;
    ExpectSameConfig(sorted, again);
    // Writing what was read back changes nothing any more.
    EXPECT_EQ(FormatConfig(again), written);
  }
}

TEST_F(ConfigWriterTest, LinkAndDefaultFlagLetters) {
  const struct {
    uint16_t flags;
    const char* link;
    const char* defaults;
  } cases[] = {
      {0x0016, "", ""},       {0x0012, ">", ">"},      {0x0014, "<", "<"},
      {0x0114, "<P", "<P"},   {0x0046, "D", "D"},      {0x0086, "S", "S"},
      {0x0006, "N", "N"},     {0x0100 | 0x0006, "PN", "NP"}, {0x0000, "<>N", "><N"},
      {0x00C6, "S", "DS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkLetters(c.flags), c.link) << std::hex << c.flags;
    EXPECT_EQ(DefaultFlagLetters(c.flags), c.defaults) << std::hex << c.flags;
  }
}

TEST_F(ConfigWriterTest, MaxArchiveSizeUnits) {
  const struct {
    const char* value;
    const char* line;
  } cases[] = {
      {"2mb", "MaxArchiveSize 2MB\r\n"},     {"512KB", "MaxArchiveSize 512kB\r\n"},
      {"1000", "MaxArchiveSize 1000\r\n"},   {"2048", "MaxArchiveSize 2kB\r\n"},
      {"1048576", "MaxArchiveSize 1MB\r\n"}, {"infinite", "MaxArchiveSize Infinite\r\n"},
      {"0", nullptr},
  };
  for (const auto& c : cases) {
    const std::string written =
        Rewrite(kRequiredSettings + "MaxArchiveSize " + c.value + "\n" + kOneUserAndArea);
    if (c.line)
      EXPECT_NE(written.find(c.line), std::string::npos) << c.value;
    else
      EXPECT_EQ(written.find("MaxArchiveSize"), std::string::npos);
  }
}

TEST_F(ConfigWriterTest, SortsUsersByViaThenAddressAsUnsignedNumbers) {
  ReadConfigText(dir, kRequiredSettings + "User A pw 1:1/1\nUser B pw 2:1/1.2\nUser C pw 2:1/1\n"
                          "User D pw 1:9/9 -V2:1/1.1\nGroup G\nArea X /x X\n", config);
  // A zone of 65535 in the 16-bit field: no address text reads as one, so it
  // is put into the record directly.
  User& a = *config.users[0];
  ASSERT_EQ(a.name, "A");
  a.address.zone = a.via.zone = static_cast<int16_t>(0xFFFF);
  SortConfig(config);
  std::string order;
  for (const auto& user : config.users) order += user->name;
  EXPECT_EQ(order, "CDBA");
}

TEST_F(ConfigWriterTest, SortsAreasByGroupThenTagIgnoringCase) {
  const std::string written = Rewrite(kRequiredSettings +
                                      "User U pw 1:1/1\nGroup Second\nArea b /b B\nArea A /a A\n"
                                      "Group First\nArea z /z Z\nGroup second\nArea C /c C\n");
  // Second is group 2 and First group 3: groups sort by number.
  EXPECT_NE(written.find("Group Second\r\nArea       A /a/ A \r\nArea       b /b/ B \r\n"
                         "Area       C /c/ C \r\nGroup First\r\nArea       z /z/ Z \r\n"),
            std::string::npos)
      << written;
}

TEST_F(ConfigWriterTest, GroupWithoutAreasStaysOnUserLines) {
  const std::string written = Rewrite(kRequiredSettings +
                                      "Group Empty\nUser U pw 1:1/1 Empty Fido\nGroup Fido\n"
                                      "Area X /x X\n");
  EXPECT_NE(written.find("User U pw 1:1/1 Empty Fido\r\n"), std::string::npos);
  EXPECT_EQ(written.find("Group Empty"), std::string::npos);
}

// Reading numbers groups in the order a file names them; the rewrite sorts
// users by address, so it may name them in another order than the file did.
TEST_F(ConfigWriterTest, SecondRewriteChangesNothing) {
  const std::string cases[] = {
      "User Bee pw 2:240/3 Files\nUser Amy pw 2:240/2 Utils\n"
      "Group Files\nArea FA /fa Fa 2:240/3\nGroup Utils\nArea UA /ua Ua 2:240/2\n",
      "User Bee pw 2:240/3 Files Utils\nUser Amy pw 2:240/2 News Utils\n"
      "Group Utils\nArea UA /ua Ua\nGroup Files\nArea FA /fa Fa\nGroup News\nArea NA /na Na\n"
      "Group AutoAdded\nArea AA /aa Aa\n",
      "Group Spare\nUser Amy pw 2:240/2 Late\nGroup Early\nArea EA /ea Ea 2:240/2\n"
      "Group Late\nArea LA /la La 2:240/2\n",
  };
  for (const std::string& areas : cases) {
    SCOPED_TRACE(areas);
    const std::string once = Rewrite(kRequiredSettings + areas);
    EXPECT_EQ(Rewrite(once), once);
  }
  const std::string once = Rewrite(kRequiredSettings + cases[0]);
  EXPECT_NE(once.find("User Amy pw 2:240/2 Utils\r\nUser Bee pw 2:240/3 Files\r\n"),
            std::string::npos);
  EXPECT_LT(once.find("Area       UA"), once.find("Area       FA"));
}

TEST_F(ConfigWriterTest, ChangedDescriptionsAreUnderscored) {
  ReadConfigText(dir, kRequiredSettings + kOneUserAndArea, config);
  config.areas[0]->description = "Two words";
  Area empty;
  empty.tag = "EMPTY";
  empty.path = "/e/";
  empty.group = 2;
  empty.aka = config.address;
  config.AddArea(std::move(empty));
  ASSERT_EQ(WriteConfig(DefaultEnv(), dir / "quarvelt.cfg", config), ConfigWriteResult::kWritten);
  const std::string written = dir.Read("quarvelt.cfg");
  EXPECT_NE(written.find("Area       FILES /node/files/ Two_words 2:240/200 \r\n"),
            std::string::npos);
  // An empty description must not leave the line one value short.
  EXPECT_NE(written.find("Area       EMPTY /e/ _ \r\n"), std::string::npos);
  Config again;
  EXPECT_EQ(ReadConfig(DefaultEnv(), dir / "quarvelt.cfg", again).status, ConfigReadStatus::kRead);
}

TEST_F(ConfigWriterTest, ControlBytesInUnderscoredValuesReadBackAsBlanks) {
  ReadConfigText(dir, kRequiredSettings + kOneUserAndArea, config);
  // A quoted word of a command file may hold tabs and 0x1A.
  config.areas[0]->description = std::string("a\tb\x1a" "c\nd\0e", 9);
  ASSERT_EQ(WriteConfig(DefaultEnv(), dir / "quarvelt.cfg", config), ConfigWriteResult::kWritten);
  Config again;
  ASSERT_EQ(ReadConfig(DefaultEnv(), dir / "quarvelt.cfg", again).status, ConfigReadStatus::kRead);
  EXPECT_EQ(again.areas[0]->description, "a b c d e");
  ASSERT_EQ(again.areas[0]->links.size(), 1u);
}

TEST_F(ConfigWriterTest, LineTheReaderWouldRefuseKeepsTheOldFile) {
  const std::string original = kRequiredSettings + kOneUserAndArea;
  ReadConfigText(dir, original, config);
  // "Area       FILES /node/files/ Files " is 36 characters, every link
  // "1:1/1000 " another 9.
  Area& area = *config.areas[0];
  area.links.clear();
  const size_t links = (kMaxConfigLine - 36) / 9 + 1;
  for (size_t i = 0; i < links; ++i) {
    User user;
    user.address = user.via = NodeAddress{1, 1, static_cast<int16_t>(1000 + i), 0};
    user.name = "U";
    user.password = "pw";
    Config::SetLink(area, config.AddUser(std::move(user)), kLinkLettersStart);
  }
  ASSERT_GT(36 + links * 9, kMaxConfigLine);
  EXPECT_EQ(WriteConfig(DefaultEnv(), dir / "quarvelt.cfg", config),
            ConfigWriteResult::kLineTooLong);
  EXPECT_EQ(dir.Read("quarvelt.cfg"), original);
  const auto overlong = OverlongConfigLine(FormatConfig(config));
  ASSERT_TRUE(overlong.has_value());
  EXPECT_EQ(overlong->size(), 36 + links * 9);
  EXPECT_EQ(overlong->substr(0, 17), "Area       FILES ");
  // One link less fits, and reads back whole.
  area.links.pop_back();
  ASSERT_EQ(WriteConfig(DefaultEnv(), dir / "quarvelt.cfg", config), ConfigWriteResult::kWritten);
  Config again;
  ASSERT_EQ(ReadConfig(DefaultEnv(), dir / "quarvelt.cfg", again).status, ConfigReadStatus::kRead);
  EXPECT_EQ(again.areas[0]->links.size(), links - 1);
}

TEST_F(ConfigWriterTest, RewriteKeepsThePermissionBits) {
  dir.Write("quarvelt.cfg", kRequiredSettings + kOneUserAndArea);
  ASSERT_EQ(::chmod((dir / "quarvelt.cfg").c_str(), 0600), 0);
  Rewrite(kRequiredSettings + kOneUserAndArea);
  struct stat st;
  ASSERT_EQ(::stat((dir / "quarvelt.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigWriterTest, FailedWriteLeavesTheOldFile) {
  const std::string original = kRequiredSettings + kOneUserAndArea;
  ReadConfigText(dir, original, config);
  test::FakeEnv env;
  env.SetDiskSpace(10);
  EXPECT_EQ(WriteConfig(env, dir / "quarvelt.cfg", config), ConfigWriteResult::kWriteFailed);
  EXPECT_EQ(dir.Read("quarvelt.cfg"), original);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"quarvelt.cfg"}));
}

}  // namespace
}  // namespace qv
