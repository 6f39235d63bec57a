#include "core/config_reader.h"

#include <gtest/gtest.h>

#include "core/config_test_support.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::kOneUserAndArea;
using test::kRequiredSettings;
using test::ReadConfigText;
using test::TempDir;

class ConfigReaderTest : public ::testing::Test {
 protected:
  // Reads the required settings, then extra, expecting success.
  const Config& ReadOk(const std::string& extra, const std::string& users = kOneUserAndArea) {
    const ConfigReadResult r = ReadConfigText(dir, kRequiredSettings + extra + users, config);
    EXPECT_EQ(r.status, ConfigReadStatus::kRead) << "syntax error in line " << r.line;
    return config;
  }
  // The line number of the syntax error, or 0 when the text was accepted.
  int ErrorLine(const std::string& text) {
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    return r.status == ConfigReadStatus::kSyntaxError ? r.line : 0;
  }

  TempDir dir;
  Config config;
};

TEST_F(ConfigReaderTest, ReadsEveryGlobalSetting) {
  const Config& c = ReadOk(
      "sysop Karl_Meier\n"
      "PACKETDIR /node/pkt\n"
      "PassThru /node/pass/\n"
      "NewAreas /node/new\n"
      "DupeDir /node/dupes\n"
      "DupeSize 300\n"
      "MailerBase /bink/outbound/\n"
      "MailerBase /bink/zone3/ 3\n"
      "FileBoxes /bink/boxes\n"
      "LogFile /node/quarvelt.log\n"
      "HelpFile /node/help.txt\n"
      "AreaFile /node/areas.bbs\n"
      "AreaTemplate /node/areas.tpl\n"
      "FileListDir /srv/www\nFileListUrl http://x.org/a_b/\nFileListCharset cp866\nFileListPerArea\n"
      "AnnHeader /node/h.tpl\nAnnText /node/t.tpl\nAnnFooter /node/f.tpl\n"
      "AnnSubj New_files\nAnnPart Part_%d\nAnnCount 7\n"
      "FileCount [00]_\n"
      "Origin First_origin\nOrigin Second\n"
      "Nodelist /nl/nodelist.*\n"
      "PointNet -2\n"
      "AfterError 4\nAfterAnnounce 3\nAfterRequest 5\n"
      "LogFilesToSysop\nStripSeenBys\nNoTouch\n"
      "NewLinkLetters >S\n"
      "KillOnError unknownsystem BADCRC NoData\n");
  EXPECT_EQ(c.address, (NodeAddress{2, 240, 100, 0}));
  EXPECT_EQ(c.sysop, "Karl Meier");
  EXPECT_EQ(c.inbound, "/node/in/");
  EXPECT_EQ(c.holdDir, "/node/hold/");
  EXPECT_EQ(c.netmail, "/node/netmail/");
  EXPECT_EQ(c.packetDir, "/node/pkt/");
  EXPECT_EQ(c.passThru, "/node/pass/");
  EXPECT_EQ(c.newAreas, "/node/new/");
  EXPECT_EQ(c.dupeDir, "/node/dupes/");
  EXPECT_EQ(c.dupeSize, 300);
  EXPECT_EQ(c.mailerBase, "/bink/");
  EXPECT_EQ(c.outboundName, "outbound");
  ASSERT_EQ(c.zoneOutbounds.size(), 1u);
  EXPECT_EQ(c.zoneOutbounds[0].directory, "/bink/zone3");
  EXPECT_EQ(c.zoneOutbounds[0].zone, 3);
  EXPECT_EQ(c.fileBoxes, "/bink/boxes/");
  EXPECT_EQ(c.logFile, "/node/quarvelt.log");
  EXPECT_EQ(c.helpFile, "/node/help.txt");
  EXPECT_EQ(c.areaFile, "/node/areas.bbs");
  EXPECT_EQ(c.areaTemplate, "/node/areas.tpl");
  EXPECT_EQ(c.fileListDir, "/srv/www/");
  EXPECT_EQ(c.fileListUrl, "http://x.org/a_b/");
  EXPECT_EQ(c.fileListCharset, "cp866");
  EXPECT_TRUE(c.fileListPerArea);
  EXPECT_EQ(c.annHeader, "/node/h.tpl");
  EXPECT_EQ(c.annText, "/node/t.tpl");
  EXPECT_EQ(c.annFooter, "/node/f.tpl");
  EXPECT_EQ(c.annSubj, "New files");
  EXPECT_EQ(c.annPart, "Part %d");
  EXPECT_EQ(c.annCount, 7);
  EXPECT_EQ(c.fileCount, "[00] ");
  EXPECT_EQ(c.origins, (std::vector<std::string>{"First origin", "Second"}));
  EXPECT_EQ(c.nodelists, (std::vector<std::string>{"/nl/nodelist.*"}));
  EXPECT_EQ(c.pointNet, -2);
  EXPECT_EQ(c.afterError, 4);
  EXPECT_EQ(c.afterAnnounce, 3);
  EXPECT_EQ(c.afterRequest, 5);
  EXPECT_TRUE(c.logFilesToSysop);
  EXPECT_TRUE(c.stripSeenBys);
  EXPECT_FALSE(c.touchFiles);
  EXPECT_EQ(c.newLinkFlags, kLinkReceives | kLinkShortTic);
  const std::array<bool, kTicResultCount> kill = {true,  true,  false, false, false, false,
                                                  true,  false, false, false, true};
  EXPECT_EQ(c.killOnError, kill);
}

