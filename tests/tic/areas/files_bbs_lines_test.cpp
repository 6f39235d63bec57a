#include "tic/areas/files_bbs_lines.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(ParseListEntries, NameAndRestOfEachLine) {
  const struct {
    const char* line;
    const char* fileName;
    const char* rest;
  } cases[] = {
      {"A.ZIP        A file", "A.ZIP", "A file"},
      {"A.ZIP", "A.ZIP", ""},                        // no blank: no description
      {"A.ZIP   ", "A.ZIP", ""},                     // blanks only after it
      {"-------- Title", "--------", "Title"},       // a comment line
      {"A.ZIP\tTab desc", "A.ZIP\tTab", "desc"},     // a tab is no blank
      {"a-long-linux-name.tar.gz D", "a-long-linux-name.tar.gz", "D"},
  };
  for (const auto& c : cases) {
    const auto entries = ParseListEntries(std::string(c.line) + "\r\n");
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].fileName, c.fileName) << c.line;
    EXPECT_EQ(entries[0].rest, c.rest) << c.line;
  }
  // Lines that begin no entry.
  for (const char* line : {"   continued text", "| continued text", "", "     "})
    EXPECT_TRUE(ParseListEntries(std::string(line) + "\r\n").empty()) << line;
}

// However long a description is, no part of it is read as an entry: a name
// in it names nothing.
TEST(ParseListEntries, ALineIsOneEntryHoweverLong) {
  const std::string forged = "LONG.ZIP " + std::string(491, 'x') + " VICTIM.ZIP Forged";
  const auto entries = ParseListEntries(forged + "\r\n" + "LAST.ZIP last\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].fileName, "LONG.ZIP");
  EXPECT_EQ(entries[0].rest, forged.substr(9));
  EXPECT_EQ(entries[1].fileName, "LAST.ZIP");
}

// The lines after an entry that begin with a blank or '|' go with it, up to
// an empty line, a line of blanks or the next entry; the same lines where no
// entry is above them are lines of their own.
TEST(SplitListBlocks, ContinuationLinesGoWithTheirEntry) {
  const std::string text =
      "  preamble\r\n"
      "A.ZIP  first\r\n"
      "       more of A\r\n"
      "|      and more\n"
      "B.ZIP  second\r\n"
      "\r\n"
      "  after an empty line\r\n"
      "C.ZIP  third\r\n"
      "    \r\n"
      "| after blanks\r\n";
  const auto blocks = SplitListBlocks(text);
  const std::vector<std::vector<std::string>> expected = {
      {"  preamble"},
      {"A.ZIP  first", "       more of A", "|      and more"},
      {"B.ZIP  second"},
      {""},
      {"  after an empty line"},
      {"C.ZIP  third"},
      {"    "},
      {"| after blanks"},
  };
  ASSERT_EQ(blocks.size(), expected.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].lines, expected[i]) << i;
    EXPECT_EQ(blocks[i].IsEntry(), i == 1 || i == 2 || i == 5) << i;
  }
  // Joined again, every line ends in CR LF.
  std::string crlf = text;
  crlf.replace(crlf.find("more\n"), 5, "more\r\n");
  EXPECT_EQ(JoinListBlocks(blocks), crlf);
}

TEST(IsListableName, NamesAnEntryLineGivesBackWhole) {
  for (const char* name : {"A.ZIP", "a-long-linux-name.tar.gz", "-dash.zip"})
    EXPECT_TRUE(IsListableName(name)) << name;
  for (const char* name : {"MY FILE.ZIP", "|BAR.ZIP", " LEAD.ZIP", ""})
    EXPECT_FALSE(IsListableName(name)) << name;
}

TEST(NameColumnLine, ShortNamesInTheColumnLongOnesWhole) {
  EXPECT_EQ(NameColumnLine("A.ZIP", "rest"), "A.ZIP        rest");
  EXPECT_EQ(NameColumnLine("", "rest"), "             rest");
  EXPECT_EQ(NameColumnLine("TWELVECH.ZIP", "r"), "TWELVECH.ZIP r");
  EXPECT_EQ(NameColumnLine("THIRTEEN.ZIPX", "r"), "THIRTEEN.ZIPX r");
}

}  // namespace
}  // namespace qv::test

namespace qv {
namespace {

TEST(ParseDescribedEntries, LinesRightAfterAnEntryContinueItsDescription) {
  const auto entries = ParseDescribedEntries(
      "Heading of the list\r\n"
      "\r\n"
      "  not after an entry\r\n"
      "NODELIST.ZIP Weekly nodelist\r\n"
      "             for zone 2\r\n"
      "|  and its point list\r\n"
      " | with a bar after a blank\r\n"
      "\r\n"
      "  after an empty line\r\n"
      "TOOL.ZIP     A tool\n"
      "|\n"
      "+ another program's mark\n");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].entry.fileName, "Heading");
  EXPECT_EQ(entries[1].entry.fileName, "NODELIST.ZIP");
  EXPECT_EQ(entries[1].entry.rest, "Weekly nodelist");
  EXPECT_EQ(entries[1].more, (std::vector<std::string>{"for zone 2", "and its point list",
                                                       "with a bar after a blank"}));
  EXPECT_EQ(entries[2].entry.fileName, "TOOL.ZIP");
  EXPECT_TRUE(entries[2].more.empty());
  EXPECT_EQ(entries[3].entry.fileName, "+");
}

TEST(ParseDescribedEntries, WhatEachContinuationLineAdds) {
  const struct {
    const char* line;
    const char* adds;  // nullptr: nothing
  } cases[] = {
      {"| |bar", "|bar"}, {"|a   b", "a   b"},  {"|a b", "a b"},     {"|a", "a"},
      {"|", nullptr},     {"| ", nullptr},      {" | x", "x"},       {"   |   y", "y"},
      {" || z", "| z"},   {"  text  ", "text  "}, {"|a  b  c", "a  b  c"},
  };
  for (const auto& c : cases) {
    const auto entries = ParseDescribedEntries(std::string("A.ZIP Desc\r\n") + c.line + "\r\n");
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].more, c.adds ? std::vector<std::string>{c.adds} : std::vector<std::string>{})
        << c.line;
  }
}

}  // namespace
}  // namespace qv
