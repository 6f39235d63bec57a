#include "core/node_address.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct ParseCase {
  std::string_view text;
  std::optional<NodeAddress> parsed;
  const char* formatted;  // what the parsed address formats back to
};

TEST(ParseAddress, AddressTable) {
  const ParseCase cases[] = {
      {"2:5020/1234", NodeAddress{2, 5020, 1234, 0}, "2:5020/1234"},
      {"2:5020/1234.5", NodeAddress{2, 5020, 1234, 5}, "2:5020/1234.5"},
      {"2:5020/1234.0", NodeAddress{2, 5020, 1234, 0}, "2:5020/1234"},
      // Empty digit runs read as 0.
      {"2:5020/", NodeAddress{2, 5020, 0, 0}, "2:5020/0"},
      {"2:5020/12.", NodeAddress{2, 5020, 12, 0}, "2:5020/12"},
      {":/", NodeAddress{0, 0, 0, 0}, "0:0/0"},
      {"007:0050/01.002", NodeAddress{7, 50, 1, 2}, "7:50/1.2"},
      {"5020/1234", std::nullopt, nullptr},
      {"2:5020", std::nullopt, nullptr},
      {"2:5020/1234 ", std::nullopt, nullptr},
      {"2:5020/12a", std::nullopt, nullptr},
      {" 2:5020/1234", std::nullopt, nullptr},
      {"-2:5020/1234", std::nullopt, nullptr},
      {"+2:5020/1234", std::nullopt, nullptr},
      {"2: 5020/1234", std::nullopt, nullptr},
      {"2::5020/1234", std::nullopt, nullptr},
      {"2:5020//1234", std::nullopt, nullptr},
      {"2:5020/1234.5.6", std::nullopt, nullptr},
      {"2:5020/1234@fidonet", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
      {":", std::nullopt, nullptr},
      {std::string_view("2:5020/1234\0", 12), std::nullopt, nullptr},
      {"2:5020/1\xb2", std::nullopt, nullptr},
  };
  for (const ParseCase& c : cases) {
    const auto parsed = ParseAddress(c.text);
    EXPECT_EQ(parsed, c.parsed) << "'" << c.text << "'";
    if (parsed && c.formatted) {
      EXPECT_EQ(FormatAddress(*parsed), c.formatted) << c.text;
    }
  }
}

// The text form prints the numbers signed, and a minus sign is not read back,
// so a number above 32767 is refused rather than kept as a negative one: a
// configuration rewritten with it could not be read any more.
TEST(ParseAddress, NumbersAbove32767AreRefused) {
  const ParseCase cases[] = {
      {"32767:32767/32767.32767", NodeAddress{32767, 32767, 32767, 32767},
       "32767:32767/32767.32767"},
      {"1:000032767/1", NodeAddress{1, 32767, 1, 0}, "1:32767/1"},
      {"32768:1/1", std::nullopt, nullptr},
      {"1:32768/1", std::nullopt, nullptr},
      {"1:65535/1", std::nullopt, nullptr},
      {"1:2/65536", std::nullopt, nullptr},
      {"1:2/3.65537", std::nullopt, nullptr},
      {"99999999999999999999:1/1", std::nullopt, nullptr},
  };
  for (const ParseCase& c : cases) {
    const auto parsed = ParseAddress(c.text);
    EXPECT_EQ(parsed, c.parsed) << c.text;
    if (parsed) {
      EXPECT_EQ(FormatAddress(*parsed), c.formatted) << c.text;
      EXPECT_EQ(ParseAddress(FormatAddress(*parsed)), parsed) << c.text;
    }
  }
}

TEST(NodeAddress, EqualOnlyInAllFourNumbers) {
  const NodeAddress a{2, 5020, 1234, 0};
  EXPECT_EQ(a, (NodeAddress{2, 5020, 1234, 0}));
  EXPECT_NE(a, (NodeAddress{2, 5020, 1234, 1}));
  EXPECT_NE(a, (NodeAddress{1, 5020, 1234, 0}));
  EXPECT_NE(a, (NodeAddress{2, 5021, 1234, 0}));
  EXPECT_NE(a, (NodeAddress{2, 5020, 1235, 0}));
}

TEST(FormatAddress, FitsTheLongestAddress) {
  EXPECT_EQ(FormatAddress({-32768, -32768, -32768, -32768}), "-32768:-32768/-32768.-32768");
}

}  // namespace
}  // namespace qv
