/*
 * Checks how an address and its options become the names of a flow file and a busy flag, and how
 * files are attached through them. FloAttach takes the node's flag and gathers lines in the batch;
 * the commit then writes the flow files and removes the flags. The fixture's Attach() does both
 * steps at once, while the batch test calls them apart to look at the state between. The other
 * tests put a flag, a hold or a failing write in the way and check the flow file, the log and the
 * time slept.
 */
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/outbound_names.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/fake_env.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

struct NamingCase {
  NodeAddress via;
  uint16_t options;
  const char* flowFile;  // below the node's directory
  // When true, the row runs with the test's list of zone outbounds, otherwise with an empty one.
  bool zoneOutbounds = false;
};

// Net and node are four hexadecimal digits each: 240 and 100 give 00f00064. The main zone 2 uses
// the plain directory, and other zones add theirs in three digits, so 255 gives .0ff. A point gets
// eight digits of its own in a .pnt directory below. Negative parts are cut to 16 bits: -1 and -2
// give fffffffe. Crash wins over hold, and hold over direct.
TEST(OutboundNaming, FlowFilesAsTheMailerReadsThem) {
  const NamingCase cases[] = {
      {{2, 240, 100, 0}, 0, "mail/outbound/00f00064.flo"},
      {{1, 105, 42, 0}, 0, "mail/outbound.001/0069002a.flo"},
      {{255, 1, 2, 0}, 0, "mail/outbound.0ff/00010002.flo"},
      {{2, 240, 100, 7}, 0, "mail/outbound/00f00064.pnt/00000007.flo"},
      {{2, -1, -2, 0}, 0, "mail/outbound/fffffffe.flo"},
      {{2, 240, 100, 0}, kUserCrash | kUserHold, "mail/outbound/00f00064.clo"},
      {{2, 240, 100, 0}, kUserHold | kUserDirect, "mail/outbound/00f00064.hlo"},
      {{2, 240, 100, 0}, kUserDirect, "mail/outbound/00f00064.dlo"},
      // Zone outbounds: the first entry for the zone wins, the main zone too.
      {{21, 3, 4, 0}, 0, "other21.015/00030004.flo", true},
      {{2, 5, 6, 1}, kUserCrash, "main2.002/00050006.pnt/00000001.clo", true},
      {{1, 105, 42, 0}, 0, "mail/outbound.001/0069002a.flo", true},
  };
  OutboundNode node;
  // Zone 2 is listed twice and main2 must win. A directory from this list gets the zone suffix
  // even for the main zone, hence main2.002. Zone 1 is not listed and stays below the mailer base.
  const std::vector<ZoneOutbound> zoneOutbounds = {
      {node.dir / "other21", 21}, {node.dir / "main2", 2}, {node.dir / "second2", 2}};
  for (const NamingCase& c : cases) {
    node.run.config.zoneOutbounds = c.zoneOutbounds ? zoneOutbounds : std::vector<ZoneOutbound>{};
    User user;
    user.via = c.via;
    user.options = c.options;
    EXPECT_EQ(FlowFileName(node.run.config, user), node.dir / c.flowFile)
        << FormatAddress(c.via);
  }
}

TEST(OutboundNaming, BusyFlagBesideTheFlowFile) {
  OutboundNode node;
  const User& point = node.AddUser({2, 240, 100, 7});
  // The flag differs from the flow file in its extension only, so a point has one of its own
  // beside its flow file, apart from its node's.
  EXPECT_EQ(BusyFlagName(node.run.config, point), node.Outbound("00f00064.pnt/00000007.bsy"));
}

class FloAttachTest : public ::testing::Test {
 protected:
  // One attach in a batch of its own: the flow file is written at its end.
  bool Attach(const User& user, const std::optional<std::string>& keep,
              const std::optional<std::string>& kill) {
    const bool attached = FloAttach(node.run, node.out, user, keep, kill);
    // The commit stands first so that it runs even after a failed attach; the other way round, &&
    // would skip it and leave the batch open.
    return node.Commit() == BatchCommit::kCommitted && attached;
  }
  OutboundNode node;
};

TEST_F(FloAttachTest, AppendsKeptAndKilledLinesAndLogsThem) {
  const User& user = node.AddUser({2, 240, 100, 0});
  node.dir.Write("mail/outbound/00f00064.flo", "/old/waiting.zip\r\n");
  EXPECT_TRUE(Attach(user, "/area/file.zip", "/hold/TKABCDEF.TIC"));
  // New lines go behind those still waiting, the kept file before the one to be deleted after
  // sending.
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"),
            "/old/waiting.zip\r\n/area/file.zip\r\n^/hold/TKABCDEF.TIC\r\n");
  EXPECT_EQ(node.LogLines(), (Lines{"  attaching to " + node.Outbound("00f00064.flo"),
                                           "    file /area/file.zip",
                                           "    file /hold/TKABCDEF.TIC (kill/sent)"}));
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));
}

