#include "manager/robot_replies.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "manager/robot_test_support.h"
#include "support/fake_env.h"

namespace qv {
namespace {

using test::RobotNode;

const std::string kTear = "--- TICK (Quarvelt 1.14)\r";

TEST(RobotReplies, LongReplySplitsIntoPartsEachWithTearLine) {
  RobotNode node;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "+NOSUCH" + std::to_string(i) + "\r";
  node.Request(text);
  node.Run();
  const auto replies = node.Replies();
  ASSERT_GE(replies.size(), 2u);
  std::string joined;
  for (const DecodedMessage& reply : replies) {
    EXPECT_TRUE(reply.text.ends_with(kTear));
    EXPECT_LE(reply.text.size(), RobotReplies::kPartCapacity);
    EXPECT_EQ(reply.header.subject, "Your recent request");
    EXPECT_EQ(reply.header.destination, (NodeAddress{2, 250, 1, 0}));
    joined += reply.text.substr(0, reply.text.size() - kTear.size());
  }
  // Every part but the last was written once it passed 7000 characters.
  EXPECT_GT(replies[0].text.size(), RobotReplies::kSplitLength + kTear.size());
  EXPECT_EQ(joined.find("Can't add to unknown area/group NOSUCH0\r"), 0u);
  EXPECT_TRUE(joined.ends_with("Can't add to unknown area/group NOSUCH399\r"));
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '\r'), 400);
}

TEST(RobotReplies, PieceTooLongForTheReplyIsCutWithAMarker) {
  struct Case {
    size_t before;  // bytes collected already
    size_t piece;
  };
  const Case cases[] = {{0, 9000}, {6990, 1500}, {7000, 8191}, {100, 8191 - 100 - 25}};
  for (const Case& c : cases) {
    RobotReplies replies;
    replies.Begin(7, MsgHeader{});
    replies.AppendPiece(std::string(c.before, 'a'));
    replies.AppendPiece(std::string(c.piece, 'b'));
    if (!replies.empty()) replies.FlushReply();
    size_t total = 0;
    for (const auto& part : replies.parts()) {
      EXPECT_LE(part.text.size(), RobotReplies::kPartCapacity) << c.before << "+" << c.piece;
      EXPECT_TRUE(part.text.ends_with(kTear));
      total += part.text.size() - kTear.size();
    }
    const bool fits = c.before + c.piece + kTear.size() <= RobotReplies::kPartCapacity;
    const std::string& last = replies.parts().back().text;
    EXPECT_EQ(last.find(RobotReplies::kCutMarker) != std::string::npos, !fits);
    if (fits) {
      EXPECT_EQ(total, c.before + c.piece);
    }
  }
}

TEST(RobotReplies, OverlongRequestLineIsAnsweredCut) {
  RobotNode node;
  node.Request("%" + std::string(8150, 'x') + "\rFILES\r");
  node.Run();
  const auto replies = node.Replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].text.starts_with("Unknown command '%xxx"));
  EXPECT_NE(replies[0].text.find(RobotReplies::kCutMarker), std::string::npos);
  EXPECT_LE(replies[0].text.size(), RobotReplies::kPartCapacity);
  EXPECT_EQ(replies[1].text, "Added to FILES\r" + kTear);
}

// A request is applied, answered and deleted in one batch: a configuration
// that cannot be written leaves it, unanswered, with the requests after it.
TEST(RobotReplies, ConfigurationNotWrittenLeavesRequestsForTheNextRun) {
  RobotNode node;
  const uint32_t first = node.Request("FILES\r");
  node.Request("NODEDIFF\r");
  const auto before = node.Files();
  node.run().configPath = node.t.dir / "missing/quarvelt.cfg";
  node.Run();
  EXPECT_EQ(node.Files(), before);
  EXPECT_TRUE(node.Logged("Can't write configuration file " + node.t.dir / "missing/quarvelt.cfg"));
  EXPECT_TRUE(node.Logged("  request " + std::to_string(first) +
                          " and the requests after it stay for the next run"));
  const auto log = node.t.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Processing request from 2:250/1"), 1)
      << "the second request is not carried out";
}

