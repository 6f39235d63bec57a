/*
 * Checks how announced files are gathered into messages in the queue, before any packet is
 * written, and how template files are read. The fixture holds one area that tests copy and vary.
 * Init must come first, as it empties the queue and loads the templates and the footer's length,
 * and each Announce then either adds to a message in the queue or starts another. The last test
 * calls LoadTemplateFile directly on awkward files.
 */
#include "tic/announce/announce_queue.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

class AnnounceQueueTest : public ::testing::Test {
 protected:
  AnnounceQueueTest() {
    // 20:05 has to show as 08:05PM in the message header.
    env.SetNow(ClockFromLocal({2026, 12, 24, 20, 5, 9}));
    run.config.groups = {{"AutoAdded", 1}, {"Nodelists", 2}, {"Utilities", 3}};
    area.tag = "NODEDIFF";
    area.group = 2;
    area.aka = {2, 240, 100, 0};
    area.options = kAreaAnnounce;
    area.announceAreas = {"fileann"};
  }
  // Called by the tests once run.config is as they want it, because the templates are loaded from
  // the paths set there.
  void Init() { AnnounceInit(run, queue); }
  TicInfo File(const std::string& name, const std::string& desc = "A file") {
    TicInfo tic;
    tic.area = area.tag;
    tic.file = name;
    tic.size = 1234;
    tic.origin = {2, 240, 5, 0};
    tic.desc = desc;
    return tic;
  }
  // The tic carries the tag of the fixture's area whatever area is passed, so what varies is the
  // echo tags, group and address of that area.
  void Announce(const std::string& name, const Area& from) {
    AnnounceFile(run, queue, File(name), from);
  }

  test::TempDir dir;
  test::FakeEnv env;
  RunContext run{env, nullptr};
  Area area;
  AnnounceQueue queue;
};

TEST_F(AnnounceQueueTest, DefaultTemplatesMakeTheMessage) {
  Init();
  Announce("DEMO.ZIP", area);
  ASSERT_EQ(queue.messages.size(), 1u);
  const AnnouncementMessage& message = queue.messages[0];
  EXPECT_EQ(message.echoTag, "FILEANN");
  // The footer is not part of the queued text; only its length is known here, and room is kept for
  // it.
  EXPECT_EQ(message.text,
            "The following files arrived at 2:240/100 on 12-24-26 08:05PM:\r\r"
            " File: DEMO.ZIP (1234 bytes), Area: NODEDIFF, Origin: 2:240/5\r"
            " Desc: A file\r\r");
  EXPECT_EQ(message.filesInMessage, 1);
  EXPECT_EQ(message.part, 1);
  EXPECT_EQ(message.totalParts, 1);
  EXPECT_EQ(message.groupName, "Nodelists");
  EXPECT_EQ(message.aka, area.aka);
}

TEST_F(AnnounceQueueTest, AnnCountSplitsIntoParts) {
  run.config.annCount = 2;
  Init();
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}) Announce(name, area);
  ASSERT_EQ(queue.messages.size(), 3u);
  // Five files at two to a message: A and B, C and D, then E alone.
  const uint16_t files[] = {2, 2, 1};
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(queue.messages[i].part, i + 1);
    // The first part already tells the full count of 3, so parts queued earlier are brought up to
    // date when another is added.
    EXPECT_EQ(queue.messages[i].totalParts, 3);
    EXPECT_EQ(queue.messages[i].filesInMessage, files[i]);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // each part opens with the header of its own.
    EXPECT_EQ(queue.messages[i].text.rfind("The following files", 0), 0u) << i;
  }
  EXPECT_NE(queue.messages[2].text.find("E.ZIP"), std::string::npos);
}

// Areas share a message only with the same echo tag (any case), group and
// address; each echo tag of an area gets the file.
TEST_F(AnnounceQueueTest, WhichAreasShareAMessage) {
  Init();
  Area sameGroup = area;
  sameGroup.announceAreas = {"FileAnn", "OTHERANN"};
  Area otherGroup = area;
  otherGroup.group = 3;
  Area otherAka = area;
  otherAka.aka = {2, 240, 100, 7};
  Area noGroup = area;
  // No configured group has number 9, so the message has no group and an empty group name, yet two
  // files of such an area still share it.
  noGroup.group = 9;
  Announce("A.ZIP", area);
  Announce("B.ZIP", sameGroup);
  Announce("C.ZIP", otherGroup);
  Announce("D.ZIP", otherAka);
  Announce("E.ZIP", noGroup);
  Announce("F.ZIP", noGroup);
  // A starts message 0. B joins it under FileAnn and starts message 1 under OTHERANN. C differs in
  // group and D in address, giving 2 and 3. E starts message 4, which F joins.
  ASSERT_EQ(queue.messages.size(), 5u);
  const struct {
    const char* tag;
    uint16_t files;
    const char* groupName;
  } expected[] = {{"FILEANN", 2, "Nodelists"}, {"OTHERANN", 1, "Nodelists"},
                  {"FILEANN", 1, "Utilities"}, {"FILEANN", 1, "Nodelists"}, {"FILEANN", 2, ""}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(queue.messages[i].echoTag, expected[i].tag) << i;
    EXPECT_EQ(queue.messages[i].filesInMessage, expected[i].files) << i;
    EXPECT_EQ(queue.messages[i].groupName, expected[i].groupName) << i;
    EXPECT_EQ(queue.messages[i].totalParts, 1) << i;
  }
  EXPECT_FALSE(queue.messages[4].group.has_value());
  EXPECT_EQ(queue.messages[3].aka, otherAka.aka);
}

