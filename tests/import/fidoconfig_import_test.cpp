// The configuration an import writes, and what it tells the sysop: the
// small Husky node of the fixtures as a whole, and the cases where a
// setting has no counterpart, must be made up, or keeps anything from being
// written.
#include "import/fidoconfig_import.h"
#include "import/fidoconfig_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_fidoconfig_files.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

PasswordMaker CountingPasswords() {
  return [n = 0]() mutable { return "NEWPW" + std::to_string(++n); };
}

std::vector<std::string> Notes(const FidoconfigImport& result, const std::string& dir = "") {
  std::vector<std::string> lines;
  for (const ImportNote& note : result.notes) {
    std::string line = FormatNote(note);
    if (!dir.empty() && line.rfind(dir, 0) == 0) line = line.substr(dir.size());
    lines.push_back(line);
  }
  return lines;
}

const std::string kHuskyNodeConfig =
    "# Imported from @/config by quarvelt import-fidoconfig.\r\n"
    "# What it did not import, or changed, it listed on standard error.\r\n"
    "Sysop          John_Q_Sysop\r\n"
    "Address        2:5020/1000\r\n"
    "DupeDir        /fido/dupes/\r\n"
    "DupeSize       1000\r\n"
    "Inbound        /fido/secure/\r\n"
    "MailerBase     /fido/outbound\r\n"
    "LogFile        /fido/log/quarvelt.log\r\n"
    "HoldDir        /fido/ticout/\r\n"
    "NetMail        /fido/netmail/\r\n"
    "PassThru       /fido/passthru/\r\n"
    "AnnCount       20\r\n"
    "\r\n"
    "User Uplink_Sysop UPPW 2:5020/1 -H NODELISTS Ungrouped HUB\r\n"
    "User Downlink_Two TIC2 2:5020/2 -C NODELISTS Ungrouped HUB\r\n"
    "# A new TIC password: in fidoconfig the link has no TIC password. Agree it with the link.\r\n"
    "User Downlink_Three NEWPW1 2:5020/3 NODELISTS Ungrouped HUB\r\n"
    "User Point_Five PT5 2:5020/1000.5 -D NODELISTS Ungrouped\r\n"
    "\r\n"
    "Group NODELISTS\r\n"
    "Area       NODELIST /fido/files/nodelist/ Weekly_nodelist -D30 -$NODELIST.dup -C "
    "2:5020/1 >2:5020/2 >2:5020/1000.5 \r\n"
    "Group Ungrouped\r\n"
    "Area       UTILS /fido/files/utils/ Utilities -P2:5020/1000.1 -$UTILS.dup -I 2:5020/1 "
    "2:5020/2 <2:5020/3 \r\n"
    "Group HUB\r\n"
    "Area       HUBPASS -P Passed_on_to_the_downlinks -C 2:5020/1 2:5020/2 >2:5020/3 \r\n";

const std::vector<std::string> kHuskyNodeNotes = {
    "config:9: Address: an aka of the node; Quarvelt keeps one Address and uses an aka only for "
    "the areas that send from it (-a), and no file area does",
    "config:13: Inbound: the inbound of sessions without a password; Quarvelt takes files in from "
    "ProtInbound; not imported",
    "config:18: LogFileDir: Quarvelt logs to /fido/log/quarvelt.log",
    "config:20: FileBoxesDir: no link has its control files and their files put into a box there "
    "(TickerPackToBox and fileBoxAlways); not imported",
    "config:23: BadArea: no counterpart in Quarvelt; not imported",
    "config:24: DupeArea: no counterpart in Quarvelt; not imported",
    "config:25: EchoArea: no counterpart in Quarvelt; not imported",
    "config:31: echoMailFlavour: no counterpart in Quarvelt; not imported",
    "config:47: Link Downlink Two fileBox: without TickerPackToBox the box takes no control files "
    "and their files, only mail; not imported (the link gets flow files)",
    "config:55: Link Downlink Three: has no TIC password; it gets a new random one, in the "
    "configuration only: agree it with the link before it sends files",
    "config:57: pktPwd: no counterpart in Quarvelt; not imported",
    "config:59: Link Echo Only: in no file area and without a TIC password (a link for echomail "
    "alone); not imported",
    "config:61: pktPwd: no counterpart in Quarvelt; not imported",
    "fileareas:4: FileArea NODELIST -dupeCheck: each duplicate list keeps the last 1000 files "
    "(DupeSize), not 14 days (-dupeHistory)",
    "fileareas:6: FileArea UTILS 2:5020/1 -def: a default uplink has no counterpart in Quarvelt; "
    "not imported",
    "fileareas:6: FileArea UTILS -manual: no counterpart in Quarvelt; not imported",
};

