#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardMatch, EightThreeRules) {
  const MatchCase cases[] = {
      {"*.TIC", "tk123456.tic", true},   {"*.TIC", "TK123456.TIC", true},
      {"*.TIC", "file.tic.bak", false},  {"*.ZR?", "2B3C4D5E.ZRP", true},
      {"*.ZR?", "2b3c4d5e.zr", false},   {"*.*", "README", true},
      {"OUTBOUND.*", "OUTBOUND", true},  {"OUTBOUND.*", "outbound.002", true},
      {"OUTBOUND.*", "OUTBOUNDX", false}, {"*.?LO", "00f00064.flo", true},
      {"*.?LO", "00f00064.lo", false},   {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},        {"*", "", true},
      // A star in the name is a character like any other.
      {"*", "*a", true},                 {"*a", "*a", true},
      {"a*", "a*b", true},               {"*b", "*ab", true},
      {"*.*", "*.ZIP", true},            {"?*", "*", true},
      {"*X", "*", false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(WildcardMatch, ManyStarsStayFast) {
  const std::string name(5000, 'a');
  EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*b", name));
}

TEST(CompareNoCase, OrdersAsciiWithoutCase) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_TRUE(EqualsNoCase("Files", "fILES"));
  EXPECT_FALSE(EqualsNoCase("Files", "File"));
}

}  // namespace
}  // namespace qv