// A message holds at most 32000 bytes with its footer: the file that does
// not fit starts the next part, and one file too big for any message is
// cut rather than lost or spilled.
TEST_F(AnnounceQueueTest, FullMessageStartsTheNextPart) {
  // High enough that only the size of the text can split the messages.
  run.config.annCount = 1000;
  Init();
  for (int i = 0; i < 12; ++i)
    AnnounceFile(run, queue, File("F" + std::to_string(i) + ".ZIP", std::string(5000, 'x')), area);
  AnnounceFile(run, queue, File("HUGE.ZIP", std::string(40000, 'h')), area);
  // Seven descriptions alone would be 35000 bytes, over the limit of 32000, so the twelve files
  // need at least two parts and HUGE.ZIP one more.
  ASSERT_GE(queue.messages.size(), 3u);
  int files = 0;
  for (const AnnouncementMessage& message : queue.messages) {
    EXPECT_LE(message.text.size() + queue.footerLength, kMaxAnnouncementText);
    EXPECT_EQ(message.totalParts, queue.messages.size());
    files += message.filesInMessage;
  }
  // Twelve files and the huge one: none is lost or counted twice at a split.
  EXPECT_EQ(files, 13);
  EXPECT_EQ(queue.messages.back().filesInMessage, 1);
  EXPECT_NE(queue.messages.back().text.find("HUGE.ZIP"), std::string::npos);
  // The cut file fills its message exactly, up to the room kept for the footer.
  EXPECT_EQ(queue.messages.back().text.size() + queue.footerLength, kMaxAnnouncementText);
}

TEST_F(AnnounceQueueTest, InitEmptiesTheQueue) {
  Init();
  Announce("A.ZIP", area);
  Init();
  EXPECT_TRUE(queue.messages.empty());
}

TEST_F(AnnounceQueueTest, TemplatesComeFromTheirFiles) {
  dir.Write("head.txt", "Hello %A\r\n\r\n");
  dir.Write("file.txt", "%-FN\n");
  dir.Write("foot.txt", "Bye\r\n");
  run.config.annHeader = dir / "head.txt";
  run.config.annText = dir / "file.txt";
  run.config.annFooter = dir / "foot.txt";
  Init();
  // Line ends change twice: CR LF in the file is a single LF in the template, and that becomes CR
  // in the message text checked below.
  EXPECT_EQ(queue.templates.header, "Hello %A\n\n");
  EXPECT_EQ(queue.templates.footer, "Bye\n");
  EXPECT_EQ(queue.footerLength, 4u);
  Announce("A.ZIP", area);
  EXPECT_EQ(queue.messages[0].text, "Hello 2:240/100\r\rFN\r");  // "%-" is no code
}

TEST(AnnounceTemplates, OddFilesStayWithinTheLimit) {
  test::TempDir dir;
  test::FakeEnv env;
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i % 256);
  dir.Write("binary", binary);
  // A single line far longer than the limit: it is cut, and the line after it is not reached.
  dir.Write("long", std::string(1 << 20, 'L') + "\r\nnext\r\n");
  // CRs directly before an LF go, however many there are, while a CR with no LF behind it stays:
  // the three after "a" vanish, those after "b" and "c" do not.
  dir.Write("crs", "a\r\r\r\nb\rc\r");
  dir.Write("zeros", std::string(100000, '\0'));
  dir.MakeDir("dir");
  const struct {
    const char* name;
    std::string expected;  // empty: only the length is checked
  } cases[] = {
      {"long", std::string(kMaxTemplateLength, 'L')},
      {"crs", "a\nb\rc\r"},
      {"zeros", ""},
      {"binary", ""},
  };
  for (const auto& c : cases) {
    const std::string templ = LoadTemplateFile(env, dir / c.name, "fallback");
    EXPECT_LE(templ.size(), kMaxTemplateLength) << c.name;
    // Zero bytes are dropped rather than kept in the template.
    EXPECT_EQ(templ.find('\0'), std::string::npos) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(templ, c.expected) << c.name;
    }
  }
  // 12 of the 3000 bytes are zeros, and the 2988 left still reach the limit, so the result has
  // exactly the greatest length.
  EXPECT_EQ(LoadTemplateFile(env, dir / "binary", "").size(), kMaxTemplateLength);
  // No such file, a directory and an empty path all give the fallback.
  for (const std::string& missing : {dir / "none", dir / "dir", std::string()})
    EXPECT_EQ(LoadTemplateFile(env, missing, "fallback"), "fallback") << missing;
}

}  // namespace
}  // namespace qv
