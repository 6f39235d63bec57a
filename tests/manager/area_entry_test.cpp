#include "manager/area_entry.h"

#include <gtest/gtest.h>

#include "manager/manager_test_support.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

Area AreaOf(const std::string& tag, const std::string& description) {
  Area area;
  area.tag = tag;
  area.description = description;
  return area;
}

// The entry an area gets when its description breaks into lines.
std::string Entry(char marker, const std::string& tag, const Lines& lines,
                  const std::string& end) {
  char head[64];
  std::snprintf(head, sizeof head, "  %c%-20s", marker, tag.c_str());
  std::string out = head;
  for (size_t i = 0; i < lines.size(); ++i)
    out += (i == 0 ? "" : end + std::string(23, ' ')) + lines[i];
  return out + end;
}

struct WrapCase {
  const char* name;
  size_t width;
  std::string description;
  Lines lines;
};

class AreaEntryWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(AreaEntryWrap, BreaksTheDescriptionAtTheWidth) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(FormatAreaEntry(AreaOf("FILES", c.description), ' ', c.width, "\n"),
            Entry(' ', "FILES", c.lines, "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaEntryWrap,
    testing::Values(
        WrapCase{"Empty", 50, "", {""}},
        WrapCase{"Short", 50, "Utilities for the node", {"Utilities for the node"}},
        WrapCase{"WordByWord",
                 20,
                 "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu",
                 {"alpha beta gamma", "delta epsilon zeta", "eta theta iota", "kappa lambda mu"}},
        // The last word never goes to a line of its own, however far it reaches.
        WrapCase{"LastWordStays", 20, "aaaa bbbb cccc ddddddddddddddddddddd",
                 {"aaaa bbbb cccc ddddddddddddddddddddd"}},
        WrapCase{"WordOfWidthMinusOneFits", 10, "123456789 x", {"123456789 x"}},
        // A word that alone reaches the width is cut after width - 1 characters.
        WrapCase{"LongWordIsCut", 10, "abcdefghijklmnop qr", {"abcdefghi", "jklmnop qr"}},
        WrapCase{"WordOfTheWidthIsCut", 10, "1234567890 x", {"123456789", "0 x"}},
        WrapCase{"LongWordCutTwice", 10, "abcdefghijklmnopqrstu vw",
                 {"abcdefghi", "jklmnopqr", "stu vw"}},
        // Blanks after a word count with its line; the next line starts past them.
        WrapCase{"RunsOfBlanks", 10, "abc    defgh ij", {"abc", "defgh ij"}},
        WrapCase{"TrailingBlanksStay", 10, "abc def   ", {"abc def   "}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(AreaEntry, LongDescriptionKeepsEveryCharacterInLinesBelowTheWidth) {
  std::string description;
  while (description.size() < 120) description += (description.empty() ? "" : " ") + std::string("wordxyz") + char('a' + description.size() % 26);
  for (const size_t width : {50u, 40u}) {
    const std::string entry = FormatAreaEntry(AreaOf("FILES", description), ' ', width, "\r");
    Lines lines;
    for (size_t start = 23; start < entry.size();) {
      const size_t end = entry.find('\r', start);
      lines.push_back(entry.substr(start, end - start));
      start = end + 1 + 23;
    }
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size()) {
        EXPECT_LT(lines[i].size(), width) << lines[i];
      }
      joined += (i == 0 ? "" : " ") + lines[i];
    }
    EXPECT_EQ(joined, description);
  }
}

TEST(AreaEntry, LongTagPushesTheDescriptionRight) {
  const std::string tag = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  EXPECT_EQ(FormatAreaEntry(AreaOf(tag, "Text"), '*', 50, "\n"), "  *" + tag + "Text\n");
}

TEST(AreaEntry, RobotWidthAndLineEnd) {
  const std::string description = "one two three four five six seven eight nine ten eleven";
  EXPECT_EQ(FormatAreaEntry(AreaOf("T", description), ' ', 40, "\r"),
            Entry(' ', "T", {"one two three four five six seven eight", "nine ten eleven"}, "\r"));
}

class AreaSelectionTest : public testing::Test {
 protected:
  AreaSelectionTest() {
    user = &config.AddUser(test::UserAt({2, 240, 1, 0}, (1u << 1) | (1u << 3)));
    other = &config.AddUser(test::UserAt({2, 240, 2, 0}));
    for (const auto& [tag, group, linked] :
         {std::tuple{"G1LINKED", 1, true}, {"G1FREE", 1, false}, {"G2LINKED", 2, true},
          {"G3FREE", 3, false}, {"G3LINKED", 3, true}}) {
      Area& area = config.AddArea(AreaOf(tag, "d"));
      area.group = static_cast<uint16_t>(group);
      area.links.push_back({other, 0});
      if (linked) area.links.push_back({user, 0});
    }
  }

  std::string Picked(AreaSelection selection) {
    std::string out;
    for (const ListedArea& listed : SelectAreas(config, *user, selection))
      out += std::string(1, listed.marker) + listed.area->tag + " ";
    return out;
  }

  Config config;
  User* user;
  User* other;
};

TEST_F(AreaSelectionTest, EachSelectionPicksItsAreasInOrder) {
  // Connected looks at links only, not at the groups.
  EXPECT_EQ(Picked(AreaSelection::kConnected), " G1LINKED  G2LINKED  G3LINKED ");
  EXPECT_EQ(Picked(AreaSelection::kAvailable), "*G1LINKED  G1FREE  G3FREE *G3LINKED ");
  EXPECT_EQ(Picked(AreaSelection::kAvailableNotConnected), " G1FREE  G3FREE ");
}

TEST_F(AreaSelectionTest, ListingHasItsHeadingAndAnEmptyLine) {
  EXPECT_EQ(FormatAreaListing(config, *other, AreaSelection::kAvailableNotConnected, 50, "\n"),
            "Areas available and not connected to 2:240/2:\n\n");
  EXPECT_EQ(FormatAreaListing(config, *user, AreaSelection::kConnected, 50, "\r"),
            "Areas connected to 2:240/1:\r\r" + Entry(' ', "G1LINKED", {"d"}, "\r") +
                Entry(' ', "G2LINKED", {"d"}, "\r") + Entry(' ', "G3LINKED", {"d"}, "\r"));
}

}  // namespace
}  // namespace qv