// Neither the zone directory nor the point directory exists beforehand. 1:105/42.3 becomes 0069
// and 002a for the node and 00000003 for the point.
TEST_F(FloAttachTest, MakesZoneAndPointDirectories) {
  const User& user = node.AddUser({1, 105, 42, 3});
  EXPECT_TRUE(Attach(user, std::nullopt, "/hold/0000ABCD.ZRP"));
  EXPECT_EQ(node.dir.Read("mail/outbound.001/0069002a.pnt/00000003.flo"),
            "^/hold/0000ABCD.ZRP\r\n");
  // The flow file is all that remains: neither a flag nor a temporary file is left beside it.
  EXPECT_EQ(node.dir.List("mail/outbound.001/0069002a.pnt"), Lines{"00000003.flo"});
}

TEST_F(FloAttachTest, GivesUpAfterABoundedWaitWhileTheMailerHoldsTheNode) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // The flag is empty, so it names no process that could be found dead, and it has to be
  // respected.
  node.dir.Write("mail/outbound/00f00064.bsy", "");
  EXPECT_FALSE(Attach(user, "/area/file.zip", std::nullopt));
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
  EXPECT_TRUE(node.dir.Exists("mail/outbound/00f00064.bsy")) << "someone else's flag stays";
  // It does wait, but within a limit, so that one node in a long session can't stall the run.
  EXPECT_GT(node.env.slept().count(), 0);
  EXPECT_LE(node.env.slept().count(), 10000);
  EXPECT_EQ(node.LogLines(), (Lines{"  couldn't write to FLO-File",
                          "    " + node.Outbound("00f00064.bsy") + " is busy"}));
}

TEST_F(FloAttachTest, ABusyNodeIsWaitedForOncePerRunAndNamedOnce) {
  const User& user = node.AddUser({2, 240, 100, 0});
  const User& other = node.AddUser({2, 240, 200, 0});
  node.dir.Write("mail/outbound/00f00064.bsy", "");
  EXPECT_FALSE(Attach(user, "/area/a.zip", std::nullopt));
  // The total so far is kept, because slept() goes on adding up over the whole test.
  const auto waitedOnce = node.env.slept();
  EXPECT_FALSE(Attach(user, "/area/b.zip", std::nullopt));
  EXPECT_EQ(node.env.slept(), waitedOnce) << "no second wait for the same node";
  EXPECT_TRUE(Attach(other, "/area/a.zip", std::nullopt)) << "other nodes go on";
  // Each failed attach is logged, but the line naming the busy flag comes only once.
  EXPECT_EQ(node.LogLines(), (Lines{"  couldn't write to FLO-File",
                                    "    " + node.Outbound("00f00064.bsy") + " is busy",
                                    "  couldn't write to FLO-File",
                                    "  attaching to " + node.Outbound("00f000c8.flo"),
                                    "    file /area/a.zip"}));

  // Once the mailer is done with the node, the next attach gets through.
  std::filesystem::remove(node.Outbound("00f00064.bsy"));
  EXPECT_TRUE(Attach(user, "/area/c.zip", std::nullopt));
  // A node known as busy is still tried, just without waiting, so a flag that has gone is noticed
  // at once.
  EXPECT_EQ(node.env.slept(), waitedOnce);
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/area/c.zip\r\n");
}

// A node's flag is made once per batch and kept until the batch is
// committed: the mailer stays away from the node the whole time, and a node
// it holds is waited for once.
TEST_F(FloAttachTest, ABatchKeepsEachNodesFlagUntilItEnds) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // A point of the first node: its flag lies in the .pnt directory, so both flags are held side by
  // side.
  const User& point = node.AddUser({2, 240, 100, 5});
  const User& busy = node.AddUser({2, 240, 300, 0});
  node.dir.Write("mail/outbound/00f0012c.bsy", "");
  // The second round meets the flags made in the first. They must be recognised as the batch's own
  // and not be waited for.
  for (const char* file : {"/area/a.zip", "/area/b.zip"}) {
    // FloAttach is called directly, since Attach() would commit and drop the flags after each
    // file.
    EXPECT_TRUE(FloAttach(node.run, node.out, user, file, std::nullopt));
    EXPECT_TRUE(FloAttach(node.run, node.out, point, file, std::nullopt));
    EXPECT_TRUE(node.dir.Exists("mail/outbound/00f00064.bsy")) << file;
    EXPECT_TRUE(node.dir.Exists("mail/outbound/00f00064.pnt/00000005.bsy")) << file;
    EXPECT_FALSE(FloAttach(node.run, node.out, busy, file, std::nullopt));
  }
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo")) << "written at the batch's end";
  ASSERT_EQ(CommitBatch(node.run, node.out), BatchCommit::kCommitted);
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.pnt/00000005.bsy"));
  EXPECT_TRUE(node.dir.Exists("mail/outbound/00f0012c.bsy")) << "someone else's flag stays";
  // Both attaches end up in one file, in the order in which they were made.
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/area/a.zip\r\n/area/b.zip\r\n");
  // Exactly one full wait, although the busy node was tried twice.
  EXPECT_EQ(node.env.slept(), RetryBound{}.total) << "the busy node was waited for once";
}

