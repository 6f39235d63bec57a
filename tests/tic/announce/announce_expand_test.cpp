/*
 * Checks how ExpandTemplate turns the % codes of a template into message text. ExpandTest holds a
 * fake clock and one filled set of records; its Expand helper makes a new TemplateClock for each
 * call, demands kWhole and returns the text. Tests of cut text or of repeated clock readings call
 * ExpandTemplate themselves. The cases run from codes and widths through the wrapping of
 * descriptions to limits and control bytes.
 */
#include "tic/announce/announce_expand.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"

namespace qv {
namespace {

struct Records {
  NodeAddress address{2, 240, 100, 0};
  std::string group = "Files";
  TicInfo file;
  Records() {
    file.area = "NODEDIFF";
    // Fourteen characters, so that a width of 5 cuts the name and a width of 15 adds one blank.
    file.file = "ABCDEFGHIJ.ZIP";
    file.size = 1234;
    file.origin = {2, 240, 5, 3};
  }
  // The record points into this object, so it must not outlive it.
  TemplateRecord All() const { return {&address, &file, &group}; }
};

class ExpandTest : public ::testing::Test {
 protected:
  void At(int year, int month, int day, int hour, int minute) {
    env.SetNow(ClockFromLocal({year, month, day, hour, minute, 9}));
  }
  // The expansion is appended to text, which lets a test start at a chosen column.
  std::string Expand(const std::string& templ, const TemplateRecord& record,
                     std::string text = "") {
    TemplateClock clock(env);
    EXPECT_EQ(ExpandTemplate(text, 32000, templ, record, clock), ExpandResult::kWhole) << templ;
    return text;
  }
  test::FakeEnv env;
  Records records;
};

TEST_F(ExpandTest, EveryCodeOfTheTable) {
  At(2026, 12, 24, 20, 5);
  // A width both cuts and pads, and 0 counts as none: the nine characters of 2:240/100 become
  // "2:2" with %3A and gain three blanks with %12A. After D or T, a letter that is no code stays
  // as text behind the default form (%DX), but after F it is swallowed (%FX). Codes broken off at
  // the end write nothing.
  const struct {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"%A|%G|%FA|%FN|%FS|%FO", "2:240/100|Files|NODEDIFF|ABCDEFGHIJ.ZIP|1234|2:240/5.3"},
      {"%a|%g|%fa|%fN|%Fs|%fo", "2:240/100|Files|NODEDIFF|ABCDEFGHIJ.ZIP|1234|2:240/5.3"},
      {"%5FN|%15FN|", "ABCDE|ABCDEFGHIJ.ZIP |"},
      {"%3A|%12A|%2G|%7G|%6FS|%2FS|%0FN", "2:2|2:240/100   |Fi|Files  |1234  |12|ABCDEFGHIJ.ZIP"},
      {"%DY %Dy %DN %Dn %DM %Dm %DD %Dd %DE %De", "2026 26 Dec Dez 12 12 24 24 12-24-26 12-24-26"},
      {"%DX|%D|%Dz", "24.12.26X|24.12.26|24.12.26z"},
      {"%TH %Th %TM %Tm %TA %Ta %TE %Te", "20 08 05 05 PM pm 08:05PM 08:05pm"},
      {"%TX|%T", "20:05X|20:05"},
      {"%dy %tH", "26 20"},           // the code letters D and T in either case
      {"%Q|%FX|%%|%5%", "||%|%"},     // unknown codes give nothing
      {"a\nb\r\n", "a\rb\r\r"},       // a line feed ends a message line
      {"%", ""},
      {"x%12", "x"},
      {"x%F", "x"},
      {"100%", "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.templ, records.All()), c.expected) << c.templ;
}

TEST_F(ExpandTest, HoursOfTheTwelveHourClockAndMonthNames) {
  // Hours 0 and 12 both show as 12, told apart by AM and PM, and 23 shows as 11. %Dn gives the
  // German month name, with \x84 as the umlaut of code page 437, and %DN the English one.
  const struct {
    int month, hour;
    const char* expected;
  } cases[] = {
      {3, 0, "12 AM am 12:05AM M\x84r Mar"},
      {5, 11, "11 AM am 11:05AM Mai May"},
      {10, 12, "12 PM pm 12:05PM Okt Oct"},
      {1, 23, "11 PM pm 11:05PM Jan Jan"},
  };
  for (const auto& c : cases) {
    At(2003, c.month, 7, c.hour, 5);
    EXPECT_EQ(Expand("%Th %TA %Ta %TE %Dn %DN", {}), c.expected) << c.hour;
  }
  // The two-digit year keeps its leading zero, and %DE puts the month first.
  At(2000, 1, 1, 0, 0);
  EXPECT_EQ(Expand("%Dy|%DE", {}), "00|01-01-00");
}

// A code whose record the template does not have writes nothing, not even
// the blanks of its width.
TEST_F(ExpandTest, CodesOutsideTheirRecordWriteNothing) {
  At(2026, 12, 24, 20, 5);
  const std::string templ = "[%A][%10G][%FN][%8FS][%FD][%DE]";
  EXPECT_EQ(Expand(templ, {}), "[][][][][][12-24-26]");
  TemplateRecord header;
  header.address = &records.address;
  EXPECT_EQ(Expand(templ, header), "[2:240/100][][][][][12-24-26]");
  // Here the file record is present but its fields are unset: even the size with a width of 5
  // leaves no blanks.
  TicInfo empty;  // no area, no size, no origin, no description
  TemplateRecord bare;
  bare.file = &empty;
  EXPECT_EQ(Expand("[%FA][%5FS][%FO][%FD]", bare), "[][][][]");
}

TEST_F(ExpandTest, DescriptionIsWrappedBeforeColumnSeventy) {
  records.file.desc =
      "The nodelist difference of this week, with every change to the zone two "
      "segment and  the\tpoint lists.";
  // The description begins at column 7, so the next line is indented by seven blanks. "the" ends
  // at column 69 and stays; "zone" would pass 70 and moves down. Runs of blanks and tabs shrink to
  // one blank.
  const std::string text = Expand(" Desc: %FD", records.All());
  EXPECT_EQ(text,
            " Desc: The nodelist difference of this week, with every change to the \r"
            "       zone two segment and the point lists.");
}

TEST_F(ExpandTest, DescriptionPastColumnSixtyStartsOnAFreshLine) {
  records.file.desc = "short words here";
  EXPECT_EQ(Expand("%FD", records.All(), std::string(61, '-')),
            std::string(61, '-') + "\rshort words here");
  // At column 60 it stays on the line, and the first word that reaches 70 wraps.
  EXPECT_EQ(Expand("%FD", records.All(), "x\r" + std::string(60, '-')),
            "x\r" + std::string(60, '-') + "short \r" + std::string(60, ' ') + "words \r" +
                std::string(60, ' ') + "here");
}

TEST_F(ExpandTest, DescriptionEdges) {
  // Longer than a line by itself, so wrapping can only give it a line of its own, indented by the
  // one column that "<" takes.
  const std::string word(90, 'w');
  const struct {
    const char* name;
    std::string desc;
    std::string expected;
  } cases[] = {
      {"empty", "", "<>"},
      {"blanks only", " \t \r\n", "<>"},
      {"blanks around", "  two  words \t", "<two words>"},
      {"a word longer than the line stays whole", "a " + word + " b",
       "<a \r " + word + " \r b>"},
  };
  for (const auto& c : cases) {
    records.file.desc = c.desc;
    EXPECT_EQ(Expand("<%FD>", records.All()), c.expected) << c.name;
  }
}

TEST_F(ExpandTest, TextNeverGrowsBeyondItsLimit) {
  records.file.desc = std::string(10000, 'x') + " " + std::string(5000, 'y');
  // The limit includes the "head" already in text: with 10, six characters of the template still
  // fit. The long width has more digits than a 64-bit number can hold, and must still end in a cut
  // at the limit.
  const struct {
    const char* templ;
    size_t limit;
  } cases[] = {
      {"%FD", 100}, {"%99999999999999999999999FN", 500}, {"%1000000G", 64},
      {"0123456789abc", 10}, {"%DE %TE", 5},
  };
  for (const auto& c : cases) {
    TemplateClock clock(env);
    std::string text = "head";
    EXPECT_EQ(ExpandTemplate(text, c.limit, c.templ, records.All(), clock), ExpandResult::kCut)
        << c.templ;
    EXPECT_EQ(text.size(), c.limit) << c.templ;
  }
}

// Those of the template are left out; those of a name or a description from
// outside show as '?', as every control byte of theirs does.
TEST_F(ExpandTest, ZeroBytesAreNeverWritten) {
  // The lengths are given because a plain literal would end at its zero byte.
  records.file.file = std::string("A\0B.ZIP", 7);
  records.file.desc = std::string("one\0two", 7);
  EXPECT_EQ(Expand(std::string("x\0y %FN %FD", 11), records.All()), "xy A?B.ZIP one?two");
}

// A description may start a line of the message: its control bytes never
// start a kludge line there, nor its words a seen-by line.
TEST_F(ExpandTest, ADescriptionStartsNoKludgeOrSeenByLine) {
  records.file.desc = "\x01MSGID: 1:2/3 4 \x01PATH: 1/1 \x1b[2J";
  EXPECT_EQ(Expand("%FD", records.All()), "?MSGID: 1:2/3 4 ?PATH: 1/1 ?[2J");
  records.file.desc = "SEEN-BY: 1/1 2/2";
  // At the start of a line a blank is put before the words; after "Desc: " none is needed.
  EXPECT_EQ(Expand("%FD", records.All()), " SEEN-BY: 1/1 2/2");
  EXPECT_EQ(Expand("Desc: %FD", records.All()), "Desc: SEEN-BY: 1/1 2/2");
}

TEST_F(ExpandTest, EveryDateCodeReadsTheClockAnew) {
  env.SetNow(ClockFromLocal({2026, 12, 24, 10, 15, 58}));
  // Each reading moves the clock on by 60 seconds, so the two codes see 10:15:58 and 10:16:58. A
  // reading kept for the whole template would give "15 15".
  env.SetClockStep(60);
  TemplateClock clock(env);
  std::string text;
  ASSERT_EQ(ExpandTemplate(text, 100, "%TM %TM", {}, clock), ExpandResult::kWhole);
  EXPECT_EQ(text, "15 16");
  EXPECT_TRUE(clock.read);
  EXPECT_EQ(clock.last.minute, 16);
}

}  // namespace
}  // namespace qv
