// Files queued with FloAttach for a node, a point and a node of another zone
// travel with a real binkd on 127.0.0.1 to a second binkd that answers for all
// three addresses.
#include <random>

#include <gtest/gtest.h>

#include "core/run_context.h"
#include "e2e/peer_programs.h"
#include "support/temp_dir.h"
#include "tic/outbound/flow_attach.h"

namespace qv::test {
namespace {

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(BinkdOutbound, QueuedFilesReachTheDownlinksByteForByte) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TempDir dir;
  for (const char* d : {"A/mail", "A/in", "A/files", "B/in", "B/tmp", "B/out"}) dir.MakeDir(d);

  // Our node 2:240/1 queues a kept and a killed file for each downlink.
  RunContext run(DefaultEnv(), nullptr);
  OutboundSession out;
  run.config.address = {2, 240, 1, 0};
  run.config.mailerBase = dir / "A/mail/";
  run.config.outboundName = "outbound";
  run.log.Open(dir / "A/quarvelt.log");
  const NodeAddress downlinks[] = {{2, 240, 100, 0}, {2, 240, 100, 7}, {1, 105, 42, 0}};
  std::vector<std::pair<std::string, std::string>> sent;  // name, contents
  for (size_t i = 0; i < std::size(downlinks); ++i) {
    User user;
    user.via = downlinks[i];
    const std::string keep = "Keep" + std::to_string(i) + ".zip";
    const std::string kill = "kill" + std::to_string(i) + ".TIC";
    sent.emplace_back(keep, RandomBytes(70000 + i * 1000, static_cast<unsigned>(i)));
    sent.emplace_back(kill, RandomBytes(300 + i, static_cast<unsigned>(i + 10)));
    dir.Write("A/files/" + keep, sent[sent.size() - 2].second);
    dir.Write("A/files/" + kill, sent.back().second);
    ASSERT_TRUE(FloAttach(run, out, user, dir / ("A/files/" + keep), dir / ("A/files/" + kill)));
  }
  ASSERT_EQ(CommitBatch(run, out), BatchCommit::kCommitted);
  ASSERT_TRUE(dir.Exists("A/mail/outbound/00f00064.flo"));
  ASSERT_TRUE(dir.Exists("A/mail/outbound/00f00064.pnt/00000007.flo"));
  ASSERT_TRUE(dir.Exists("A/mail/outbound.001/0069002a.flo"));

  const int listenPort = FreeLoopbackPort();
  ASSERT_NE(listenPort, 0) << "no free loopback port";
  const std::string port = std::to_string(listenPort);
  dir.Write("A.cfg", BinkdConfig("A", dir / "A/binkd.log",
                                 "domain fidonet " + dir / "A/mail/outbound" + " 2\n" +
                                     "address 2:240/1@fidonet\ninbound " + dir / "A/in" +
                                     "\n" +
                                     "node 2:240/100@fidonet 127.0.0.1:" + port + " pw\n" +
                                     "node 2:240/100.7@fidonet 127.0.0.1:" + port + " pw\n" +
                                     "node 1:105/42@fidonet 127.0.0.1:" + port + " pw\n"));
  dir.Write("B.cfg", BinkdConfig("B", dir / "B/binkd.log",
                                 "domain fidonet " + dir / "B/out" + " 2\n" +
                                     "address 2:240/100@fidonet 2:240/100.7@fidonet "
                                     "1:105/42@fidonet\n" +
                                     "listen 127.0.0.1\niport " + port + "\ninbound " +
                                     dir / "B/in" + "\ntemp-inbound " + dir / "B/tmp" + "\n" +
                                     "node 2:240/1@fidonet - pw\n"));
  BinkdAnswerer answerer(*binkd, dir / "B.cfg", dir / "B/binkd.log", listenPort);
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";
  std::string session;
  ASSERT_TRUE(BinkdPoll(*binkd, dir / "A.cfg", "2:240/100", dir / "A/binkd.log", &session))
      << session;

  std::vector<std::string> expectedNames;
  for (const auto& [name, contents] : sent) {
    expectedNames.push_back(name);
    ASSERT_TRUE(dir.Exists("B/in/" + name)) << name;
    EXPECT_EQ(dir.Read("B/in/" + name), contents) << name;
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(dir.List("B/in"), expectedNames);
  // Kept files stay, "^" files are gone, and so are the done flow files.
  EXPECT_EQ(dir.List("A/files"), (std::vector<std::string>{"Keep0.zip", "Keep1.zip", "Keep2.zip"}));
  EXPECT_FALSE(dir.Exists("A/mail/outbound/00f00064.flo"));
  EXPECT_FALSE(dir.Exists("A/mail/outbound/00f00064.pnt/00000007.flo"));
  EXPECT_FALSE(dir.Exists("A/mail/outbound.001/0069002a.flo"));
}

}  // namespace
}  // namespace qv::test