TEST_F(ConfigReaderTest, DefaultsWithoutOptionalSettings) {
  const Config& c = ReadOk("");
  EXPECT_EQ(c.annCount, 20);
  EXPECT_EQ(c.pointNet, -1);
  EXPECT_TRUE(c.touchFiles);
  EXPECT_EQ(c.newLinkFlags, kNoDefaultFlags);
  // Without letters: the plain link, as "-F" alone.
  EXPECT_EQ(ReadOk("NewLinkLetters\n").newLinkFlags, kLinkLettersStart);
  EXPECT_EQ(c.raidAliases, (std::vector<std::string>{"Quarvelt"}));
  EXPECT_TRUE(c.killOnError[0]);
  for (int i = 1; i < kTicResultCount; ++i) EXPECT_FALSE(c.killOnError[static_cast<size_t>(i)]);
  ASSERT_EQ(c.groups.size(), 2u);
  EXPECT_EQ(c.groups[0].name, "AutoAdded");
  EXPECT_EQ(c.groups[0].number, 1);
  EXPECT_EQ(c.groups[1].number, 2);
}

TEST_F(ConfigReaderTest, LinkLettersGiveTheirFlags) {
  const Config& c = ReadOk("",
                           "User A pw 1:1/1\nUser B pw 1:1/2\nUser C pw 1:1/3\nUser D pw 1:1/4\n"
                           "User E pw 1:1/5\nUser F pw 1:1/6\n"
                           "Group G\n"
                           "Area X /x X >1:1/1 <P1:1/2 D1:1/3 N1:1/4 S1:1/5 1:1/6 1:1/1\n");
  ASSERT_EQ(c.areas.size(), 1u);
  const auto& links = c.areas[0]->links;
  ASSERT_EQ(links.size(), 7u);  // the repeated link is kept as written
  const uint16_t expected[] = {0x0012, 0x0114, 0x0046, 0x0006, 0x0086, 0x0016, 0x0016};
  for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(links[i].flags, expected[i]) << i;
  EXPECT_EQ(links[0].user, links[6].user);
  EXPECT_EQ(links[5].user->name, "F");
}

