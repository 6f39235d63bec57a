// Keywords of fidoconfig read as the library reads them, where the fixtures
// compared with tparser do not go: the forms values may take, and the lines
// the library refuses, each an error naming its line.
#include "import/fidoconfig_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_fidoconfig_files.h"

namespace qv::test {
namespace {

// ok is what ReadFidoconfig returned; notes holds all the notes as one text, a line for each, to
// be searched for a part.
struct Reading {
  FidoNode node;
  bool ok = false;
  std::string notes;
};

Reading ReadSetup(const std::string& text) {
  MemoryFidoconfigFiles files;
  files.files["/c"] = text;
  Reading reading;
  ImportNotes notes;
  reading.ok = ReadFidoconfig(files, "/c", reading.node, notes);
  for (const ImportNote& note : notes.all()) reading.notes += FormatNote(note) + "\n";
  return reading;
}

const std::string kHead = "Address 2:5020/1000@fidonet\nLink Up\nAka 2:5020/1\n";

TEST(FidoconfigReader, ValueForms) {
  const Reading r = ReadSetup(
      kHead +
      "Sysop \"Jane Doe\"\nOutbound /fido/out///\nPause earea\nLevel 7\n"
      "NetmailArea NETMAIL /fido/netmail -b MSG -p 10\n"
      "FileArea \"QUOTED\" /fido/q -d \"  spaced   words \" -lr 010 -p 0x1e 2:5020/1@fidonet\n"
      "FileArea SINGLE /fido/s -d one -pass\n"
      "FileAreaDefaults passthrough -h\n"
      "FileArea NOPATH -d \"no path\" 2:5020/1\n");
  ASSERT_TRUE(r.ok) << r.notes;
  const FidoNode& node = r.node;
  ASSERT_EQ(node.addresses.size(), 1u);
  // The domain @fidonet is left out when the address is written.
  EXPECT_EQ(FormatAddress(node.addresses[0].address), "2:5020/1000");
  EXPECT_EQ(node.sysop->value, "Jane Doe");
  // However many slashes end the directory, one is kept.
  EXPECT_EQ(node.outbound->value, "/fido/out/");
  ASSERT_EQ(node.netmailAreas.size(), 1u);
  EXPECT_TRUE(node.netmailAreas[0].msgDirectory);
  ASSERT_EQ(node.unread.size(), 1u);  // for the import to report
  // An option the import does not use on a netmail area is no error; it is kept with its place,
  // and ok stays true.
  EXPECT_EQ(node.unread[0].keyword, "NetmailArea -p");
  EXPECT_EQ(node.unread[0].place.line, 8);
  EXPECT_FALSE(node.links[0].fileEchoesPaused);  // paused for echomail only
  EXPECT_EQ(node.links[0].level, 7u);
  ASSERT_EQ(node.fileAreas.size(), 3u);
  const FidoFileArea& quoted = node.fileAreas[0];
  EXPECT_EQ(quoted.tag, "QUOTED");
  EXPECT_EQ(quoted.description, " spaced words ");  // rejoined by single blanks, as the library does
  EXPECT_EQ(quoted.levelRead, 8u);                 // 010 is octal to the library
  // 0x1e is hexadecimal, 1 * 16 + 14 = 30.
  EXPECT_EQ(quoted.purgeDays, 30u);
  ASSERT_EQ(quoted.links.size(), 1u);
  EXPECT_FALSE(quoted.links[0].exportOn);          // level 7 is below 8
  EXPECT_TRUE(node.fileAreas[1].passThrough);      // -pass, although a path was given
  const FidoFileArea& noPath = node.fileAreas[2];  // pass-through and hidden by the defaults
  // No directory is given, which is accepted only because passthrough comes from the defaults;
  // AreaWithoutPath below is refused for the same omission.
  EXPECT_TRUE(noPath.passThrough);
  EXPECT_TRUE(noPath.hide);
  EXPECT_EQ(noPath.description, "no path");
  EXPECT_EQ(noPath.links.size(), 1u);
}

TEST(FidoconfigReader, LinkedTwiceIsWarnedAndLinkOptionsGoToTheLastLink) {
  // The area line names 2:5020/1 again just before -w, which tells apart the last link added and
  // the last address written.
  const Reading r = ReadSetup(kHead + "Link Two\nAka 2:5020/2\n" +
                              "FileArea F /fido/f 2:5020/1 2:5020/2 2:5020/1 -w\n");
  ASSERT_TRUE(r.ok) << r.notes;
  EXPECT_NE(r.notes.find("/c:6: warning: FileArea links 2:5020/1 twice"), std::string::npos);
  const auto& links = r.node.fileAreas[0].links;
  // The repeated address adds no third entry. The -w then goes to links[1], which is 2:5020/2, and
  // not to the link named right before it.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_TRUE(links[0].exportOn);
  EXPECT_FALSE(links[1].exportOn);
}

struct RefusedCase {
  const char* name;
  // A std::string and not a const char*, because many cases are put together from kHead.
  std::string text;
  const char* note;
};

class FidoconfigReaderRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FidoconfigReaderRefuses, WithTheLine) {
  const Reading r = ReadSetup(GetParam().text);
  EXPECT_FALSE(r.ok);
  // The note is checked besides ok, so a setup refused for some other reason does not pass.
  EXPECT_NE(r.notes.find(GetParam().note), std::string::npos) << r.notes;
}

// kHead has to be defined above this table: both are built at start-up in the order they stand in.
// Cases without kHead count their own lines from 1, and some need its absence. AreaBeforeAddress
// must have no Address line, and LinkKeywordBeforeAnyLink no Link.
const RefusedCase kRefusedCases[] = {
    {"LinkKeywordBeforeAnyLink", "Address 2:5020/1000\nAka 2:5020/1\n",
     "/c:2: error: Aka: comes before any Link"},
    {"BadAddress", "Address 2:5020\n", "/c:1: error: Address: not an address"},
    {"AddressTooBig", "Address 2:65000/1\n", "/c:1: error: Address: not an address"},
    {"SysopWithoutName", "Sysop\n", "/c:1: error: Sysop: names nobody"},
    {"SecondInbound", "Inbound /a\nInbound /b\n", "/c:2: error: Inbound: given a second time"},
    {"NoDirectory", "Outbound\n", "/c:1: error: Outbound: names no directory"},
    {"BadFlavour", kHead + "fileEchoFlavour fast\n", "/c:4: error: fileEchoFlavour: takes hold"},
    {"BadSwitch", kHead + "noTIC perhaps\n", "/c:4: error: noTIC: takes on or off"},
    {"BadLevel", kHead + "Level high\n", "/c:4: error: Level: not a number"},
    {"OurAkaNotOurs", kHead + "ourAka 2:5020/2\n", "/c:4: error: ourAka: not one of the node"},
    {"BadLinkDefaults", kHead + "LinkDefaults maybe\n", "/c:4: error: LinkDefaults: takes begin"},
    {"AreaBeforeAddress", "FileArea F /f\n", "/c:1: error: FileArea: comes before the node's"},
    {"AreaWithoutPath", kHead + "FileArea F -d x\n", "/c:4: error: FileArea: names no directory"},
    {"UnknownLink", kHead + "FileArea F /f 2:5020/9\n",
     "/c:4: error: FileArea: links 2:5020/9, which no Link line describes"},
    {"UnknownOption", kHead + "FileArea F /f -fast\n",
     "/c:4: error: FileArea: unknown area option -fast"},
    {"EchoOption", kHead + "FileArea F /f -b squish\n",
     "/c:4: error: FileArea: -b is an option of echo areas"},
    {"AkaNotOurs", kHead + "FileArea F /f -a 2:5020/2\n",
     "/c:4: error: FileArea: -a names none of the node's addresses"},
    {"BadPurge", kHead + "FileArea F /f -p soon\n", "/c:4: error: FileArea: -p takes a number"},
    {"ReadAndWriteOnly", kHead + "FileArea F /f -r -w\n", "-r and -w cannot both be given"},
    {"BadDupeCheck", kHead + "FileArea F /f -dupeCheck maybe\n", "-dupeCheck takes off, move or del"},
    {"StrayWord", kHead + "FileArea F /f stray\n", "/c:4: error: FileArea: does not know what stray is"},
    {"PermissionWords", "ReadOnly 2:5020/*\n", "/c:1: error: ReadOnly: takes an address mask"},
    {"SecondPublicGroup", "PublicGroup A\nPublicGroup B\n", "/c:2: error: PublicGroup: given a second"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FidoconfigReaderRefuses, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Gives a different address for each i by moving to the next net after every 1000: 1 is 2:5000/1,
// 999 is 2:5000/999 and 1000 is 2:5001/0.
std::string Address(int i) { return "2:" + std::to_string(5000 + i / 1000) + "/" + std::to_string(i % 1000); }

// For the counts used here the nets run from 5000 to 5005, so no link gets the node's own address
// 2:5020/1000.
std::string Links(int count) {
  std::string text = "Address 2:5020/1000\n";
  for (int i = 1; i <= count; ++i) text += "Link L\nAka " + Address(i) + "\n";
  return text;
}

// No setup, however made, keeps the import busy for long: past its bounds
// the reading stops with an error naming the line.
TEST(FidoconfigReaderBounds, StopTheReadingWithAnError) {
  struct Case {
    const char* name;
    std::string text;
    const char* note;
  };
  // Every area after this line gets all 5000 links. 100 areas reach 500000 exactly, so it takes
  // the 101st to pass the bound.
  std::string defaults = "FileAreaDefaults";
  for (int i = 1; i <= 5000; ++i) defaults += " " + Address(i);
  std::string areas;
  for (int i = 0; i < 101; ++i) areas += "FileArea A" + std::to_string(i) + " /a\n";
  std::string masks;
  for (int i = 0; i < 1001; ++i) masks += "FileArea M" + std::to_string(i) + " /m 1:*/*\n";
  // The <= makes 100001 lines, one more than the bound allows.
  std::string lines;
  for (int i = 0; i <= 100000; ++i) lines += "X\n";
  // Each text goes over one bound by a small step and keeps within the others, so the note shows
  // which bound stopped the reading. Links(5000), used in two of the cases, is the largest number
  // of links still accepted.
  const Case cases[] = {
      {"Links", Links(5001), ": error: Link: more than 5000 links; nothing more is read"},
      {"LinesNotImported", lines, ": error: X: more than 100000 lines not imported"},
      {"LinksOfAreas", Links(5000) + defaults + "\n" + areas,
       ": error: FileArea: more than 500000 links of file areas"},
      {"MaskWork", Links(5000) + masks, ": error: FileArea: more than 5000000 links tried"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading r = ReadSetup(c.text);
    EXPECT_FALSE(r.ok);
    // The notes can be very long here, so a failure prints only their first 400 characters.
    EXPECT_NE(r.notes.find(c.note), std::string::npos) << r.notes.substr(0, 400);
  }
}

}  // namespace
}  // namespace qv::test
