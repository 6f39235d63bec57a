#include "tic/descriptions/diz_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct DizCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;  // description first; empty: none
};

TEST(DescriptionFromDiz, ShapesTheTextAsBoardsShowIt) {
  const std::string fortySix(46, 'x');
  const DizCase cases[] = {
      {"one line", "Weekly nodelist\r\n", {"Weekly nodelist"}},
      {"line ends of every kind", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"blanks and empty lines go", "\r\n   \r\n  Title  \r\n\r\n\tsecond\t\r\n\r\n",
       {"Title", "second"}},
      {"control bytes dropped, tab a blank", "a\x01" "b\x7f" "c\td\x1b[1m", {"abc d[1m"}},
      {"code page bytes kept", "M\x84rz \xc4\xc4\xc4", {"M\x84rz \xc4\xc4\xc4"}},
      {"0x1A ends the text", "kept\r\n\x1agone\r\n", {"kept"}},
      {"long line wrapped at a blank",
       "The quick brown fox jumps over the lazy dog and then runs away",
       {"The quick brown fox jumps over the lazy dog", "and then runs away"}},
      {"a word longer than a line is cut", fortySix, {std::string(45, 'x'), "x"}},
      {"ten lines at most",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"nothing but blanks", " \r\n\t\r\n\x01", {}},
      {"empty", "", {}},
  };
  for (const DizCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = DescriptionFromDiz(c.text);
    if (c.lines.empty()) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->description, c.lines.front());
    EXPECT_EQ(found->longLines, std::vector<std::string>(c.lines.begin() + 1, c.lines.end()));
  }
}

TEST(DescriptionFromDiz, WrappedLinesCountTowardsTheTen) {
  const std::string wide = std::string(40, 'a') + " " + std::string(40, 'b') + "\n";
  std::string text;
  for (int i = 0; i < 6; ++i) text += wide;
  const auto found = DescriptionFromDiz(text);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->longLines.size(), kDizMaxLines - 1);
  EXPECT_EQ(found->longLines.back(), std::string(40, 'b'));
}

}  // namespace
}  // namespace qv
