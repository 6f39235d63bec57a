/*
 * Checks how the text of a control file becomes a TicInfo, and which stored name and description
 * are then taken from that record. Most tests pass a text through the fixture's Read, which writes
 * it to the inbound and parses it with ReadTicFile. The parser cuts the text into lines, matches
 * the keyword before the first blank and fills a field. Texts not given stay unset, while numbers
 * and addresses have marker values for unknown. The inbound matters as well, since a data file
 * found there supplies a size and date the text leaves out.
 */
#include "tic/control/tic_reader.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

class TicReaderTest : public ::testing::Test {
 protected:
  // Each call overwrites the same TEST.TIC, so one test can read many texts in turn. A missing
  // result fails the test but gives back an empty record, so the caller's checks go on without
  // touching an empty optional.
  TicInfo Read(const std::string& text) {
    node.dir.Write("in/TEST.TIC", text);
    auto tic = ReadTicFile(node.run, node.dir / "in/TEST.TIC");
    EXPECT_TRUE(tic.has_value());
    return tic ? *tic : TicInfo{};
  }

  TicTestNode node;
};

TEST(ParseHex32, DigitsUpToTheFirstOtherCharacter) {
  // Reading stops at the first character that is no digit, so a leading blank gives 0. Of more
  // than eight digits the last eight count: 123456789 loses its 1 and gives 0x23456789.
  const std::pair<const char*, uint32_t> cases[] = {
      {"1a2B3c4D", 0x1A2B3C4Du}, {"1234XYZ", 0x1234u},       {"", 0u}, {"xyz", 0u}, {" 12", 0u},
      {"FFFFFFFF", ~0u},         {"123456789", 0x23456789u},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseHex32(text), value) << text;
}

TEST_F(TicReaderTest, MissingFileGivesNothing) {
  EXPECT_FALSE(ReadTicFile(node.run, node.dir / "in/NONE.TIC").has_value());
}

TEST_F(TicReaderTest, ReadErrorGivesNothingAndIsLogged) {
  node.dir.Write("in/TEST.TIC", "Area NODEDIFF\r\nFile nodediff.a29\r\nPw SECRET\r\n");
  node.env.FailOperation(1, FakeEnv::kFaultRead);
  EXPECT_FALSE(ReadTicFile(node.run, node.dir / "in/TEST.TIC").has_value());
  // Shows that the planned fault was really met, and that the empty result has no other cause.
  EXPECT_TRUE(node.env.OperationFailed());
  EXPECT_EQ(node.LogLines(), std::vector<std::string>{"Can't read control file " +
                                                      node.dir / "in/TEST.TIC"});
}

TEST_F(TicReaderTest, EmptyFileGivesTheInitialRecord) {
  const TicInfo tic = Read("");
  // These are optionals, so this tests that no value was set; an empty text would count as set.
  EXPECT_FALSE(tic.area || tic.file || tic.desc || tic.pw || tic.replaces || tic.created);
  EXPECT_EQ(tic.crc, kNoCrc);
  EXPECT_EQ(tic.size, kUnknownSize);
  EXPECT_EQ(tic.date, kUnknownDate);
  EXPECT_EQ(tic.origin, kNoAddress);
  EXPECT_EQ(tic.from, kNoAddress);
  EXPECT_TRUE(tic.pathLines.empty());
  EXPECT_TRUE(tic.seenBy.empty());
}

TEST_F(TicReaderTest, KeywordsValuesAndBlanks) {
  // Keywords match in either case, and a later Area line replaces the earlier one. All carriage
  // returns before the line feed go, but the blanks at the end of the Desc value stay.
  const TicInfo tic = Read(
      "area  NODEDIFF\r\n"
      "AREA LATER\r\n"
      "Desc Weekly nodelist diff  \r\r\n"
      "Pw secret\n"
      "Replaces NODEDIFF.A22\n"
      "Created by someone\n"
      "Unknown whatever\n"
      "\n"
      "From 2:240/200\n"
      "Origin 1:105/42\n"
      "Source 2:5020/1234.5\n"
      "File NODEDIFF.A29");
  EXPECT_EQ(tic.area, "LATER");
  EXPECT_EQ(tic.desc, "Weekly nodelist diff  ");
  EXPECT_EQ(tic.pw, "secret");
  EXPECT_EQ(tic.replaces, "NODEDIFF.A22");
  EXPECT_EQ(tic.created, "by someone");
  EXPECT_EQ(tic.from, (NodeAddress{2, 240, 200, 0}));
  // Source fills the same field as Origin, so the later line replaces 1:105/42.
  EXPECT_EQ(tic.origin, (NodeAddress{2, 5020, 1234, 5}));
  EXPECT_EQ(tic.file, "NODEDIFF.A29");  // last line without its line feed
}