TEST_F(FloAttachTest, FlagLeftByAKilledRunIsTakenOver) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // The flag holds the number of a process that no longer exists, so nobody will remove it. It is
  // replaced at once, without any sleep.
  node.env.SetProcessExists(31337, false);
  node.dir.Write("mail/outbound/00f00064.bsy", "31337\n");
  EXPECT_TRUE(Attach(user, "/area/file.zip", std::nullopt));
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/area/file.zip\r\n");
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));
  EXPECT_EQ(node.env.slept().count(), 0);
}

// Here the node is free but its flow file is in use. The log names the flow file as busy instead
// of the flag, and the flag taken for the attempt is given back.
TEST_F(FloAttachTest, HeldFlowFileIsNotWritten) {
  const User& user = node.AddUser({2, 240, 100, 0});
  node.dir.Write("mail/outbound/00f00064.flo", "/old/waiting.zip\r\n");
  node.env.Hold(node.Outbound("00f00064.flo"));
  EXPECT_FALSE(Attach(user, "/area/file.zip", std::nullopt));
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/old/waiting.zip\r\n");
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));
  EXPECT_EQ(node.LogLines(), (Lines{"  couldn't write to FLO-File",
                          "    " + node.Outbound("00f00064.flo") + " is busy"}));
}

TEST_F(FloAttachTest, WriteCutShortLeavesTheFlowFileAsItWas) {
  const User& user = node.AddUser({2, 240, 100, 0});
  node.dir.Write("mail/outbound/00f00064.flo", "/old/waiting.zip\r\n");
  // Keeps log writes out of the count, so that the second write is the flow file's.
  node.env.Spare(node.dir / "quarvelt.log");
  node.env.FailOperation(2, FakeEnv::kFaultWrite);  // after the flag's: half the lines
  // Gathering the lines works; it is the commit that fails, and Attach() reports both as one
  // result.
  EXPECT_FALSE(Attach(user, "/area/file.zip", "/hold/TKABCDEF.TIC"));
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/old/waiting.zip\r\n");
  EXPECT_TRUE(node.env.OperationFailed());
  const Lines log = node.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Couldn't write " + node.Outbound("00f00064.flo") +
                          "; what arrived stays for a later run"),
            log.end());
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));

  // The fault strikes once, so this attach gets through. The control file line of the failed batch
  // is absent, which shows that nothing of it was carried over.
  EXPECT_TRUE(Attach(user, "/area/file.zip", std::nullopt));
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"), "/old/waiting.zip\r\n/area/file.zip\r\n");
}

TEST_F(FloAttachTest, LastLineWithoutALineEndIsNotRunOnFrom) {
  const User& user = node.AddUser({2, 240, 100, 0});
  for (const char* before : {"/old/waiting.zip", "/old/waiting.zip\n"}) {
    SCOPED_TRACE(before);
    node.dir.Write("mail/outbound/00f00064.flo", before);
    EXPECT_TRUE(Attach(user, "/area/file.zip", std::nullopt));
    // The old path has 16 characters, so before[16] is the closing zero in the first case and the
    // LF in the second. A missing line end is supplied as CR LF, while an existing LF is left as
    // it is.
    EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.flo"),
              std::string("/old/waiting.zip") + (before[16] ? "\n" : "\r\n") + "/area/file.zip\r\n");
  }
}

TEST_F(FloAttachTest, UnwritableOutboundIsLogged) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // The parent directory is missing as well, so the outbound can't be made. Nobody holds the node,
  // so no line about a busy file follows.
  node.run.config.mailerBase = node.dir / "missing/deeper/";
  EXPECT_FALSE(Attach(user, "/area/file.zip", std::nullopt));
  EXPECT_EQ(node.LogLines(), (Lines{"  couldn't write to FLO-File"}));
}

}  // namespace
}  // namespace qv::test
