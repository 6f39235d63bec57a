#include "core/status_mail.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FakeEnv;
using test::TempDir;

class StatusMailTest : public ::testing::Test {
 protected:
  StatusMailTest() : run(env, nullptr) {
    LocalTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 29;
    t.hour = 23;
    t.minute = 58;
    t.second = 30;
    env.SetNow(ClockFromLocal(t));
    dir.MakeDir("netmail");
    run.config.netmail = dir / "netmail/";
    run.config.address = {2, 240, 1, 0};
    run.config.sysop = "Karl Meier";
    run.log.Open(dir / "quarvelt.log");
  }

  // The one message the run left, with its header.
  std::string OnlyMessage(MsgHeader* header = nullptr) {
    auto area = MsgArea::Open(env, run.config.netmail);
    EXPECT_EQ(area->HighMsg(), 2u);
    auto message = area->OpenMsg(2);
    if (!message) return "(none)";
    std::string text;
    message->Read(header, 0, 100000, &text);
    return text;
  }

  TempDir dir;
  FakeEnv env;
  RunContext run;
};

TEST_F(StatusMailTest, OneGoodFileOf1000Bytes) {
  run.stats.errorFree = 1;
  run.stats.totalBytes = 1000;
  WriteStatusMail(run);
  MsgHeader h;
  EXPECT_EQ(OnlyMessage(&h),
            "QUARVELT Status Mail:\r\n"
            "\r\n"
            "    Errorfree files             : 1\r\n"
            "                       total of : 1000 Bytes\r\n"
            "\r\n"
            "\r\n"
            "--- Quarvelt 1.14\r");
  EXPECT_EQ(h.attributes, 0x0181u);
  EXPECT_EQ(h.fromName, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(h.toName, "Karl Meier");
  EXPECT_EQ(h.subject, "Status report");
  EXPECT_EQ(h.origin, run.config.address);
  EXPECT_EQ(h.destination, run.config.address);
  EXPECT_EQ(h.dateText, "29 Feb 24  23:58:30");
}

TEST_F(StatusMailTest, ManyPerFileLinesStillLeaveRoomForTheCounts) {
  for (int i = 0; i < 1000; ++i) run.status.Add("%-13s%-50s", "A.ZIP", "a file");
  run.stats.errorFree = 1000;
  run.stats.totalBytes = 64000;
  run.stats.sentToDownlinks = 1000;
  WriteStatusMail(run);
  const std::string text = OnlyMessage();
  EXPECT_LE(text.size(), StatusText::kCapacity + 64);
  const std::string tail =
      "    Errorfree files             : 1000\r\n"
      "                       total of : 64000 Bytes\r\n"
      "    Files sent to downlinks     : 1000\r\n"
      "\r\n"
      "\r\n"
      "--- Quarvelt 1.14\r";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(StatusMailTest, StatusLinesComeBeforeTheSummary) {
  run.status.Add("%-13s%-50s", "A.ZIP", "first file");
  run.status.Add("    Created Area: %s", "NEWAREA");
  run.stats.duplicate = 2;
  run.stats.sentToDownlinks = 3;
  run.config.sysop.clear();
  run.config.address = {2, 240, 1, 7};
  WriteStatusMail(run);
  MsgHeader h;
  EXPECT_EQ(OnlyMessage(&h),
            "QUARVELT Status Mail:\r\n"
            "\r\n"
            "A.ZIP        first file                                        \r\n"
            "    Created Area: NEWAREA\r\n"
            "    Duplicate files             : 2\r\n"
            "    Files sent to downlinks     : 3\r\n"
            "\r\n"
            "\r\n"
            "--- Quarvelt 1.14\r");
  EXPECT_EQ(h.toName, "Sysop");
  EXPECT_EQ(h.origin, (NodeAddress{2, 240, 1, 7}));
  EXPECT_EQ(h.destination, (NodeAddress{2, 240, 1, 7}));
}

TEST_F(StatusMailTest, NothingCollectedWritesNoMessage) {
  run.config.netmail = dir / "missing/";
  WriteStatusMail(run);
  EXPECT_TRUE(dir.List("netmail").empty());
  EXPECT_EQ(run.netmailArea, nullptr);
  EXPECT_EQ(dir.Read("quarvelt.log"), "");
}

TEST_F(StatusMailTest, BadNetmailPathIsLogged) {
  run.config.netmail = dir / "missing/";
  run.stats.badCrc = 1;
  WriteStatusMail(run);
  const std::string log = dir.Read("quarvelt.log");
  EXPECT_NE(log.find(" Illegal netmail path given, can't proceed correctly\r\n"), std::string::npos);
}

TEST_F(StatusMailTest, AreaWithNoNumberLeftIsLogged) {
  dir.Write("netmail/4294967295.msg", "");
  run.stats.badCrc = 1;
  WriteStatusMail(run);
  EXPECT_EQ(dir.List("netmail"), std::vector<std::string>{"4294967295.msg"});
  EXPECT_NE(dir.Read("quarvelt.log").find(" Can't write the status mail into " + dir / "netmail/"),
            std::string::npos);
}

TEST_F(StatusMailTest, UsesTheRunsOpenArea) {
  MsgArea* area = NetmailArea(run);
  ASSERT_NE(area, nullptr);
  run.stats.unknownSystem = 1;
  WriteStatusMail(run);
  EXPECT_EQ(run.netmailArea.get(), area);
  EXPECT_EQ(area->HighMsg(), 2u);
}

TEST(StatsSummaryTest, LinesInTheirOrderOnlyForCountsNotZero) {
  struct Case {
    RunStats stats;
    std::string lines;
  };
  RunStats all{1, 2, 3, 4, 5, 6, 7, 8, 9, 4000000000u, 65535, 0, 3, "2:240/2, 2:240/3", 0};
  RunStats totalOnly;
  totalOnly.totalBytes = 500;
  RunStats some;
  some.badPassword = 1;
  some.sentToDownlinks = 2;
  const Case cases[] = {
      {all,
       "    Files from unknown systems  : 1\r\n"
       "    Files with bad password     : 2\r\n"
       "    Files in unknown areas      : 3\r\n"
       "    Files from inactive users   : 4\r\n"
       "    Files from recv-only users  : 5\r\n"
       "    Files with bad CRC          : 6\r\n"
       "    Unmoveable files (disk full): 7\r\n"
       "    Duplicate files             : 8\r\n"
       "    Errorfree files             : 9\r\n"
       "                       total of : 4000000000 Bytes\r\n"
       "    Files sent to downlinks     : 65535\r\n"
       "    Files waiting to be sent    : 3\r\n"
       "               for the links of : 2:240/2, 2:240/3\r\n"},
      {totalOnly, ""},
      {some,
       "    Files with bad password     : 1\r\n"
       "    Files sent to downlinks     : 2\r\n"},
  };
  for (const Case& c : cases) {
    StatusText status;
    AddStatsSummary(c.stats, status);
    EXPECT_EQ(status.text(), c.lines.empty() ? "" : "QUARVELT Status Mail:\r\n\r\n" + c.lines);
  }
}

}  // namespace
}  // namespace qv