TEST_F(TicReaderTest, TabIsNoSeparatorAndTheWholeWordMustMatch) {
  // Without a blank the whole of "Area\tTABBED" is the keyword, and it matches none. A bare Desc
  // is a match and sets an empty text, which differs from leaving it unset.
  const TicInfo tic = Read("Area\tTABBED\nAreas PLURAL\nDesc\n");
  EXPECT_FALSE(tic.area.has_value());
  EXPECT_EQ(tic.desc, "");
}

TEST_F(TicReaderTest, CrcValues) {
  // The word 00000Crc has to be recognised before the hexadecimal reading, which would stop at the
  // r and give 0xC, that is 12.
  const std::pair<const char*, uint32_t> cases[] = {
      {"CRC 00000Crc", kNoCrc},
      {"CRC 00000CRC", kNoCrc},
      {"crc 1a2B3c4D", 0x1A2B3C4Du},
      {"CRC 1234XYZ", 0x1234u},
      {"CRC", 0u},
  };
  for (const auto& [line, crc] : cases) EXPECT_EQ(Read(line).crc, crc) << line;
}

// 1970-01-01 00:00 as a clock value.
constexpr int64_t kClock1970 = 731 * 86400;

TEST_F(TicReaderTest, SizeAndDateValues) {
  struct Case {
    const char* line;
    int64_t size;
    int64_t date;
  };
  // Clock values count from 731 days before 1970, so Date 0 becomes 731 * 86400 = 63158400. The
  // sum has to fit 32 unsigned bits: 4000000000 gives 4063158400 and does, 5000000000 does not.
  // Eight digits are taken as hexadecimal even when all are decimal, as in 12345678. A size
  // without digits reads as 0, not as unknown.
  const Case cases[] = {
      {"Size 12345", 12345, kUnknownDate},
      {"Size abc", 0, kUnknownDate},
      {"Size 77kB", 77, kUnknownDate},
      // Eight hexadecimal digits: the old form, a clock value.
      {"Date 12345678", kUnknownSize, 0x12345678},
      {"Date 6EF13487", kUnknownSize, 0x6EF13487},
      {"Date F0000000", kUnknownSize, 0xF0000000LL},  // after 2036, read unsigned
      {"Date FFFFFFFF", kUnknownSize, kUnknownDate},
      // Any other number: seconds since 1970 UTC (the tests run in UTC).
      {"Date 123456789", kUnknownSize, 123456789 + kClock1970},
      {"Date 1797888863", kUnknownSize, 1797888863 + kClock1970},
      {"Date 4000000000", kUnknownSize, 4000000000LL + kClock1970},
      {"Date 1234567G", kUnknownSize, 1234567 + kClock1970},  // eight, not all hexadecimal
      {"Date 0", kUnknownSize, kClock1970},
      {"Date -5", kUnknownSize, kUnknownDate},
      {"Date 5000000000", kUnknownSize, kUnknownDate},  // past what a clock value holds
  };
  for (const Case& c : cases) {
    const TicInfo tic = Read(c.line);
    EXPECT_EQ(tic.size, c.size) << c.line;
    EXPECT_EQ(tic.date, c.date) << c.line;
  }
}