// A reply that cannot be stored keeps its request, unapplied, and every
// request after it: requests are answered in the order they came.
TEST(RobotReplies, RequestWhosePartCannotBeStoredStays) {
  test::FakeEnv env;
  RobotNode node;
  node.Request("FILES\r");
  node.Request("NODEDIFF\r");
  const auto before = node.Files();
  RunContext run(env, nullptr);
  run.config = std::move(node.run().config);
  run.log.Open(node.t.dir / "fault.log");
  env.Spare(node.t.dir / "fault.log");
  RobotReplies replies;
  // The first reply's write fails.
  env.FailOperation(1, test::FakeEnv::kFaultOpenForWrite);
  EXPECT_EQ(ProcessRequests(run, replies, nullptr), RequestsProcessed::kNone);
  ASSERT_TRUE(env.OperationFailed());
  run.log.Close();
  EXPECT_EQ(node.Files(), before);
  const std::string log = node.t.dir.Read("fault.log");
  EXPECT_NE(log.find("Argh, couldn't create message"), std::string::npos) << log;
  EXPECT_EQ(log.find("Processing request from 2:250/1", log.find("Argh")), std::string::npos)
      << "the second request waits too: " << log;
}

TEST(RobotReplies, UnreadableMessageStaysAndIsLogged) {
  test::FakeEnv env;
  RobotNode node;
  const uint32_t unreadable = node.Request("FILES\r");
  const uint32_t next = node.Request("NODEDIFF\r");
  const auto before = node.Files();
  RunContext run(env, nullptr);
  run.config = std::move(node.run().config);
  run.log.Open(node.t.dir / "fault.log");
  env.Spare(node.t.dir / "fault.log");
  env.FailOperation(1, test::FakeEnv::kFaultOpenForRead);
  RobotReplies replies;
  (void)ProcessRequests(run, replies, nullptr);
  ASSERT_TRUE(env.OperationFailed());
  run.log.Close();
  const auto files = node.Files();
  EXPECT_EQ(files.at(unreadable), before.at(unreadable));
  EXPECT_EQ(files.count(next), 0u);
  EXPECT_NE(node.t.dir.Read("fault.log")
                .find("Can't read netmail message " + std::to_string(unreadable) +
                      "; it stays as it is"),
            std::string::npos);
  EXPECT_TRUE(run.config.FindArea("FILES")->links.empty());
  EXPECT_EQ(run.config.FindArea("NODEDIFF")->links.size(), 1u);
}

// Texts and subjects no request holds: each request is carried out as far
// as it makes sense, nothing overflows, and the other mail stays as it was.
TEST(RobotBadInput, HostileTextsAndSubjects) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
  std::string hundredWords = "SECRET";
  for (int i = 0; i < 100; ++i) hundredWords += i % 2 ? " -L" : " word";
  struct Case {
    const char* what;
    std::string subject;
    std::string text;
  };
  const Case cases[] = {
      {"binary", "SECRET", binary},
      {"no CR", "SECRET", std::string(5000, 'F')},
      {"1 MiB", "SECRET", std::string(1 << 20, '\r') + "FILES\r"},
      {"1 MiB of one line", "SECRET -Q", std::string(1 << 20, 'z')},
      {"100 words", hundredWords, "FILES\r"},
  };
  for (const Case& c : cases) {
    RobotNode node;
    const uint32_t before = node.Put({2, 250, 2, 0}, "Sysop", "Hi", "Before\r");
    node.Put({2, 250, 1, 0}, "Quarvelt", c.subject, c.text);
    const uint32_t after = node.Put({2, 250, 2, 0}, "Quarvelt", "WRONG", "FILES\r");
    const auto files = node.Files();
    node.Run();
    const auto left = node.Files();
    EXPECT_EQ(left.at(before), files.at(before)) << c.what;
    EXPECT_EQ(left.at(after), files.at(after)) << c.what;
    EXPECT_TRUE(node.Logged("Finished processing user 2:250/1")) << c.what;
    for (const DecodedMessage& reply : node.Replies()) {
      EXPECT_LE(reply.text.size(), RobotReplies::kPartCapacity) << c.what;
      EXPECT_TRUE(reply.text.ends_with(kTear)) << c.what;
    }
  }
}

}  // namespace
}  // namespace qv
