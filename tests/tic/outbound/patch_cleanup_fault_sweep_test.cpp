// PATCH and the PassThru clean-up with every operation that changes a file
// (or reads one) made to fail in turn: no file still waiting to be sent is
// deleted, no control file is lost, a flow file holds whole lines only, no
// busy flag is left behind, and a run without failures does the rest.
#include <gtest/gtest.h>

#include "core/msg_base.h"
#include "e2e/tick_node.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/pass_thru_cleanup.h"
#include "tic/outbound/patch.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

constexpr unsigned kKinds = FakeEnv::kFaultAnyKind | FakeEnv::kFaultOpenForRead | FakeEnv::kFaultRead;

struct SweepNode : OutboundNode {
  SweepNode() {
    for (const char* sub : {"in", "area", "pass"}) dir.MakeDir(sub);
    run.config.inbound = dir / "in/";
    run.config.passThru = dir / "pass/";
    User& down = AddUser({2, 240, 2, 0});
    down.password = "DOWN2";
    Area area;
    area.tag = "PASSAREA";
    area.aka = {2, 240, 1, 0};
    area.links = {Link{&down, kLinkReceives}};
    run.config.AddArea(std::move(area));
    for (const char* name : {"WAITING.ZIP", "BYMAIL.ZIP", "SENT.ZIP"}) dir.Write(std::string("pass/") + name, name);
    dir.Write("mail/outbound/00f00003.flo", "^" + dir / "pass/WAITING.ZIP\r\n");
    dir.WriteSecret("hold/TK000001.TIC",
                    "Area PASSAREA\r\nFrom 2:240/1\r\nFile WAITING.ZIP\r\nPw DOWN2\r\n");
    auto area2 = MsgArea::Open(env, run.config.netmail);
    auto message = area2->CreateMsg();
    MsgHeader header;
    header.subject = dir / "pass/BYMAIL.ZIP";
    header.attributes = kMsgFileAttached | kMsgLocal;
    header.origin = {2, 240, 1, 0};
    header.destination = {2, 240, 9, 0};
    message->Write(false, &header, "", 0);
    message->Close();
    env.Spare(dir / "quarvelt.log");
  }

  // What must hold after any run: the files still attached are there, the
  // control file waits whole, every flow file holds whole lines. A flag whose
  // removal failed may stay, holding this process' id, so that the next run
  // knows it for a stale one.
  void ExpectNothingLost(bool flagsMayStay) const {
    EXPECT_EQ(dir.Read("pass/WAITING.ZIP"), "WAITING.ZIP");
    EXPECT_EQ(dir.Read("pass/BYMAIL.ZIP"), "BYMAIL.ZIP");
    EXPECT_TRUE(dir.Read("hold/TK000001.TIC").starts_with("Area PASSAREA\r\n"));
    EXPECT_EQ(dir.Read("mail/outbound/00f00003.flo"), "^" + dir / "pass/WAITING.ZIP\r\n");
    const Names flow = dir.Exists("mail/outbound/00f00002.flo")
                           ? SplitCrLf(dir.Read("mail/outbound/00f00002.flo"))
                           : Names{};
    EXPECT_EQ(flow.size() % 2, 0u);
    for (size_t i = 0; i + 1 < flow.size(); i += 2) {
      EXPECT_EQ(flow[i], dir / "pass/WAITING.ZIP");
      EXPECT_EQ(flow[i + 1], "^" + dir / "hold/TK000001.TIC");
    }
    for (const std::string& name : dir.List("mail/outbound")) {
      if (!name.ends_with(".bsy")) continue;
      EXPECT_TRUE(flagsMayStay) << name;
      EXPECT_EQ(dir.Read("mail/outbound/" + name), BusyFlagContents(DefaultEnv().ProcessId()));
    }
  }
};

// PATCH and the clean-up as the run's fixed order has them: each a batch.
void RunActions(SweepNode& node) {
  PatchScan(node.run, node.out);
  (void)CommitBatch(node.run, node.out);  // a failure is what the sweep makes
  PassThruCleanup(node.run, node.out);
  (void)CommitBatch(node.run, node.out);
  node.out.Close();
}

TEST(PatchAndCleanupFaults, EveryFailingOperationLosesNothing) {
  for (bool andAfter : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "operation " << n << (andAfter ? " and after" : ""));
      SweepNode node;
      node.env.FailOperation(n, kKinds, andAfter);
      RunActions(node);
      const bool failed = node.env.OperationFailed();
      node.env.ClearFailures();
      node.env.FailOperation(0);
      node.ExpectNothingLost(true);

      CloseNetmailArea(node.run);
      RunActions(node);
      node.ExpectNothingLost(false);
      EXPECT_FALSE(node.dir.Exists("pass/SENT.ZIP"));
      EXPECT_GE(SplitCrLf(node.dir.Read("mail/outbound/00f00002.flo")).size(), 2u);
      if (!failed) break;
    }
  }
}

}  // namespace
}  // namespace qv::test