TEST(FidoconfigImport, SmallHuskyNode) {
  const std::string dir = std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/husky_node/";
  NodeFidoconfigFiles files(DefaultEnv(), [](const std::string& name) {
    return name == "NODE" ? std::optional<std::string>("/fido") : std::nullopt;
  });
  const FidoconfigImport result = ImportFidoconfig(files, dir + "config", CountingPasswords());
  ASSERT_TRUE(result.ok) << ::testing::PrintToString(Notes(result));
  std::string expected = kHuskyNodeConfig;
  expected.replace(expected.find("@/"), 2, dir);
  EXPECT_EQ(result.configText, expected);
  EXPECT_EQ(Notes(result, dir), kHuskyNodeNotes);
  EXPECT_EQ(result.users, 4u);
  EXPECT_EQ(result.areas, 3u);
  // The report never shows a password.
  for (const std::string& note : Notes(result))
    for (const char* password : {"UPPW", "TIC2", "pkt2", "PT5", "pk3", "ECHO4", "NEWPW1"})
      EXPECT_EQ(note.find(password), std::string::npos) << note;
}

const std::string kNode =
    "Address 2:5020/1000\nProtInbound /fido/in\nOutbound /fido/out\nTicOutbound /fido/tic\n"
    "NetmailArea NETMAIL /fido/netmail -b msg\n";
const std::string kLink = "Link Up\nAka 2:5020/1\nticPwd PW\n";
const std::string kArea = "FileArea FILES /fido/files 2:5020/1\n";

struct ImportCase {
  const char* name;
  std::string setup;
  bool ok;
  std::vector<std::string> inConfig;  // parts of the configuration written
  std::vector<std::string> inNotes;   // parts of the notes
};

class ImportCases : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportCases, WriteAndTell) {
  MemoryFidoconfigFiles files;
  files.files["/c"] = GetParam().setup;
  const FidoconfigImport result = ImportFidoconfig(files, "/c", CountingPasswords());
  std::string notes;
  for (const std::string& note : Notes(result)) notes += note + "\n";
  EXPECT_EQ(result.ok, GetParam().ok) << notes;
  EXPECT_EQ(result.configText.empty(), !GetParam().ok);
  for (const std::string& part : GetParam().inConfig)
    EXPECT_NE(result.configText.find(part), std::string::npos) << part << "\n" << result.configText;
  for (const std::string& part : GetParam().inNotes)
    EXPECT_NE(notes.find(part), std::string::npos) << part << "\n" << notes;
}

std::string ManyGroups(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "FileArea A" + std::to_string(i) + " /fido/a" + std::to_string(i) + " -g G" +
            std::to_string(i) + " 2:5020/1\n";
  return text;
}

const std::string kTwoLinksArea = "FileArea FILES /fido/files 2:5020/1 2:5020/2\n";