TEST_F(TicReaderTest, PathAndSeenByAccumulate) {
  // Only the first address of a Seenby line is taken, so 2:240/7 is absent. A line without an
  // address still adds an entry, with all fields zero.
  const TicInfo tic = Read(
      "Path 2:240/1 1 x\nPath 2:240/2 2 y\nPath 2:240/3 3 z\n"
      "Seenby 2:240/5.7\nSEENBY 2:240/6 2:240/7\nSeenBy garbage\n");
  EXPECT_EQ(tic.pathLines, (std::vector<std::string>{"2:240/1 1 x", "2:240/2 2 y", "2:240/3 3 z"}));
  ASSERT_EQ(tic.seenBy.size(), 3u);
  EXPECT_EQ(tic.seenBy[0], (NodeAddress{2, 240, 5, 7}));
  EXPECT_EQ(tic.seenBy[1], (NodeAddress{2, 240, 6, 0}));
  EXPECT_EQ(tic.seenBy[2], (NodeAddress{0, 0, 0, 0}));
}

TEST_F(TicReaderTest, UnparsableAddressKeepsTheFieldsNotReached) {
  const TicInfo tic = Read("Origin 2:240/100.3\nOrigin 5:77\n");
  // The second line replaces zone and net only; node 100 and point 3 remain from the first.
  EXPECT_EQ(tic.origin, (NodeAddress{5, 77, 100, 3}));
}

TEST_F(TicReaderTest, PartOfAnAddressOverNoneLeavesNone) {
  // A short address takes its missing fields from the earlier one. Where there is none, nothing
  // can complete it, and the result has to be no address rather than a mix with the marker's own
  // fields.
  const std::pair<const char*, NodeAddress> cases[] = {
      {"From 2:\n", kNoAddress},
      {"From 2:240\n", kNoAddress},
      {"From x\n", kNoAddress},
      {"From 2:240/1\nFrom 3:\n", NodeAddress{3, 0, 1, 0}},  // an empty number reads as 0
      {"From 2:240/1.5\n", NodeAddress{2, 240, 1, 5}},
  };
  for (const auto& [text, from] : cases) EXPECT_EQ(Read(text).from, from) << text;
}

TEST_F(TicReaderTest, LongLinesAreCutAndTheRestIsANewLine) {
  const std::string longDesc(1500, 'd');
  const TicInfo tic = Read("Desc " + longDesc + "\nArea AFTER\n");
  // A line holds 1023 characters, and "Desc " takes five of them, which leaves 1018. The other 482
  // form a line that matches no keyword.
  EXPECT_EQ(tic.desc, std::string(1018, 'd'));
  EXPECT_EQ(tic.area, "AFTER");
  // The remainder of a cut line is read as a line of its own.
  const TicInfo split = Read("Desc " + std::string(1018, 'x') + "Area CUT\n");
  // The first 1023 characters end right before "Area CUT", so the remainder begins with a keyword
  // and counts as one.
  EXPECT_EQ(split.area, "CUT");
  // A line that just fits keeps no carriage return of its line end.
  const TicInfo fits = Read("Desc " + std::string(1017, 'f') + "\r\nArea NEXT\r\n");
  // Here 5 + 1017 characters and the carriage return make exactly 1023, so the line feed falls
  // outside the piece. The carriage return must go all the same.
  EXPECT_EQ(fits.desc, std::string(1017, 'f'));
  EXPECT_EQ(fits.area, "NEXT");
}

TEST_F(TicReaderTest, SizeAndDateComeFromTheDataFileInTheInbound) {
  node.dir.Write("in/nodediff.a29", std::string(321, 'z'));
  const int64_t when = ClockFromLocal({2021, 3, 4, 5, 6, 7});
  // A fixed time, so that the date can only have come from the file.
  node.env.SetFileTime(node.dir / "in/nodediff.a29", when);
  const TicInfo found = Read("File NODEDIFF.A29\n");  // the name differs in case only
  EXPECT_EQ(found.size, 321);
  EXPECT_EQ(found.date, when);

  // Values in the text win over those of the data file, although File stands before them. Date
  // 0000000A has eight hexadecimal digits and so is the clock value 10.
  const TicInfo given = Read("File NODEDIFF.A29\nSize 5\nDate 0000000A\n");
  EXPECT_EQ(given.size, 5);
  EXPECT_EQ(given.date, 10);

  const TicInfo missing = Read("File OTHER.ZIP\n");
  EXPECT_EQ(missing.size, kUnknownSize);
  EXPECT_EQ(missing.date, kUnknownDate);
}

