#include "tic/control/tic_values.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/clock.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(TicLine, LongValuesAreCutAtACharacterBoundary) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    const char* keyword;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {"Desc", "short", "Desc short"},
      {"Desc", std::string(1018, 'd'), "Desc " + std::string(1018, 'd')},
      {"Desc", std::string(1018, 'd') + "Area OTHER", "Desc " + std::string(1018, 'd')},
      {"Pw", std::string(1020, 'p') + "X", "Pw " + std::string(1020, 'p')},
      // 1016 bytes and a character that would end past the line: it goes whole.
      {"Desc", std::string(1016, 'd') + euro, "Desc " + std::string(1016, 'd')},
      {"Desc", std::string(1015, 'd') + euro, "Desc " + std::string(1015, 'd') + euro},
      {"Desc", "\rleading CR", "Desc leading CR"},
      {"Desc", "line\r\nend", "Desc line  end"},
  };
  for (const Case& c : cases) {
    const std::string line = TicLine(c.keyword, c.value);
    EXPECT_EQ(line, c.expected) << c.keyword << " " << c.value.size();
    EXPECT_LE(line.size(), kMaxTicLine);
  }
}

// Records the way a link's archive or control file may hand them in; a
// control file written from each must read back as the written values.
TEST(ControlFileCopy, EveryLineReadsBackAsTheSameKeywordAndValue) {
  struct Case {
    const char* what;
    std::function<void(TicInfo&)> fill;
    std::function<void(const TicInfo&)> check;
  };
  const std::string longText(1018, 'd');
  const Case cases[] = {
      {"a description that would add an Area line",
       [&](TicInfo& t) { t.desc = longText + "Area OTHER"; },
       [&](const TicInfo& t) {
         EXPECT_EQ(t.area, "TESTAREA");
         EXPECT_EQ(t.desc, longText);
       }},
      {"a path that would add a Seenby and a Replaces line",
       [&](TicInfo& t) {
         t.pathLines = {longText + "Seenby 2:240/9", std::string(1018, 'p') + "Replaces *.*"};
       },
       [&](const TicInfo& t) {
         EXPECT_EQ(t.pathLines.size(), 2u);
         EXPECT_EQ(t.seenBy, (std::vector<NodeAddress>{{2, 240, 1, 0}}));
         EXPECT_FALSE(t.replaces.has_value());
       }},
      {"a created text that would add a File line",
       [&](TicInfo& t) { t.created = std::string(1015, 'c') + "File EVIL.EXE"; },
       [&](const TicInfo& t) { EXPECT_EQ(t.file, "GOOD.ZIP"); }},
      {"a value that starts with a CR",
       [&](TicInfo& t) { t.desc = "\rstarts with CR"; },
       [&](const TicInfo& t) { EXPECT_EQ(t.desc, "starts with CR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TicInfo tic;
    tic.area = "TESTAREA";
    tic.file = "GOOD.ZIP";
    tic.seenBy = {{2, 240, 1, 0}};
    c.fill(tic);
    const std::string written = FormatBadTic(tic);
    for (const std::string& line : Lines(written)) EXPECT_LE(line.size(), kMaxTicLine);
    const TicInfo read = ParseTicText(written);
    c.check(read);
    // What was read is written the same once more.
    EXPECT_EQ(FormatBadTic(read), written);
  }
}

// Dates are written as seconds since 1970, except where that number would
// not read back: before 1970, and eight digits, which read as the older
// hexadecimal form.
TEST(ControlFileCopy, EveryDateReadsBack) {
  const int64_t dates[] = {
      0,                              // 1968
      ClockFromUnix(0) - 1,           // the last second of 1969
      ClockFromUnix(10'000'000),      // 1970, the first of eight digits
      ClockFromUnix(99'999'999),      // 1973, the last of them
      ClockFromUnix(100'000'000),     // nine digits
      ClockFromUnix(1'700'000'000),
      0xFFFFFFFE,
  };
  for (const int64_t date : dates) {
    TicInfo tic;
    tic.date = date;
    EXPECT_EQ(ParseTicText(FormatBadTic(tic)).date, date) << FormatBadTic(tic);
  }
}

// A keyword that fills the reader's line has no room for its value; it is
// not carried on, so no written line is longer than the reader takes.
TEST(ControlFileCopy, KeywordsThatFillTheLineAreNotCarried) {
  const std::string keyword(kMaxTicLine, 'K');
  const TicInfo read = ParseTicText(keyword + "\r\nArea TESTAREA\r\n");
  EXPECT_TRUE(read.carried.empty());
  const TicInfo fits = ParseTicText(std::string(kMaxTicLine - 1, 'K') + "\r\n");
  ASSERT_EQ(fits.carried.size(), 1u);
  for (const std::string& line : Lines(FormatBadTic(fits))) EXPECT_LE(line.size(), kMaxTicLine);
}

}  // namespace
}  // namespace qv