TEST_F(ConfigReaderTest, DefaultLinkFlagsOfUsersAndAreas) {
  const Config& c = ReadOk("",
                           "User A pw 1:1/1 -F\nUser B pw 1:1/2\nUser C pw 1:1/3 -f<xP\n"
                           "Group G\nArea X /x X -F>D 1:1/1\nArea Y /y Y 1:1/1\n");
  EXPECT_EQ(c.users[0]->defaultLinkFlags, 0x0016);
  EXPECT_EQ(c.users[1]->defaultLinkFlags, kNoDefaultFlags);
  // In a "-F" value a character that is no letter is skipped.
  EXPECT_EQ(c.users[2]->defaultLinkFlags, 0x0114);
  EXPECT_EQ(c.areas[0]->defaultLinkFlags, 0x0042);
  EXPECT_EQ(c.areas[1]->defaultLinkFlags, kNoDefaultFlags);
}

TEST_F(ConfigReaderTest, UserOptionsAndGroups) {
  const Config& c = ReadOk("",
                           "Group Fido\n"
                           "User Karl_Meier Se_cret 2:240/5.1 -i -C -h -d -v2:240/1 Fido Other\n"
                           "Group other\n"
                           "Area X /x X 2:240/5.1\n");
  const User& u = *c.users[0];
  EXPECT_EQ(u.name, "Karl Meier");
  EXPECT_EQ(u.password, "Se_cret");  // passwords are taken as written
  EXPECT_EQ(u.address, (NodeAddress{2, 240, 5, 1}));
  EXPECT_EQ(u.via, (NodeAddress{2, 240, 1, 0}));
  EXPECT_EQ(u.options, kUserInactive | kUserCrash | kUserHold | kUserDirect);
  // Fido is group 2; Other, unknown so far, becomes group 3, and the later
  // Group line in another letter case names the same group.
  EXPECT_EQ(u.groups, (1u << 2) | (1u << 3));
  EXPECT_EQ(c.groups.size(), 3u);
  EXPECT_EQ(c.areas[0]->group, 3);
}

// "-B" alone: the box in FileBoxes; with a directory, a box of its own.
TEST_F(ConfigReaderTest, FileBoxesOfUsers) {
  const Config& c = ReadOk("FileBoxes /bink/boxes/\n",
                           "User A a 2:240/2 -B Fido\n"
                           "User B b 2:240/3 -b/bink/own Fido\n"
                           "User C c 2:240/4 Fido\n"
                           "Group Fido\n"
                           "Area X /x X 2:240/2\n");
  EXPECT_TRUE(c.users[0]->fileBox);
  EXPECT_EQ(c.users[0]->ownFileBox, "");
  EXPECT_TRUE(c.users[1]->fileBox);
  EXPECT_EQ(c.users[1]->ownFileBox, "/bink/own/");
  EXPECT_FALSE(c.users[2]->fileBox);
  EXPECT_EQ(c.users[0]->groups, c.users[2]->groups) << "-B is no group";
}

TEST_F(ConfigReaderTest, ViaDefaultsToTheAddress) {
  const Config& c = ReadOk("");
  EXPECT_EQ(c.users[0]->via, c.users[0]->address);
}

TEST_F(ConfigReaderTest, AreaValuesAndOptions) {
  const Config& c = ReadOk(
      "",
      "User Bob pw 2:240/200\nGroup Fido\n"
      "Area ZED /files/zed Zed_files_here -Ihide -Bbarr.txt -D30 -$zed.dup -Cx -FN "
      "-Aann.one -AANN.TWO -P2:240/101 2:240/200\n"
      "Area PASS -p Through\n");
  const Area& a = *c.areas[0];
  EXPECT_EQ(a.tag, "ZED");
  EXPECT_EQ(a.path, "/files/zed/");
  EXPECT_EQ(a.description, "Zed files here");
  EXPECT_EQ(a.group, 2);
  EXPECT_EQ(a.options, kAreaHidden | kAreaCheckCrc | kAreaDupeCheck | kAreaAnnounce);
  EXPECT_EQ(a.barricade, "barr.txt");
  EXPECT_EQ(a.maxAge, 30);
  EXPECT_EQ(a.dupeFile, "zed.dup");
  EXPECT_EQ(a.defaultLinkFlags, 0x0006);
  EXPECT_EQ(a.announceAreas, (std::vector<std::string>{"ann.one", "ANN.TWO"}));
  EXPECT_EQ(a.aka, (NodeAddress{2, 240, 101, 0}));
  ASSERT_EQ(a.links.size(), 1u);
  const Area& pass = *c.areas[1];
  EXPECT_TRUE(pass.passThrough());
  EXPECT_EQ(pass.aka, c.address);
  EXPECT_FALSE(pass.dupeFile.has_value());
  EXPECT_FALSE(pass.barricade.has_value());
}

