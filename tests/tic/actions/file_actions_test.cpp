// The file actions in this process, where what they queue for announcement
// can be read back, and the directory rules SEND's words follow.
#include "tic/actions/file_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tic/outbound_node.h"

namespace qv::test {
namespace {

class FileActionsTest : public testing::Test {
 protected:
  FileActionsTest() {
    dir().MakeDir("area");
    node.env.Spare(dir() / "quarvelt.log");
    Area a;
    a.tag = "UTILS";
    a.path = dir() / "area/";
    a.aka = {2, 240, 1, 0};
    a.options = kAreaAnnounce;
    a.announceAreas = {"FILEANN"};
    area = &node.run.config.AddArea(std::move(a));
    AnnounceInit(node.run, queue);
  }
  const TempDir& dir() const { return node.dir; }
  void File(const std::string& name, int64_t date) {
    dir().Write("area/" + name, "data of " + name);
    ASSERT_TRUE(node.env.SetFileTime(dir() / ("area/" + name), date));
  }
  // The names of the files queued, in order.
  std::vector<std::string> Announced() const {
    std::vector<std::string> names;
    for (const AnnouncementMessage& message : queue.messages)
      for (size_t at = 0; (at = message.text.find(" File: ", at)) != std::string::npos; ++at)
        names.push_back(message.text.substr(at + 7, message.text.find(' ', at + 7) - at - 7));
    return names;
  }

  OutboundNode node;
  Area* area = nullptr;
  AnnounceQueue queue;
};

const int64_t kMidnight = ClockFromLocal({2026, 12, 20, 0, 0, 0});

TEST_F(FileActionsTest, AnnounceQueuesTheFilesFromTheCutOffOn) {
  dir().Write("area/FILES.BBS",
              "EARLY.ZIP    a second before the day\r\n"
              "ONTIME.ZIP   at midnight\r\n"
              "             continued\r\n"
              "MISSING.ZIP  not there\r\n"
              "LATE.ZIP     later\r\n");
  File("EARLY.ZIP", kMidnight - 1);
  File("ONTIME.ZIP", kMidnight);
  File("LATE.ZIP", kMidnight + 86400 * 3);
  AnnounceArea(node.run, queue, *area, kMidnight);
  EXPECT_EQ(Announced(), (std::vector<std::string>{"ONTIME.ZIP", "LATE.ZIP"}));
  // A missing file is passed over without a word.
  EXPECT_TRUE(node.LogLines().empty());
  AnnounceArea(node.run, queue, *area, 0);
  EXPECT_EQ(Announced().size(), 5u);
}

TEST_F(FileActionsTest, AnnounceWithoutAnnounceTagsSaysSo) {
  area->announceAreas.clear();
  dir().Write("area/FILES.BBS", "LATE.ZIP     later\r\n");
  File("LATE.ZIP", kMidnight);
  AnnounceArea(node.run, queue, *area, 0);
  EXPECT_TRUE(queue.messages.empty());
  EXPECT_EQ(node.LogLines(), std::vector<std::string>{"Don't know how to announce in area 'UTILS'"});
}

// Links that are inactive or do not receive get nothing; the announcement
// is queued all the same, and only for an announcing area.
TEST_F(FileActionsTest, HatchWithoutReceivingLinksStillAnnounces) {
  User& idle = node.AddUser({2, 240, 7, 0}, kUserInactive);
  User& reader = node.AddUser({2, 240, 8, 0});
  Config::SetLink(*area, idle, kLinkReceives | kLinkSends | kLinkWithTic);
  Config::SetLink(*area, reader, kLinkSends | kLinkWithTic);
  dir().Write("area/FILES.BBS", "NEW.ZIP      new\r\n");
  File("NEW.ZIP", kMidnight);
  for (const bool announces : {true, false}) {
    SCOPED_TRACE(announces);
    queue.messages.clear();
    area->options = announces ? kAreaAnnounce : 0;
    EXPECT_EQ(HatchFile(node.run, node.out, queue, *area, HatchRequest{"NEW.ZIP", {}, {}, {}}), HatchResult::kHatched);
    EXPECT_EQ(Announced(), announces ? std::vector<std::string>{"NEW.ZIP"}
                                     : std::vector<std::string>{});
  }
  EXPECT_TRUE(dir().List("mail").empty());
  // Nothing is sent; only the sending record of the announcement waits in
  // the hold directory for the packet.
  for (const std::string& name : dir().List("hold"))
    EXPECT_TRUE(name.ends_with(".QVS") || name.starts_with(".qv-")) << name;
  EXPECT_EQ(node.LogLines(), (std::vector<std::string>{"Hatching file NEW.ZIP", "Hatching file NEW.ZIP"}));
}

TEST_F(FileActionsTest, AreaLiesInFollowsTheRulesOfLinuxPaths) {
  dir().MakeDir("files/nodelist");
  ASSERT_EQ(::symlink((dir() / "files").c_str(), (dir() / "linked").c_str()), 0);
  const std::string area = dir() / "files/nodelist/";
  const struct {
    std::string dir;
    bool in;
  } cases[] = {
      {"", true},
      {dir() / "files/", true},
      {dir() / "files/nodelist/", true},
      {dir() / "files//nodelist/", true},
      {dir() / "./files/", true},
      {dir() / "linked/", true},           // the same directory by a link
      {dir() / "files/nodelist/../", true},
      {dir() / "FILES/", false},           // letter case counts
      {dir() / "fil/", false},             // a whole directory, not the start of a name
      {dir() / "files/nodelist/sub/", false},
      {dir() / "missing/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AreaLiesIn(node.env, area, c.dir), c.in) << c.dir;
}

}  // namespace
}  // namespace qv::test
