#include "core/text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  std::string_view line;
  std::string_view separators;
  size_t maxWords;
  Words words;
};

TEST(SplitWords, SeparatorSetsAndLimits) {
  const SplitCase cases[] = {
      {"  Inbound   C:\\IN  ", kConfigSeparators, 512, {"Inbound", "C:\\IN"}},
      {"Inbound\t/in/\n", kConfigSeparators, 512, {"Inbound", "/in/"}},
      {"Area\x1a", kConfigSeparators, 512, {"Area"}},
      {"a\x1a\x1a b", kConfigSeparators, 512, {"a", "b"}},
      // The robot and the archive writer split only at blanks and tabs.
      {"a\nb\tc d", kBlankTab, 18, {"a\nb", "c", "d"}},
      {"x\x1ay", kBlankTab, 10, {"x\x1ay"}},
      {"", kConfigSeparators, 512, {}},
      {" \t\n\x1a", kConfigSeparators, 512, {}},
      {"one two", kBlankTab, 0, {}},
      {"one two three", kBlankTab, 2, {"one", "two"}},
      // No quoting: quotes are part of the words.
      {"\"two words\"", kBlankTab, 10, {"\"two", "words\""}},
      // Bytes above 0x7F are word characters.
      {"M\x84r \xc4\xc4", kBlankTab, 10, {"M\x84r", "\xc4\xc4"}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(SplitWords(c.line, c.separators, c.maxWords), c.words) << "'" << c.line << "'";
}

TEST(SplitWords, WordLimitIgnoresTheRest) {
  std::string line;
  for (int i = 1; i <= 25; ++i) line += "w" + std::to_string(i) + " ";
  for (size_t limit : {18u, 10u, 512u}) {
    const Words words = SplitWords(line, kBlankTab, limit);
    const size_t expected = std::min<size_t>(limit, 25);
    ASSERT_EQ(words.size(), expected) << limit;
    EXPECT_EQ(words.back(), "w" + std::to_string(expected));
  }
}

TEST(DirectoryNames, TrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("/node/in"), "/node/in/");
  EXPECT_EQ(WithTrailingSlash("/node/in/"), "/node/in/");
  EXPECT_EQ(WithTrailingSlash("in"), "in/");
  EXPECT_EQ(WithoutTrailingSlash("/node/in/"), "/node/in");
  EXPECT_EQ(WithoutTrailingSlash("/node/in//"), "/node/in/");
  EXPECT_EQ(WithoutTrailingSlash("/node/in"), "/node/in");
  EXPECT_EQ(WithoutTrailingSlash(""), "");
}

TEST(SwapChar, ReplacesEveryOccurrence) {
  EXPECT_EQ(SwapChar("Files_for_all_", '_', ' '), "Files for all ");
  EXPECT_EQ(SwapChar("John Q Sysop", ' ', '_'), "John_Q_Sysop");
  EXPECT_EQ(SwapChar("", ' ', '_'), "");
  EXPECT_EQ(SwapChar("none", ' ', '_'), "none");
}

TEST(Format, LongTextsAreWrittenWhole) {
  const std::string big(5000, 'x');
  EXPECT_EQ(Format("%s|%d", big.c_str(), 7), big + "|7");
  EXPECT_EQ(Format("%s", ""), "");
}

const std::string kLongestName(kMaxBaseName, 'n');
const std::string kTooLongName(kMaxBaseName + 1, 'n');

TEST(SafeBaseName, KeepsOnlyTheLastPartAndRefusesBadNames) {
  struct Case {
    std::string_view name;
    const char* base;  // null: refused
  };
  const Case cases[] = {
      {"FILE.ZIP", "FILE.ZIP"},     {"C:\\FILES\\FILE.ZIP", "FILE.ZIP"},
      {"../../etc/passwd", "passwd"}, {"A:FILE", "FILE"},
      {"dir/", nullptr},            {"", nullptr},
      {"..", nullptr},              {"x\\..", nullptr},
      {".", nullptr},               {"bad\x01name", nullptr},
      {"tab\tname", nullptr},       {"...", "..."},
      {"M\x84r.txt", "M\x84r.txt"},
      // A control file line cannot carry a blank at the start of its value,
      // and a list never names a file with one at its end.
      {" LEAD.TXT", nullptr},       {"dir/ LEAD.TXT", nullptr},
      {"TRAIL.TXT ", nullptr},      {"IN SIDE.TXT", "IN SIDE.TXT"},
      {"DEL\x7F.TXT", nullptr},
      {kLongestName, kLongestName.c_str()}, {kTooLongName, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    const bool ok = SafeBaseName(c.name, out);
    EXPECT_EQ(ok, c.base != nullptr) << c.name;
    if (c.base) {
      EXPECT_EQ(out, c.base);
    }
  }
}

}  // namespace
}  // namespace qv
