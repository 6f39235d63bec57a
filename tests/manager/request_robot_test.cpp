#include "manager/request_robot.h"

#include <gtest/gtest.h>

#include "core/config_writer.h"
#include "manager/robot_test_support.h"

namespace qv {
namespace {

using test::RobotNode;

TEST(RobotNames, AnyLetterCaseAndTrailingBlanksOfEveryAlias) {
  struct Case {
    const char* toName;
    bool withRaidAlias;
    bool processed;
  };
  const Case cases[] = {
      {"Quarvelt", false, true},  {"quarvelt ", false, true}, {"QUARVELT\t \t", false, true},
      {"RAID", true, true},       {"raid  ", true, true},     {"RAID", false, false},
      {" Quarvelt", false, false}, {"Sysop", true, false},    {"", false, false},
  };
  for (const Case& c : cases) {
    RobotNode node;
    if (c.withRaidAlias) node.run().config.raidAliases.push_back("Raid");
    const uint32_t number = node.Put({2, 250, 1, 0}, c.toName, "SECRET", "+FILES\r");
    const std::string before = node.Files().at(number);
    node.Run();
    EXPECT_EQ(node.Files().count(number), c.processed ? 0u : 1u) << c.toName;
    EXPECT_EQ(node.area("FILES").links.size(), c.processed ? 1u : 0u) << c.toName;
    EXPECT_EQ(node.Logged("Processing request from 2:250/1"), c.processed) << c.toName;
    if (!c.processed) {
      EXPECT_EQ(node.Files().at(number), before) << c.toName;
    }
  }
}

TEST(RequestSender, RejectedRequestsStayUntouchedAndUnanswered) {
  struct Case {
    NodeAddress from;
    const char* subject;
    const char* logLine;
  };
  const Case cases[] = {
      {{3, 3, 3, 0}, "SECRET", "Message to RAID from unknown user 3:3/3"},
      // A point of this node without a user under either form: the form
      // looked up last is named.
      {{2, 250, 100, 9}, "SECRET", "Message to RAID from unknown user 2:999/9"},
      {{2, 250, 1, 0}, "", "Missing password in message to RAID from user 2:250/1"},
      {{2, 250, 1, 0}, " \t ", "Missing password in message to RAID from user 2:250/1"},
      {{2, 250, 1, 0}, "GUESSED -L", "Wrong password in message to RAID from user 2:250/1"},
      // Another system's password is no password of this one.
      {{2, 250, 1, 0}, "OTHER", "Wrong password in message to RAID from user 2:250/1"},
  };
  for (const Case& c : cases) {
    RobotNode node;
    const uint32_t number = node.Put(c.from, "Quarvelt", c.subject, "+FILES\r%LIST\r");
    const auto before = node.Files();
    node.Run();
    EXPECT_EQ(node.Files(), before) << c.logLine;
    EXPECT_TRUE(node.Replies().empty()) << c.logLine;
    EXPECT_TRUE(node.area("FILES").links.empty()) << c.logLine;
    EXPECT_EQ(node.t.LogLines(), std::vector<std::string>{c.logLine});
    EXPECT_EQ(node.t.dir.Read("quarvelt.log").find("GUESSED"), std::string::npos);
    EXPECT_EQ(node.processed, RequestsProcessed::kNone);
    (void)number;
  }
}

TEST(RequestSender, PasswordInAnyLetterCase) {
  RobotNode node;
  node.Put({2, 250, 1, 0}, "Quarvelt", "secret", "+FILES\r");
  node.Run();
  EXPECT_EQ(node.area("FILES").links.size(), 1u);
  EXPECT_EQ(node.processed, RequestsProcessed::kSome);
}

TEST(RequestSender, BothPointFormsAndZoneZero) {
  struct Case {
    NodeAddress from;
    const char* password;
    NodeAddress user;
  };
  const Case cases[] = {
      {{2, 999, 5, 0}, "POINT5", {2, 250, 100, 5}},  // configured under its node
      {{2, 250, 100, 7}, "POINT7", {2, 999, 7, 0}},  // configured on the PointNet
      {{2, 250, 100, 5}, "POINT5", {2, 250, 100, 5}},
      {{0, 250, 1, 0}, "SECRET", {2, 250, 1, 0}},  // zone 0: the node's own
  };
  for (const Case& c : cases) {
    RobotNode node;
    node.Put(c.from, "Quarvelt", c.password, "FILES\r");
    node.Run();
    const auto replies = node.Replies();
    ASSERT_EQ(replies.size(), 1u) << FormatAddress(c.from);
    EXPECT_EQ(replies[0].header.destination, c.user) << FormatAddress(c.from);
    EXPECT_EQ(replies[0].text.substr(0, 15), "Added to FILES\r");
    ASSERT_EQ(node.area("FILES").links.size(), 1u);
    EXPECT_EQ(node.area("FILES").links[0].user->address, c.user);
  }
}

TEST(RequestSender, WithoutPointNetAPointHasOneFormOnly) {
  RobotNode node;
  node.run().config.pointNet = -1;
  // A net number of 65535 reads as -1, the value of an unset PointNet.
  node.Put({2, -1, 5, 0}, "Quarvelt", "POINT5", "FILES\r");
  node.Put({2, 250, 100, 7}, "Quarvelt", "POINT7", "FILES\r");
  node.Run();
  EXPECT_TRUE(node.Replies().empty());
  EXPECT_TRUE(node.Logged("Message to RAID from unknown user 2:-1/5"));
  EXPECT_TRUE(node.Logged("Message to RAID from unknown user 2:250/100.7"));
}

TEST(ReplyHeader, FromTheRobotToTheSenderInItsZone) {
  RobotNode node;
  node.run().config.AddUser([] {
    User user;
    user.password = "Z3";
    user.address = {3, 30, 3, 0};
    user.groups = 0x4;
    return user;
  }());
  node.area("NODEDIFF").aka = {3, 30, 100, 0};
  node.Put({3, 30, 3, 0}, "Quarvelt", "Z3", "FILES\r", "Eva Gross");
  node.Request("FILES\r");
  node.Run();
  const auto replies = node.Replies();
  ASSERT_EQ(replies.size(), 2u);
  const MsgHeader& zone3 = replies[0].header;
  EXPECT_EQ(zone3.toName, "Eva Gross");
  EXPECT_EQ(zone3.fromName, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(zone3.subject, "Your recent request");
  EXPECT_EQ(zone3.origin, (NodeAddress{3, 30, 100, 0}));
  EXPECT_EQ(zone3.destination, (NodeAddress{3, 30, 3, 0}));
  EXPECT_EQ(zone3.attributes, 0x181u);
  EXPECT_EQ(replies[1].header.origin, (NodeAddress{2, 250, 100, 0}));
  EXPECT_EQ(replies[1].header.toName, "Karl Meier");
}

TEST(RequestOptions, AnswersInTheirFixedOrderBeforeTheLines) {
  RobotNode node;
  node.t.dir.Write("help.txt", "How to use the robot\n");
  node.run().config.helpFile = node.t.dir / "help.txt";
  node.Request("+FILES\r", " -h -x -L");
  node.Request("+NODEDIFF\r", "\t-q");
  node.Run();
  const std::string text = node.ReplyText();
  const size_t list = text.find("Areas available to 2:250/1:\r\r");
  const size_t help = text.find("How to use the robot\r");
  const size_t added = text.find("Added to FILES\r");
  const size_t query = text.find("Areas connected to 2:250/1:\r\r   FILES ");
  const size_t added2 = text.find("Added to NODEDIFF\r");
  ASSERT_NE(list, std::string::npos) << text;
  EXPECT_LT(list, help);
  EXPECT_LT(help, added);
  // The second request sees the link the first one made.
  EXPECT_LT(added, query);
  EXPECT_LT(query, added2);
}

// The reply lines a request text gets from 2:250/1 (groups AutoAdded and
// FIDO), tear line left out.
struct LinesCase {
  const char* text;
  const char* reply;
};

TEST(RequestLines, AnswersToEachKindOfLine) {
  const LinesCase cases[] = {
      {"+FILES\r", "Added to FILES\r"},
      {"FILES\r", "Added to FILES\r"},
      {"files\r", "Added to FILES\r"},
      {"FILES", "Added to FILES\r"},  // no CR at the end
      {"FILES\rFILES\r", "Added to FILES\rAlready active in area FILES\r"},
      {"+ FILES\r", "Can't add to unknown area/group  FILES\r"},
      {"SECRETS\r", "Can't add to unknown area/group SECRETS\r"},    // outside the groups
      {"-SECRETS\r", "Can't remove from unknown area/group SECRETS\r"},
      {"PRIVATE\r", "Can't add to unknown area/group PRIVATE\r"},    // a group outside them
      {"fido\r", "Added to FILES\rAdded to NODEDIFF\r"},             // a group
      {"-FILES\r", "You aren't active in area FILES\r"},
      {"+FILES\r-FILES\r", "Added to FILES\rRemoved from FILES\r"},
      {"-NOSUCH\r", "Can't remove from unknown area/group NOSUCH\r"},
      {"FILES\r---\rNODEDIFF\r", "Added to FILES\r"},
      {"---Tear\rFILES\r", ""},
      {"\x01MSGID: 2:250/1 1\rFILES\r", "Added to FILES\r"},
      {"\r\r  \rUTILS\r", "Added to UTILS\r"},
      {"%+ALL\r", "Link ALL is not supported right now...\r"},
      {"%LIST ALL\r", "Unknown command '%LIST ALL'\r"},
      {"%bogus\r", "Unknown command '%bogus'\r"},
      {"%unlinked\rFILES\r%Query\r",
       "Areas available and not connected to 2:250/1:\r\r"
       "   FILES               Files of all kinds\r"
       "   NODEDIFF            Weekly nodelist differences\r"
       "   UTILS               Utilities\r"
       "Added to FILES\r"
       "Areas connected to 2:250/1:\r\r"
       "   FILES               Files of all kinds\r"},
      {"UTILS\r%list\r",
       "Added to UTILS\r"
       "Areas available to 2:250/1:\r\r"
       "   FILES               Files of all kinds\r"
       "   NODEDIFF            Weekly nodelist differences\r"
       "  *UTILS               Utilities\r"},
      {"%HELP\r", "Sorry, no help available (yet?)\r"},
  };
  for (const LinesCase& c : cases) {
    RobotNode node;
    node.Request(c.text);
    node.Run();
    EXPECT_EQ(node.ReplyText(), c.reply) << c.text;
  }
}

TEST(RequestLines, UnknownNamesAreLoggedAndTheOtherLinesCarriedOut) {
  RobotNode node;
  node.Request("SECRETS\r-NOSUCH\rFILES\r");
  node.Run();
  EXPECT_EQ(node.t.LogLines(), (std::vector<std::string>{
                                   "Processing request from 2:250/1",
                                   "Can't add user 2:250/1 to unknown area SECRETS",
                                   "Can't remove user 2:250/1 from unknown area NOSUCH",
                                   "Adding user 2:250/1 to area FILES",
                                   "Finished processing user 2:250/1",
                               }));
  EXPECT_EQ(node.area("FILES").links.size(), 1u);
  EXPECT_TRUE(node.area("SECRETS").links.empty());
}

TEST(RequestLines, ListingEntriesWrapAtFortyColumns) {
  RobotNode node;
  node.area("FILES").description =
      "Files of all kinds for every system of the net and beyond it";
  node.Request("%QUERY\r");
  node.area("FILES").links.push_back({&node.user(0), kLinkReceives});
  node.Run();
  EXPECT_EQ(node.ReplyText(),
            "Areas connected to 2:250/1:\r\r"
            "   FILES               Files of all kinds for every system of\r"
            "                       the net and beyond it\r");
}

TEST(RequestLines, HelpFileLinesInPiecesOf96) {
  RobotNode node;
  const std::string longLine(200, 'h');
  node.t.dir.Write("help.txt", "First line\r\n\r\n" + longLine + "\n");
  node.run().config.helpFile = node.t.dir / "help.txt";
  node.Request("%help\r");
  node.Run();
  EXPECT_EQ(node.ReplyText(), "First line\r\r" + longLine.substr(0, 96) + "\r" +
                                  longLine.substr(96, 96) + "\r" + longLine.substr(192) + "\r");
}

TEST(RequestLinks, MinusAllTakesOutOnlyTheSendersOwnLinks) {
  RobotNode node;
  Area& files = node.area("FILES");
  files.links = {{&node.user(1), kLinkReceives}, {&node.user(0), kLinkReceives},
                 {&node.user(2), kLinkReceives | kLinkSends}};
  // A link outside the user's groups goes too.
  node.area("SECRETS").links = {{&node.user(0), kLinkReceives}};
  node.Request("%-ALL\r");
  node.Run();
  EXPECT_EQ(node.ReplyText(), "Removed from FILES\rRemoved from SECRETS\r");
  ASSERT_EQ(files.links.size(), 2u);
  EXPECT_EQ(files.links[0].user, &node.user(1));
  EXPECT_EQ(files.links[1].user, &node.user(2));
  EXPECT_EQ(files.links[1].flags, kLinkReceives | kLinkSends);
  EXPECT_TRUE(node.area("SECRETS").links.empty());
  EXPECT_TRUE(node.run().configChanged);
}

TEST(RequestLinks, PlusAllChangesNothing) {
  RobotNode node;
  node.Request("%+all\r");
  node.Run();
  for (const auto& area : node.run().config.areas) EXPECT_TRUE(area->links.empty());
  EXPECT_FALSE(node.run().configChanged);
}

TEST(RequestLinks, NewLinkFlags) {
  struct Case {
    uint16_t areaDefault;
    uint16_t userDefault;
    uint16_t flags;
  };
  const Case cases[] = {
      {kNoDefaultFlags, kNoDefaultFlags, kLinkReceives | kLinkWithTic | kLinkPacked},
      {kNoDefaultFlags, kLinkReceives | kLinkSends, kLinkReceives | kLinkSends},
      {kLinkReceives, kLinkReceives | kLinkSends, kLinkReceives},
  };
  for (const Case& c : cases) {
    RobotNode node;
    node.area("FILES").defaultLinkFlags = c.areaDefault;
    node.user(0).defaultLinkFlags = c.userDefault;
    node.Request("FILES\r");
    node.Run();
    ASSERT_EQ(node.area("FILES").links.size(), 1u);
    EXPECT_EQ(node.area("FILES").links[0].flags, c.flags);
    EXPECT_TRUE(node.run().configChanged);
  }
}

TEST(RequestLinks, DefaultLinkIsWrittenPackedAndReceiveOnly) {
  RobotNode node;
  node.Request("FILES\r");
  node.Run();
  const std::string line = AreaLine(node.run().config, node.area("FILES"));
  EXPECT_NE(line.find(" >P2:250/1"), std::string::npos) << line;
}

TEST(RequestFlow, EmptyRequestIsDeletedWithoutReply) {
  for (const char* text : {"", "\r\r", "\x01PID: X\r"}) {
    RobotNode node;
    const uint32_t number = node.Request(text);
    node.Run();
    EXPECT_EQ(node.Files().count(number), 0u);
    EXPECT_TRUE(node.Replies().empty());
    EXPECT_TRUE(node.Logged("Finished processing user 2:250/1"));
    EXPECT_EQ(node.processed, RequestsProcessed::kSome);
  }
}

TEST(RequestFlow, SeveralRequestsInARowAndOtherMailBetween) {
  RobotNode node;
  const uint32_t first = node.Request("FILES\r");
  const uint32_t mail = node.Put({2, 250, 2, 0}, "Sysop", "Hello", "Just text\r");
  const uint32_t second = node.Put({2, 250, 2, 0}, "Quarvelt", "OTHER", "NODEDIFF\r");
  const uint32_t third = node.Request("-FILES\r");
  const std::string mailBefore = node.Files().at(mail);
  node.Run();
  const auto files = node.Files();
  for (uint32_t n : {first, second, third}) EXPECT_EQ(files.count(n), 0u) << n;
  EXPECT_EQ(files.at(mail), mailBefore);
  const auto replies = node.Replies();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].text.substr(0, 15), "Added to FILES\r");
  EXPECT_EQ(replies[1].header.destination, (NodeAddress{2, 250, 2, 0}));
  EXPECT_EQ(replies[2].text.substr(0, 19), "Removed from FILES\r");
  EXPECT_TRUE(node.area("FILES").links.empty());
}

TEST(RequestFlow, ASecondRequestActionOfTheRunAnswersNothingTwice) {
  RobotNode node;
  node.Request("FILES\r");
  (void)ProcessRequests(node.run(), node.t.replies, nullptr);
  node.Request("NODEDIFF\r");
  node.Run();
  EXPECT_EQ(node.ReplyText(), "Added to FILES\rAdded to NODEDIFF\r");
}

TEST(RequestFlow, NoNetmailAreaSaysSoOnTheConsole) {
  struct Case {
    const char* netmail;
    const char* console;
  };
  const Case cases[] = {
      {"", "Error: No netmail path specified\n"},
      {"missing/", "Error: Illegal netmail path specified\n"},
  };
  for (const Case& c : cases) {
    RobotNode node;
    node.run().config.netmail = std::string(c.netmail).empty() ? "" : node.t.dir / c.netmail;
    node.Run();
    EXPECT_EQ(node.t.Console(), c.console);
  }
}

}  // namespace
}  // namespace qv
