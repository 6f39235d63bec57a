#include "core/config.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ConfigLists, FindUserReturnsTheFirstOfEqualAddresses) {
  Config config;
  for (const char* name : {"first", "second"}) {
    User user;
    user.name = name;
    user.address = {2, 240, 5, 0};
    config.AddUser(std::move(user));
  }
  ASSERT_NE(config.FindUser({2, 240, 5, 0}), nullptr);
  EXPECT_EQ(config.FindUser({2, 240, 5, 0})->name, "first");
  EXPECT_EQ(config.FindUser({2, 240, 5, 1}), nullptr);
}

TEST(ConfigLists, SetLinkNeverAddsASecondLink) {
  Config config;
  User& user = config.AddUser(User{});
  Area area;
  area.tag = "Files";
  Area& stored = config.AddArea(std::move(area));
  Config::SetLink(stored, user, 0x0016);
  Config::SetLink(stored, user, 0x0012);
  ASSERT_EQ(stored.links.size(), 1u);
  EXPECT_EQ(stored.links[0].flags, 0x0012);
  EXPECT_EQ(config.FindArea("FILES"), &stored);
}

TEST(ConfigLists, GroupNumbersIgnoreLetterCase) {
  Config config;
  EXPECT_EQ(config.GroupNumber("autoadded"), 1);
  EXPECT_EQ(config.GroupNumber("Fido"), 2);
  EXPECT_EQ(config.GroupNumber("FIDO"), 2);
  EXPECT_EQ(config.GroupNumber("Other"), 3);
  ASSERT_NE(config.FindGroup("other"), nullptr);
  EXPECT_EQ(config.FindGroup("other")->number, 3);
  EXPECT_EQ(config.FindGroupByNumber(2)->name, "Fido");
  EXPECT_EQ(config.FindGroup("none"), nullptr);
}

}  // namespace
}  // namespace qv
