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
      {"   continued text", "", "continued text"},   // continuation line
      {"", "", ""},                                  // empty line
      {"-------- Title", "--------", "Title"},       // a comment line
      {"A.ZIP\tTab desc", "A.ZIP\tTab", "desc"},     // a tab is no blank
      {"a-long-linux-name.tar.gz D", "a-long-linux-name.tar.gz", "D"},
  };
  for (const auto& c : cases) {
    const auto entries = ParseListEntries(std::string(c.line) + "\r\n");
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].fileName, c.fileName) << c.line;
    EXPECT_EQ(entries[0].rest, c.rest) << c.line;
    EXPECT_EQ(entries[0].namesFile(), *c.fileName != '\0') << c.line;
  }
}

TEST(ParseListEntries, LongLinesComeInPiecesOf500Bytes) {
  const std::string exact = "EXACT.ZIP " + std::string(490, 'x');
  const std::string longer = "LONG.ZIP " + std::string(591, 'y');  // 600 bytes
  const auto entries = ParseListEntries(exact + "\r\n" + longer + "\nLAST.ZIP last");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].rest, std::string(490, 'x'));
  EXPECT_EQ(entries[1].fileName, "LONG.ZIP");
  EXPECT_EQ(entries[1].rest.size(), 500u - 9);
  // The remainder has no blank: it is read as a name of 100 bytes.
  EXPECT_EQ(entries[2].fileName, std::string(100, 'y'));
  EXPECT_EQ(entries[3].fileName, "LAST.ZIP");
}

// A piece of an overlong line that ends in carriage returns (inside the
// line) reads as its entry without them, as the entry written back does.
TEST(ParseListEntries, APieceEndingInCarriageReturnsReadsAsWrittenBack) {
  const std::string line = NameColumnLine("CR.ZIP", std::string(484, 'z')) + "\r\r\r" + "more";
  const auto entries = ParseListEntries(line + "\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].rest, std::string(484, 'z'));
  const auto again = ParseListEntries(NameColumnLine(entries[0].fileName, entries[0].rest));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].rest, entries[0].rest);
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
      {"| |bar", "|bar"},     {"|a   b", "a b"},   {"|a b", "a b"},     {"|a", "a"},
      {"|", nullptr},         {"| ", nullptr},     {" | x", "x"},       {"   |   y", "y"},
      {" || z", "| z"},       {"  text  ", "text  "}, {"|a  b  c", "a b  c"},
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