TEST_F(TicReaderTest, CarriageReturnInsideATextBecomesABlank) {
  // The line feeds make this a file whose carriage returns end no line. Those right before a line
  // feed are dropped, as after "two"; one inside a value turns into a blank.
  const TicInfo tic = Read(
      "Area A\rB\nDesc one\rtwo\r\r\nPw p\rw\nCreated c\rd\nPath 2:240/1\r1\n");
  EXPECT_EQ(tic.area, "A B");
  EXPECT_EQ(tic.desc, "one two");
  EXPECT_EQ(tic.pw, "p w");
  EXPECT_EQ(tic.created, "c d");
  EXPECT_EQ(tic.pathLines, std::vector<std::string>{"2:240/1 1"});
}

// Some systems end lines with a carriage return alone; such a file holds no
// line feed at all. Where line feeds end the lines, a CR stays inside a value.
TEST_F(TicReaderTest, CarriageReturnsAloneEndLinesOnlyInAFileWithoutLineFeeds) {
  // A null desc means that the field must stay unset. In the last case a single line feed is
  // enough to make the carriage return part of the Area value, so no Desc line exists.
  const struct {
    const char* text;
    const char* area;
    const char* desc;
  } cases[] = {
      {"Area NODEDIFF\rFile nd.a29\rDesc Weekly\rPw SECRET\r", "NODEDIFF", "Weekly"},
      {"Area NODEDIFF\r\rDesc Weekly", "NODEDIFF", "Weekly"},
      {"Area NODEDIFF\rDesc Weekly\nPw SECRET\n", "NODEDIFF Desc Weekly", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TicInfo tic = Read(c.text);
    EXPECT_EQ(tic.area, c.area);
    EXPECT_EQ(tic.desc, c.desc ? std::optional<std::string>(c.desc) : std::nullopt);
  }
  const TicInfo first = Read("Area NODEDIFF\rFile nd.a29\rPw SECRET\r");
  EXPECT_EQ(first.file, "nd.a29");
  EXPECT_EQ(first.pw, "SECRET");
}

TEST_F(TicReaderTest, NamesFromOutsideAreReducedOrRefused) {
  struct Case {
    const char* value;
    std::optional<std::string> name;
  };
  // What follows the last slash, backslash or colon is the name. If that is empty, "." or "..", or
  // holds a control character, the field stays unset. A carriage return therefore refuses a name,
  // where in other texts it becomes a blank.
  const Case cases[] = {
      {"C:\\FILES\\NODEDIFF.A29", "NODEDIFF.A29"},
      {"../../etc/passwd", "passwd"},
      {"dir/sub:name.zip", "name.zip"},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {".", std::nullopt},
      {"x/", std::nullopt},
      {"", std::nullopt},
      {"bad\x01name", std::nullopt},
      {"bad\rname", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("File ") + c.value + "\nReplaces " + c.value + "\n";
    const TicInfo tic = Read(text);
    EXPECT_EQ(tic.file, c.name) << c.value;
    EXPECT_EQ(tic.replaces, c.name) << c.value;
  }
  // A data file beside the inbound is never looked at through such a name.
  node.dir.Write("secret", "x");
  // The name is reduced to "secret" and looked for in the inbound only, so the file one level up
  // gives no size.
  EXPECT_EQ(Read("File ../secret\n").size, kUnknownSize);
}

TEST_F(TicReaderTest, GarbageIsReadSafely) {
  std::string garbage;
  // As 131 is odd, each run of 256 steps yields every byte value once, line feeds and NULs
  // included. There are 40 runs, and the test asks only that a record comes back.
  for (int i = 0; i < 256 * 40; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
  const TicInfo noise = Read(garbage);
  (void)noise;

  std::string withNul = "Area AB";
  // Appended one by one, because a NUL within the literal would end the text there.
  withNul += '\0';
  withNul += "CD\nDesc x";
  withNul += '\0';
  withNul += "y\nFile F";
  withNul += '\0';
  withNul += "G\n";
  const TicInfo nul = Read(withNul);
  // The length is given because the constructor would otherwise stop at the NUL and compare with
  // "AB" alone.
  EXPECT_EQ(nul.area, std::string("AB\0CD", 5));
  EXPECT_EQ(nul.desc, std::string("x\0y", 3));
  EXPECT_FALSE(nul.file.has_value());

  // A line of a mebibyte is cut like any other, and the line after it is still found.
  const TicInfo huge = Read("Desc " + std::string(1 << 20, 'q') + "\nArea END\n");
  EXPECT_EQ(huge.desc->size(), 1018u);
  EXPECT_EQ(huge.area, "END");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(TicReaderTest, TodaysKeywordsAndCarriedLines) {
  // With the five characters of "Desc " this fills a line exactly, so "TAIL rest" falls into the
  // next piece.
  const std::string overlong(kMaxTicLine - 5, 'd');
  const TicInfo tic = Read(
      "Desc First\r\nLdesc one\r\ndesc Second\r\nLDESC two\r\nLfile long name.zip\r\n"
      "Fullname later.zip\r\nAreadesc Weekly lists\r\nTo 2:240/100\r\nMagic NODELIST\r\n"
      "App Hub data\r\nX-Thing\r\n\r\n \r\nBad\x01Key value\r\nDesc " + overlong + "TAIL rest\r\n");
  EXPECT_EQ(tic.desc, "First");  // the first Desc line is the description
  // Every Desc line is kept here in order, whereas desc holds the first alone. This differs from
  // Area, where the last one counts.
  EXPECT_EQ(tic.descLines, (std::vector<std::string>{"First", "Second", overlong}));
  EXPECT_EQ(tic.ldesc, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(tic.longName, "later.zip");  // Fullname is another word for Lfile
  EXPECT_EQ(tic.areaDesc, "Weekly lists");
  EXPECT_EQ(tic.to, (NodeAddress{2, 240, 100, 0}));
  // Kept in order to be sent on; not empty lines, not a keyword with a
  // control character, not the rest of an overlong line.
  EXPECT_EQ(tic.carried, (std::vector<TicCarriedLine>{
                             {"Magic", "NODELIST"}, {"App", "Hub data"}, {"X-Thing", ""}}));
}

TEST(TicNames, StoredNameAndDescription) {
  struct Case {
    std::optional<std::string> file, longName;
    std::optional<std::string> stored;
  };
  // A usable long name wins over the short one. An unusable one is refused whole and not reduced
  // as File is: "../up.zip" gives SHORT.ZIP, not up.zip. With neither name usable there is no
  // stored name.
  const Case cases[] = {
      {"SHORT.ZIP", std::nullopt, "SHORT.ZIP"},
      {"SHORT.ZIP", "a long name.zip", "a long name.zip"},
      {"SHORT.ZIP", "../up.zip", "SHORT.ZIP"},
      {"SHORT.ZIP", "dir/x.zip", "SHORT.ZIP"},
      {"SHORT.ZIP", "C:x.zip", "SHORT.ZIP"},
      {"SHORT.ZIP", "..", "SHORT.ZIP"},
      {"SHORT.ZIP", "", "SHORT.ZIP"},
      // A long name no list could name again, or one of control files.
      {"SHORT.ZIP", "trailing.zip ", "SHORT.ZIP"},
      {"SHORT.ZIP", "del\x7F.zip", "SHORT.ZIP"},
      {"SHORT.ZIP", "EVIL.TIC", "SHORT.ZIP"},
      {"SHORT.ZIP", "kept.bad", "SHORT.ZIP"},
      {"SHORT.ZIP", "12345678.zr1", "SHORT.ZIP"},
      {std::nullopt, "only-long.zip", "only-long.zip"},
      {std::nullopt, "bad/long.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    TicInfo tic;
    tic.file = c.file;
    tic.longName = c.longName;
    EXPECT_EQ(StoredFileName(tic), c.stored) << c.longName.value_or("(none)");
  }
  // One record is filled step by step: with nothing set the description is empty, then the first
  // Ldesc line serves, and a Desc line, once present, takes precedence over it.
  TicInfo tic;
  EXPECT_EQ(FileDescription(tic), "");
  tic.ldesc = {"long", "more"};
  EXPECT_EQ(FileDescription(tic), "long");
  tic.desc = "";
  EXPECT_EQ(FileDescription(tic), "");  // an empty Desc line is still the description
}

}  // namespace
}  // namespace qv::test