TEST_F(ConfigReaderTest, AreasTakeTheAddressGivenAfterThem) {
  const ConfigReadResult r = ReadConfigText(
      dir, kOneUserAndArea + "Inbound /i\nHoldDir /h\nNetmail /n\nAddress 1:2/3\n", config);
  ASSERT_EQ(r.status, ConfigReadStatus::kRead);
  EXPECT_EQ(config.areas[0]->aka, (NodeAddress{1, 2, 3, 0}));
}

TEST_F(ConfigReaderTest, MaxArchiveSizeUnits) {
  const struct {
    const char* value;
    uint32_t bytes;
  } cases[] = {
      {"512kb", 524288},     {"2MB", 2097152},        {"1k", 1},
      {"infinite", 0xFFFFFFFF}, {"INFINITE", 0xFFFFFFFF}, {"1000", 1000},
      {"x12", 0},            {"99999999999", 0xFFFFFFFF}, {"8000mb", 0xFFFFFFFF},
      {"3Kb", 3072},         {"7mbytes", 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadOk(std::string("MaxArchiveSize ") + c.value + "\n").maxArchiveSize, c.bytes)
        << c.value;
}

TEST_F(ConfigReaderTest, MailerBaseForms) {
  const struct {
    const char* value;
    const char* base;
    const char* name;
  } cases[] = {
      {"/bink/outbound", "/bink/", "outbound"},
      {"/bink/outbound/", "/bink/", "outbound"},
      {"C:\\BINK\\OUTBOUND\\", "C:\\BINK\\", "OUTBOUND"},
      {"/out", "/", "out"},
  };
  for (const auto& c : cases) {
    const Config& cfg = ReadOk(std::string("MailerBase ") + c.value + "\n");
    EXPECT_EQ(cfg.mailerBase, c.base) << c.value;
    EXPECT_EQ(cfg.outboundName, c.name) << c.value;
  }
}

TEST_F(ConfigReaderTest, RaidAliasesStopAtSixteen) {
  std::string names;
  for (int i = 1; i <= 16; ++i) names += " Alias" + std::to_string(i);
  const Config& c = ReadOk("RaidAlias" + names + "\nRaidAlias\nKillOnError\n");
  ASSERT_EQ(c.raidAliases.size(), kMaxRaidAliases);
  EXPECT_EQ(c.raidAliases.front(), "Quarvelt");
  EXPECT_EQ(c.raidAliases.back(), "Alias15");  // the 17th alias is dropped
}

TEST_F(ConfigReaderTest, LastSingleValueWinsListsAccumulate) {
  const Config& c = ReadOk("DupeSize 1\nDupeSize 2\nOrigin A\nOrigin B\nKillOnError DupeFile\n"
                           "KillOnError DiskFull\nMailerBase /a/out\nMailerBase /b/o2\n");
  EXPECT_EQ(c.dupeSize, 2);
  EXPECT_EQ(c.origins.size(), 2u);
  EXPECT_TRUE(c.killOnError[kTicDupeFile]);
  EXPECT_TRUE(c.killOnError[kTicDiskFull]);
  EXPECT_EQ(c.mailerBase, "/b/");
}

TEST_F(ConfigReaderTest, NumbersAreSignedDecimalConversions) {
  const Config& c = ReadOk("DupeSize 12\nAnnCount 0\nAfterError -3\nAfterAnnounce +9\n"
                           "AfterRequest 99999999999999999999\nMaxDataWait 7\n"
                           "MaxNewAreas 100000\n");
  EXPECT_EQ(c.dupeSize, 12);
  EXPECT_EQ(c.annCount, 0);
  EXPECT_EQ(c.afterError, -3);
  EXPECT_EQ(c.afterAnnounce, 9);
  EXPECT_EQ(c.afterRequest, static_cast<int16_t>(0x7FFFFFFF));
  EXPECT_EQ(c.maxDataWait, 7);
  EXPECT_EQ(c.maxNewAreas, 65535);  // a count never wraps round to a small one
}

// A number that does not parse would silently be 0: DupeSize lots would turn
// the duplicate check off.
TEST_F(ConfigReaderTest, NumberThatDoesNotParseIsASyntaxErrorOfItsLine) {
  const int line = 6;  // after the four required settings and "Sysop"
  for (const char* setting :
       {"DupeSize lots", "DupeSize 12abc", "AnnCount x", "AfterError -", "AfterRequest 3.5",
        "MaxDataWait soon", "PointNet +", "MailerBase /a/out\nMailerBase /b/o2 two"}) {
    SCOPED_TRACE(setting);
    const std::string text = kRequiredSettings + "Sysop S\n" + setting + "\n" + kOneUserAndArea;
    const int expected = std::string(setting).find('\n') == std::string::npos ? line : line + 1;
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    EXPECT_EQ(r.status, ConfigReadStatus::kSyntaxError);
    EXPECT_EQ(r.line, expected);
    const std::string shown = std::string(setting).substr(std::string(setting).rfind('\n') + 1);
    EXPECT_EQ(r.text, shown);
  }
}

TEST_F(ConfigReaderTest, ErrorReportNamesTheFileTheLineAndItsText) {
  const struct {
    ConfigReadResult result;
    std::string report;
  } cases[] = {
      {{ConfigReadStatus::kSyntaxError, 4, "DupeSize lots"},
       "Syntax error in line 4 of configuration file /n/Q.CFG\n  DupeSize lots\n"},
      {{ConfigReadStatus::kSyntaxError, 9, {}},
       "Syntax error in line 9 of configuration file /n/Q.CFG\n"
       "  it lacks Address, Inbound, HoldDir, Netmail, a User or an Area\n"},
      {{ConfigReadStatus::kSyntaxError, 2, "Bad\rline"},
       "Syntax error in line 2 of configuration file /n/Q.CFG\n  Bad line\n"},
      {{ConfigReadStatus::kNotRead, 0, {}}, "Can't read configuration file /n/Q.CFG\n"},
      {{ConfigReadStatus::kLineTooLong, 3, std::string(100, 'x')},
       "Line 3 of configuration file /n/Q.CFG is longer than 65536 characters\n  " +
           std::string(60, 'x') + "...\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigErrorReport("/n/Q.CFG", c.result), c.report);
}

TEST_F(ConfigReaderTest, CountsStayWithinTheirRangeInsteadOfWrappingRound) {
  const Config& c = ReadOk("DupeSize 70000\nAnnCount -1\n");
  EXPECT_EQ(c.dupeSize, 65535);
  EXPECT_EQ(c.annCount, 0);
}

TEST_F(ConfigReaderTest, SyntaxErrorsWithTheirLineNumbers) {
  const std::string base = kRequiredSettings;  // lines 1 to 4
  const std::string user = "User Bob pw 2:240/200\n";
  const std::string group = "Group Fido\n";
  const std::string area = "Area FILES /f Files\n";
  const std::string ok = base + user + group + area;  // 7 lines
  const std::string long80(80, 'x');
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {"\n" + ok + "Bogus value\n", 9},
      {ok + "; a comment\n", 8},
      {ok + "Address 2:240\n", 8},
      {ok + "Address\n", 8},
      {ok + "Address 1:2/3 4:5/6\n", 8},
      {ok + "Inbound /a /b\n", 8},
      {ok + "LogFilesToSysop yes\n", 8},
      {ok + "KillOnError BadCRC Misspelt\n", 8},
      {base + user + area, 6},                      // no Group line before the Area
      {base + user + group + "Area FILES /f\n", 7},  // two values
      {base + "User Bob pw\n", 5},
      {base + "User Bob pw 2:240/x\n", 5},
      {base + "User Bob pw 2:240/1 -V1:2\n", 5},
      {base + group + "Area FILES /f Files 2:240/200\n", 6},   // no such user
      {base + user + group + "Area FILES /f Files d2:240/200\n", 7},  // lower-case letter
      {base + user + group + "Area FILES /f Files -B1 -B2\n", 7},
      {base + user + group + "Area FILES /f Files -$a -$b\n", 7},
      {base + user + group + "Area FILES /f Files -$12345678901234567890\n", 7},
      {base + user + group + "Area FILES /f Files -Pnothing\n", 7},
      {base + user + group + "Area FILES /f Files -Q\n", 7},
      {base + user + group + "Area FILES /f Files -A" + std::string(32, 'a') + "\n", 7},
      {base + user + group + "Area FILES /f Files -AANN -A\n", 7},  // an empty echo tag
      {ok + "MailerBase outbound\n", 8},  // no directory to split off
      {base + "MailerBase /z 2\n" + user + group + area, 5},  // no one-value MailerBase yet
      {ok + "MailerBase /a/out123456789\n", 8},  // outbound name over 11 characters
      {ok + "MailerBase /\n", 8},
      {ok + "LogFile /" + long80 + "\n", 8},
      {ok + "Inbound /" + std::string(78, 'i') + "\n", 8},  // 80 with the slash
      {ok + "RaidAlias Ok " + std::string(32, 'r') + "\n", 8},
      {ok + "Group\n", 8},
      {ok, 0},
      {base + user + group, 6},   // no area: reported with the last line
      {base + group + area, 6},   // no user: the area's link is fine, but no User line
      {"Address 2:240/1\nInbound /i\nHoldDir /h\n" + user + group + area, 6},  // no Netmail
      {"Address 0:240/1\nInbound /i\nHoldDir /h\nNetmail /n\n" + user + group + area, 7},
      {"", 0},  // an empty file is read, then fails the required settings
  };
  for (const auto& c : cases) {
    const ConfigReadResult r = ReadConfigText(dir, c.text, config);
    if (c.text.empty()) {
      EXPECT_EQ(r.status, ConfigReadStatus::kSyntaxError);
      EXPECT_EQ(r.line, 0);
      continue;
    }
    EXPECT_EQ(r.status == ConfigReadStatus::kSyntaxError ? r.line : 0, c.line) << c.text;
  }
}

TEST_F(ConfigReaderTest, ListsOverTheirLimitAreSyntaxErrors) {
  const std::string ok = kRequiredSettings + kOneUserAndArea;
  std::string origins, nodelists, zones = "MailerBase /b/out\n", announce;
  for (int i = 0; i < 20; ++i) origins += "Origin O\n";
  for (int i = 0; i < 10; ++i) nodelists += "Nodelist N\n";
  for (int i = 0; i < 20; ++i) zones += "MailerBase /z " + std::to_string(i) + "\n";
  for (int i = 0; i < 20; ++i) announce += " -AA" + std::to_string(i);
  const int lines = 7;
  EXPECT_EQ(ErrorLine(ok + origins), 0);
  EXPECT_EQ(ErrorLine(ok + origins + "Origin O\n"), lines + 21);
  EXPECT_EQ(ErrorLine(ok + nodelists), 0);
  EXPECT_EQ(ErrorLine(ok + nodelists + "Nodelist N\n"), lines + 11);
  EXPECT_EQ(ErrorLine(ok + zones), 0);
  EXPECT_EQ(ErrorLine(ok + zones + "MailerBase /z 99\n"), lines + 22);
  EXPECT_EQ(ErrorLine(ok + "Area B /b B" + announce + "\n"), 0);
  EXPECT_EQ(ErrorLine(ok + "Area B /b B" + announce + " -AX\n"), lines + 1);
}

TEST_F(ConfigReaderTest, GroupsStopAtThirtyOne) {
  std::string groups;
  for (int i = 3; i <= 31; ++i) groups += "Group G" + std::to_string(i) + "\n";
  const std::string ok = kRequiredSettings + kOneUserAndArea;  // Fido is group 2
  EXPECT_EQ(ErrorLine(ok + groups), 0);
  EXPECT_EQ(config.groups.back().number, 31);
  EXPECT_EQ(ErrorLine(ok + groups + "Group G99\n"), 7 + 29 + 1);
  EXPECT_EQ(ErrorLine(ok + groups + "User X pw 1:1/1 NewGroup\n"), 7 + 29 + 1);
  EXPECT_EQ(ErrorLine(ok + groups + "User X pw 1:1/1 g31 fido\n"), 0);
  EXPECT_EQ(config.users.back()->groups, (1u << 31) | (1u << 2));
}

TEST_F(ConfigReaderTest, SyntaxErrorLeavesTheDefaults) {
  ASSERT_EQ(ErrorLine(kRequiredSettings + kOneUserAndArea + "Bogus\n"), 8);
  EXPECT_TRUE(config.users.empty());
  EXPECT_TRUE(config.areas.empty());
  EXPECT_EQ(config.groups.size(), 1u);
  EXPECT_EQ(config.address, NodeAddress{});
  EXPECT_EQ(ConfigSyntaxErrorText(8), "Syntax error in line 8 of configuration file");
}

TEST_F(ConfigReaderTest, MissingFileGivesTheDefaults) {
  const ConfigReadResult r = ReadConfig(DefaultEnv(), dir / "none.cfg", config);
  EXPECT_EQ(r.status, ConfigReadStatus::kNotRead);
  EXPECT_TRUE(config.areas.empty());
  EXPECT_EQ(config.annCount, 20);
  dir.MakeDir("adir");
  EXPECT_EQ(ReadConfig(DefaultEnv(), dir / "adir", config).status, ConfigReadStatus::kNotRead);
}

TEST_F(ConfigReaderTest, ReadErrorPartWayGivesTheDefaults) {
  // The error comes right after a first buffer that ends with a whole line,
  // so what was read would look like a whole configuration.
  std::string text = kRequiredSettings + kOneUserAndArea;
  for (int i = 0; text.size() < BufFile::kBufferSize - 64; ++i)
    text += "Area FILES" + std::to_string(i) + " /node/files Files\n";
  text += "Area LAST /node/files Files" + std::string(BufFile::kBufferSize - text.size() - 28, ' ') + "\n";
  ASSERT_EQ(text.size(), BufFile::kBufferSize);
  text += "Area AFTER /node/files Files\n";
  dir.Write("long.cfg", text);
  test::FakeEnv env;
  env.FailOperation(2, test::FakeEnv::kFaultRead);
  const ConfigReadResult r = ReadConfig(env, dir / "long.cfg", config);
  EXPECT_TRUE(env.OperationFailed());
  EXPECT_EQ(r.status, ConfigReadStatus::kNotRead);
  EXPECT_TRUE(config.areas.empty());
}

TEST_F(ConfigReaderTest, HeldFileIsRetriedForABoundedTime) {
  test::FakeEnv env;
  dir.Write("held.cfg", kRequiredSettings + kOneUserAndArea);
  env.Hold(dir / "held.cfg");
  const ConfigReadResult r = ReadConfig(env, dir / "held.cfg", config);
  EXPECT_EQ(r.status, ConfigReadStatus::kNotRead);
  EXPECT_GT(env.OpenCount(dir / "held.cfg"), 1);
  EXPECT_LE(env.slept(), std::chrono::seconds(10));
}

TEST_F(ConfigReaderTest, LinesUpToTheBoundAreReadWholeLongerOnesRefused) {
  // A line made to a length: the setting, then blanks up to it.
  auto padded = [](const std::string& setting, size_t length) {
    return setting + std::string(length - setting.size(), ' ');
  };
  const struct {
    std::string line;  // the fifth line, without its line end
    std::string end;
    ConfigReadStatus status;
  } cases[] = {
      {padded("DupeSize 9", kMaxConfigLine), "\n", ConfigReadStatus::kRead},
      // Carriage returns before the line feed belong to the line end.
      {padded("DupeSize 9", kMaxConfigLine), "\r\r\n", ConfigReadStatus::kRead},
      {padded("DupeSize 9", kMaxConfigLine), "", ConfigReadStatus::kRead},
      {padded("DupeSize 9", kMaxConfigLine + 1), "\n", ConfigReadStatus::kLineTooLong},
      // A carriage return inside the line counts.
      {padded("DupeSize 9", kMaxConfigLine) + "\rx", "\n", ConfigReadStatus::kLineTooLong},
      {std::string(3 * kMaxConfigLine, 'x'), "", ConfigReadStatus::kLineTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.size());
    const std::string text = kRequiredSettings + c.line + c.end +
                             (c.end.empty() ? std::string("\n") : std::string()) +
                             kOneUserAndArea;
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    EXPECT_EQ(r.status, c.status);
    if (c.status == ConfigReadStatus::kRead) {
      EXPECT_EQ(config.dupeSize, 9);
    } else {
      EXPECT_EQ(r.line, 5);
      EXPECT_TRUE(config.areas.empty());
    }
  }
  // Lines are counted whole, however long: the Bogus line is the sixth.
  EXPECT_EQ(ErrorLine(kRequiredSettings + padded("DupeSize 9", kMaxConfigLine) + "\nBogus\n"), 6);
}

TEST_F(ConfigReaderTest, AnAreaOfThousandsOfLinksKeepsEveryOne) {
  std::string users, links;
  for (int node = 1; node <= 5000; ++node) {
    users += "User U pw 2:240/" + std::to_string(node) + "\n";
    links += " 2:240/" + std::to_string(node);
  }
  ASSERT_LT(links.size(), kMaxConfigLine - 100);
  const Config& c = ReadOk("", users + "Group G\nArea BUSY /node/busy/ Busy" + links + "\n");
  ASSERT_EQ(c.areas.size(), 1u);
  ASSERT_EQ(c.areas[0]->links.size(), 5000u);
  EXPECT_EQ(c.areas[0]->links.back().user->address, (NodeAddress{2, 240, 5000, 0}));
}

TEST_F(ConfigReaderTest, BadInputEndsInASyntaxError) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    garbage += static_cast<char>(seed >> 24);
  }
  EXPECT_GT(ErrorLine(garbage), 0);

  std::string manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "\r\n";
  EXPECT_EQ(ErrorLine(manyLines), 100000);

  std::string manyUsers = kRequiredSettings;
  for (int i = 0; i < 100000; ++i)
    manyUsers += "User U" + std::to_string(i) + " pw 1:" + std::to_string(i % 30000) + "/" +
                 std::to_string(i / 30000) + "\n";
  EXPECT_EQ(ErrorLine(manyUsers + "Group G\nArea A /a A 1:0/0 1:9999/3\n"), 0);
  EXPECT_EQ(config.users.size(), 100000u);

  const std::string oneMiB(1 << 20, 'k');
  for (const std::string& text : {oneMiB + "\n", "Area " + oneMiB + "\n"}) {
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    EXPECT_EQ(r.status, ConfigReadStatus::kLineTooLong);
    EXPECT_EQ(r.line, 1);
  }
  // A NUL byte would cut the value wherever the system sees it.
  EXPECT_EQ(ErrorLine(kRequiredSettings + std::string("LogFile /a\0b\n", 13)), 5);
}

}  // namespace
}  // namespace qv
