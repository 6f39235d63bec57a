// Open sending records taken up by the next session: a link whose flow
// files cannot all be read may have the file on its way already, so it is
// not sent again until they can be.
#include "tic/sending/send_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tic/outbound_node.h"

namespace qv::test {
namespace {

TEST(TakeUp, AFlowFileThatCannotBeReadKeepsTheStepOpen) {
  OutboundNode node;
  User& user = node.AddUser({2, 240, 100, 0});
  Area area;
  area.tag = "ABC";
  area.aka = {2, 240, 1, 0};
  area.path = node.dir / "area/";
  area.links = {Link{&user, kLinkReceives}};
  node.run.config.AddArea(Area(area));
  node.dir.Write("area/file.zip", "the file's contents");
  const std::string stored = node.dir / "area/file.zip";
  TicInfo tic;
  tic.area = "ABC";
  tic.file = "file.zip";
  tic.from = {2, 240, 5, 0};
  node.dir.MakeDir("mail/outbound");
  node.dir.Write("mail/outbound/00f00064.bsy", "");  // the mailer is with the node
  Arrival arrival;
  ASSERT_EQ(SendStoredFile(node.run, node.out, *node.run.config.FindArea("ABC"), tic, stored, 19,
                           false, arrival),
            SendStart::kStarted);
  ASSERT_FALSE(arrival.record.empty());
  std::filesystem::remove(node.Outbound("00f00064.bsy"));

  const std::string crash = node.Outbound("00f00064.clo");
  node.dir.Write("mail/outbound/00f00064.clo", "/somewhere/else.zip\r\n");
  node.env.FailOpen(crash);
  {
    OutboundSession next;
    CompleteOpenSends(node.run, next);
  }
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo")) << "not sent a second time";
  const auto log = node.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "  Can't read flow file " + crash), log.end());
  ASSERT_EQ(ReadSendRecords(node.run).size(), 1u);
  EXPECT_FALSE(ReadSendRecords(node.run)[0].IsDone("2:240/100"));

  node.env.ClearFailures();
  {
    OutboundSession later;
    CompleteOpenSends(node.run, later);
  }
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), stored + "\r\n");
  EXPECT_TRUE(ReadSendRecords(node.run).empty());
}

}  // namespace
}  // namespace qv::test