const ImportCase kImportCases[] = {
    // The library puts control files and their files into a box for good
    // with TickerPackToBox and fileBoxAlways; the link's own box, else its
    // box in FileBoxesDir.
    {"FileBoxes",
     kNode + "FileBoxesDir /fido/boxes\n" + kLink + "TickerPackToBox on\nfileBoxAlways\n" +
         "Link Two\nAka 2:5020/2\nticPwd B\nfileBox /fido/own/two\nTickerPackToBox\n"
         "fileBoxAlways yes\n" + kTwoLinksArea,
     true,
     {"FileBoxes      /fido/boxes/\r\n", "User Up PW 2:5020/1 -B Ungrouped\r\n",
      "User Two B 2:5020/2 -B/fido/own/two/ Ungrouped\r\n"},
     {}},
    {"FileBoxesOfTheLinkDefaults",
     kNode + "FileBoxesDir /fido/boxes\nLinkDefaults begin\nTickerPackToBox\nfileBoxAlways\n"
             "LinkDefaults end\n" + kLink + "Link Two\nAka 2:5020/2\nticPwd B\n" + kTwoLinksArea,
     true, {"User Up PW 2:5020/1 -B Ungrouped\r\n", "User Two B 2:5020/2 -B Ungrouped\r\n"}, {}},
    {"FileBoxesForMailAlone",
     kNode + "FileBoxesDir /fido/boxes\n" + kLink + "fileBox /fido/own/up\nfileBoxAlways\n" + kArea,
     true, {"User Up PW 2:5020/1 Ungrouped\r\n"},
     {"/c:6: FileBoxesDir: no link has its control files and their files put into a box there",
      "/c:10: Link Up fileBox: without TickerPackToBox the box takes no control files"}},
    {"FileBoxWhileBusyAlone", kNode + "FileBoxesDir /fido/boxes\n" + kLink + "TickerPackToBox\n" + kArea,
     true, {"User Up PW 2:5020/1 Ungrouped\r\n"},
     {"/c:10: Link Up TickerPackToBox: without fileBoxAlways the box is used only while the link "
      "is busy"}},
    {"NoFileBoxToUse", kNode + kLink + "TickerPackToBox\nfileBoxAlways\n" + kArea, true,
     {"User Up PW 2:5020/1 Ungrouped\r\n"},
     {"/c:9: Link Up TickerPackToBox: the link has no filebox",
      "/c:10: Link Up fileBoxAlways: the link has no filebox"}},
    {"Plain", kNode + kLink + kArea, true,
     {"User Up PW 2:5020/1 Ungrouped\r\n", "Area       FILES /fido/files/ _ -C 2:5020/1 \r\n",
      "MailerBase     /fido/out\r\n", "HoldDir        /fido/tic/\r\n"},
     {}},
    {"NoAddress", "ProtInbound /fido/in\n" + kLink, false, {}, {"/c: error: no Address"}},
    {"NoFileArea", kNode + kLink, false, {}, {"no FileArea to import"}},
    {"NoLink", kNode, false, {}, {"no link to import"}},
    {"NoInbound", "Address 2:5020/1000\n" + kLink + kArea, false, {},
     {"neither ProtInbound nor Inbound"}},
    {"PlainInbound",
     "Address 2:5020/1000\nInbound /fido/in\nTicOutbound /fido/tic\n" + kLink + kArea, true,
     {"Inbound        /fido/in/\r\n", "NetMail        /fido/netmail/\r\n"},
     {"/c:2: Inbound: no ProtInbound: this inbound is Quarvelt's Inbound",
      "/c: Outbound: none given: Quarvelt sends files by file-attach netmail",
      "/c: Netmail: no netmail area of *.msg files: Quarvelt's netmail is /fido/netmail/"}},
    {"MadeUpDirectoriesLieBesideTheOutbound",
     "Address 2:5020/1000\nProtInbound /fido/in\nOutbound /fido/out\n"
     "NetmailArea NETMAIL /fido/msgbase/netmail\n" + kLink +
         "FileArea P passthrough -dupeCheck del 2:5020/1\n",
     true,
     {"HoldDir        /fido/hold/\r\n", "NetMail        /fido/netmail/\r\n",
      "PassThru       /fido/passthru/\r\n", "DupeDir        /fido/dupes/\r\n",
      "Area       P -P _ -$P.dup -C 2:5020/1 \r\n"},
     {"/c: HoldDir: no TicOutbound", "/c:4: NetmailArea NETMAIL: not a directory of *.msg files",
      "/c: PassThru: no PassFileAreaDir", "/c: DupeDir: no DupeHistoryDir",
      "-dupeCheck del: a duplicate is kept aside as .BAD"}},
    {"PasswordWithABlank", kNode + "Link Up\nAka 2:5020/1\nPassword two words\n" + kArea, true,
     {"User Up NEWPW1 2:5020/1"}, {"has a TIC password a configuration of Quarvelt cannot hold"}},
    {"EmptyPassword", kNode + "Link Up\nAka 2:5020/1\nticPwd\n" + kArea, true,
     {"User Up NEWPW1 2:5020/1"}, {"/c:8: Link Up: has no TIC password"}},
    {"Flavours",
     kNode + "Link Up\nAka 2:5020/1\nticPwd A\nFlavour immediate\nLink Two\nAka 2:5020/2\n"
             "ticPwd B\nflavour hold\nfileEchoFlavour normal\n" + kArea,
     true, {"User Up A 2:5020/1 Ungrouped\r\n", "User Two B 2:5020/2 Ungrouped\r\n"},
     {"/c:6: Link Up: flavour immediate has no counterpart"}},
    {"NoTicFiles", kNode + kLink + "noTIC\n" + kArea, true,
     {"User Up PW 2:5020/1 -FN Ungrouped\r\n", " N2:5020/1 \r\n"}, {}},
    {"SubscribingDefaults",
     kNode + kLink + "FileArea R /fido/r -r 2:5020/1\nFileArea W /fido/w -w 2:5020/1\n", true,
     {"Area       R /fido/r/ _ -C -F> 2:5020/1 \r\n", "Area       W /fido/w/ _ -C -F< 2:5020/1 \r\n"},
     {}},
    {"LongestPurge", kNode + kLink + "FileArea F /fido/f -p 70000 2:5020/1\n", true,
     {" -D65535 "}, {"/c:9: FileArea F -p: files are kept 65535 days"}},
    {"MandatoryLink", kNode + kLink + "FileArea F /fido/f 2:5020/1 -mn\n", true, {},
     {"/c:9: FileArea F 2:5020/1 -mn: a mandatory link has no counterpart"}},
    {"SecondLinkOfAnAddress",
     "Address 2:5020/1000\nAddress 2:5020/1001\nProtInbound /fido/in\nTicOutbound /fido/tic\n" +
         kLink + "Link Up Again\nAka 2:5020/1\nourAka 2:5020/1001\nticPwd OTHER\n" +
         "FileArea F /fido/f -a 2:5020/1001 2:5020/1\n",
     true, {"User Up PW 2:5020/1 ", "-P2:5020/1001 -C 2:5020/1 \r\n"},
     {"/c:8: Link Up Again: a second link of the address 2:5020/1"}},
    {"OurAkaOfALink",
     "Address 2:5020/1000\nAddress 2:5020/1001\nProtInbound /fido/in\n" + kLink +
         "ourAka 2:5020/1001\n" + kArea,
     true, {}, {"/c:7: ourAka: Quarvelt sends from the address of each area"}},
    {"OwnAddressAsLink",
     kNode + kLink + "Link Self\nAka 2:5020/1000\nticPwd X\n" + kArea, true, {},
     {"Link Self: has one of the node's own addresses; not imported"}},
    {"SecondAreaOfATag", kNode + kLink + kArea + "FileArea files /fido/other 2:5020/1\n", false,
     {}, {"/c:10: error: FileArea files: a second area of that tag"}},
    {"OutboundNameTooLong",
     "Address 2:5020/1000\nProtInbound /fido/in\nOutbound /fido/outbound-of-the-node\n" + kLink +
         kArea,
     false, {}, {"/c:3: error: Outbound: the outbound's own name may be at most 11 characters"}},
    {"DirectoryTooLong",
     "Address 2:5020/1000\nProtInbound /" + std::string(90, 'd') + "\n" + kLink + kArea, false,
     {}, {"/c:2: error: ProtInbound: longer than the 79 characters"}},
    {"LinkNameLongerThanALine",
     kNode + "Link " + std::string(kMaxFidoLineBytes - 10, 'n') + "\nAka 2:5020/1\nticPwd P\n" + kArea,
     false, {}, {"/c: error: a User line (a link's name too long?) would be longer than the 65536"}},
    {"TooManyGroups", kNode + kLink + ManyGroups(31), false, {},
     {"/c: error: the file areas have 31 groups; Quarvelt holds 30"}},
    {"GroupsDifferingInCase",
     kNode + kLink + "FileArea A /fido/a -g Files 2:5020/1\nFileArea B /fido/b -g FILES 2:5020/1\n",
     true, {}, {"/c:10: warning: group FILES differs only in letter case"}},
    {"AccessAndPublicGroups",
     kNode + "PublicGroup PUB\n" + kLink + "AccessGrp OWN\nLink Other\nAka 2:5020/2\nticPwd X\n" +
         "FileArea A /fido/a -g OWN 2:5020/1\nFileArea B /fido/b -g PUB 2:5020/1 2:5020/2\n"
         "FileArea C /fido/c -g SECRET 2:5020/2\n",
     true, {"User Up PW 2:5020/1 OWN PUB\r\n", "User Other X 2:5020/2 PUB\r\n", " <>2:5020/2 \r\n"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ImportCases, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
