#include "manager/link_edit.h"

#include <gtest/gtest.h>

#include "core/config_reader.h"
#include "core/config_writer.h"
#include "manager/manager_test_support.h"

namespace qv {
namespace {

class LinkEditTest : public testing::Test {
 protected:
  LinkEditTest() {
    Config& config = t.run.config;
    config.address = {2, 240, 100, 0};
    for (int16_t node = 1; node <= 3; ++node)
      users.push_back(&config.AddUser(test::UserAt({2, 240, node, 0})));
    Area area;
    area.tag = "FILES";
    area.path = "/files/";
    area.description = "Files";
    files = &config.AddArea(std::move(area));
  }

  std::string Line() const { return AreaLine(t.run.config, *files); }

  test::InterpreterRun t;
  std::vector<User*> users;
  Area* files;
};

TEST(NewLinkFlags, AreaDefaultBeforeUserDefaultBeforeNodeSettingBeforeFallback) {
  struct Case {
    uint16_t area, user, node, expected;
  } cases[] = {
      {kNoDefaultFlags, kNoDefaultFlags, kNoDefaultFlags, 0x0777},
      {kNoDefaultFlags, kNoDefaultFlags, kLinkWithTic, kLinkWithTic},
      {kNoDefaultFlags, kLinkReceives, kLinkWithTic, kLinkReceives},
      {kLinkSends, kLinkReceives, kLinkWithTic, kLinkSends},
      {kLinkSends, kNoDefaultFlags, kNoDefaultFlags, kLinkSends},
  };
  for (const Case& c : cases) {
    Area area;
    area.defaultLinkFlags = c.area;
    User user;
    user.defaultLinkFlags = c.user;
    Config config;
    config.newLinkFlags = c.node;
    EXPECT_EQ(NewLinkFlags(config, area, user, 0x0777), c.expected)
        << c.area << " " << c.user << " " << c.node;
  }
}

TEST_F(LinkEditTest, AddAppendsAndRemoveKeepsTheOrder) {
  for (User* user : users) ASSERT_EQ(AddLink(t.run, *files, *user, kLinkLettersStart), LinkAddResult::kAdded);
  EXPECT_TRUE(t.run.configChanged);
  t.run.configChanged = false;
  EXPECT_EQ(AddLink(t.run, *files, *users[1], kLinkReceives), LinkAddResult::kAlreadyActive);
  EXPECT_EQ(files->links[1].flags, kLinkLettersStart);
  EXPECT_FALSE(t.run.configChanged);

  EXPECT_EQ(RemoveLink(t.run, *files, *users[1]), LinkRemoveResult::kRemoved);
  EXPECT_TRUE(t.run.configChanged);
  ASSERT_EQ(files->links.size(), 2u);
  EXPECT_EQ(files->links[0].user, users[0]);
  EXPECT_EQ(files->links[1].user, users[2]);
  t.run.configChanged = false;
  EXPECT_EQ(RemoveLink(t.run, *files, *users[1]), LinkRemoveResult::kNotActive);
  EXPECT_FALSE(t.run.configChanged);
}

TEST_F(LinkEditTest, RemovingTheOnlyLinkThenAddingMakesItTheOnlyOne) {
  ASSERT_EQ(AddLink(t.run, *files, *users[0], kLinkLettersStart), LinkAddResult::kAdded);
  ASSERT_EQ(RemoveLink(t.run, *files, *users[0]), LinkRemoveResult::kRemoved);
  EXPECT_TRUE(files->links.empty());
  ASSERT_EQ(AddLink(t.run, *files, *users[2], kLinkLettersStart), LinkAddResult::kAdded);
  ASSERT_EQ(files->links.size(), 1u);
  EXPECT_EQ(files->links.back().user, users[2]);
}

TEST_F(LinkEditTest, FlagsThatWriteTheSameChangeNothing) {
  ASSERT_EQ(AddLink(t.run, *files, *users[0], kLinkReceives | kLinkSends | kLinkShortTic),
            LinkAddResult::kAdded);
  t.run.configChanged = false;
  struct Case {
    uint16_t flags;
    bool changed;
  } cases[] = {
      {kLinkReceives | kLinkSends | kLinkShortTic, false},
      // Netmail attach besides the short control file is written as S alone.
      {kLinkReceives | kLinkSends | kLinkShortTic | kLinkNetmailAttach, false},
      {kLinkReceives | kLinkShortTic, true},
  };
  for (const Case& c : cases) {
    t.run.configChanged = false;
    EXPECT_EQ(ReplaceLinkFlags(t.run, *files, *users[0], c.flags), LinkFlagsResult::kReplaced);
    EXPECT_EQ(files->links[0].flags, c.flags);
    EXPECT_EQ(t.run.configChanged, c.changed) << c.flags;
  }
  EXPECT_EQ(ReplaceLinkFlags(t.run, *files, *users[1], kLinkReceives), LinkFlagsResult::kNotActive);
}

TEST_F(LinkEditTest, ALinkThatWouldMakeTheLineTooLongIsNotAdded) {
  // The line is filled directly up to one link short of the end, each link
  // "2:240/NNNN " 11 characters; the last one that fits is added by AddLink.
  size_t length = Line().size();
  int16_t node = 1000;
  for (; length + 11 + 16 <= kMaxConfigLine; ++node, length += 11)
    Config::SetLink(*files, t.run.config.AddUser(test::UserAt({2, 240, node, 0})),
                    kLinkLettersStart);
  ASSERT_EQ(Line().size(), length);
  ASSERT_EQ(AddLink(t.run, *files, t.run.config.AddUser(test::UserAt({2, 240, node, 0})),
                    kLinkLettersStart),
            LinkAddResult::kAdded);
  t.run.configChanged = false;
  const std::string before = Line();
  User& last = t.run.config.AddUser(test::UserAt({32000, 32000, 32000, 32000}));
  EXPECT_EQ(AddLink(t.run, *files, last, kLinkLettersStart), LinkAddResult::kLineTooLong);
  EXPECT_EQ(Line(), before);
  EXPECT_FALSE(t.run.configChanged);
  EXPECT_FALSE(files->FindLink(last));
  // Letters that lengthen an existing link are refused the same way.
  EXPECT_EQ(ReplaceLinkFlags(t.run, *files, *files->links.back().user, kLinkPacked),
            before.size() + 3 > kMaxConfigLine ? LinkFlagsResult::kLineTooLong
                                               : LinkFlagsResult::kReplaced);
  EXPECT_LE(Line().size(), kMaxConfigLine);
}

}  // namespace
}  // namespace qv
