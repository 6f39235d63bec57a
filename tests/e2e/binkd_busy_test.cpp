// While a run still writes a node's ZRP archive it holds the node's busy
// flag: a real binkd polling the node then sends nothing, so no archive
// leaves half written; once the run has ended, the whole archive goes.
#include <memory>

#include <gtest/gtest.h>

#include "archive/zrp_writer.h"
#include "core/run_context.h"
#include "e2e/peer_programs.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

TEST(BinkdBusy, NothingLeavesForANodeWhoseArchiveStillGrows) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TempDir dir;
  for (const char* d : {"A/mail", "A/in", "A/hold", "A/files", "B/in", "B/tmp", "B/out"})
    dir.MakeDir(d);
  const int listenPort = FreeLoopbackPort();
  ASSERT_NE(listenPort, 0) << "no free loopback port";
  const std::string port = std::to_string(listenPort);
  dir.Write("A.cfg", BinkdConfig("A", dir / "A/binkd.log",
                                 "domain fidonet " + dir / "A/mail/outbound" + " 2\n" +
                                     "address 2:240/1@fidonet\ninbound " + dir / "A/in" + "\n" +
                                     "node 2:240/100@fidonet 127.0.0.1:" + port + " pw\n"));
  dir.Write("B.cfg", BinkdConfig("B", dir / "B/binkd.log",
                                 "domain fidonet " + dir / "B/out" + " 2\n" +
                                     "address 2:240/100@fidonet\nlisten 127.0.0.1\niport " +
                                     port + "\ninbound " + dir / "B/in" + "\ntemp-inbound " +
                                     dir / "B/tmp" + "\nnode 2:240/1@fidonet - pw\n"));
  BinkdAnswerer answerer(*binkd, dir / "B.cfg", dir / "B/binkd.log", listenPort);
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";

  auto run = std::make_unique<RunContext>(DefaultEnv(), nullptr);
  run->config.address = {2, 240, 1, 0};
  run->config.mailerBase = dir / "A/mail/";
  run->config.outboundName = "outbound";
  run->config.holdDir = dir / "A/hold/";
  run->log.Open(dir / "A/quarvelt.log");
  User remote;
  remote.address = remote.via = {2, 240, 100, 0};
  User& user = run->config.AddUser(std::move(remote));
  Area area;
  area.tag = "ABC";
  area.aka = run->config.address;
  ZrpWriter writer;
  auto out = std::make_unique<OutboundSession>(&writer);
  const auto add = [&](const std::string& name, const std::string& contents) {
    dir.Write("A/files/" + name, contents);
    BufFile data = BufFile::Open(run->env, dir / ("A/files/" + name), OpenMode::kRead);
    TicInfo tic;
    tic.area = "ABC";
    tic.file = name;
    tic.origin = tic.from = {2, 240, 1, 0};
    return writer.ZrpAddFile(*run, *out, tic, area, user, data,
                             static_cast<uint32_t>(contents.size()));
  };

  ASSERT_EQ(add("first.zip", std::string(5000, 'f')), PackResult::kPacked);
  const std::string archive = out->ArchiveOf(user).path;
  ASSERT_TRUE(dir.Exists("A/mail/outbound/00f00064.bsy"));
  std::string session;
  BinkdPoll(*binkd, dir / "A.cfg", "2:240/100", dir / "A/binkd.log", &session);
  EXPECT_TRUE(dir.List("B/in").empty()) << session;
  ASSERT_TRUE(FileExists(DefaultEnv(), archive)) << session;
  ASSERT_EQ(add("second.zip", std::string(7000, 's')), PackResult::kPacked);

  ASSERT_EQ(CommitBatch(*run, *out), BatchCommit::kCommitted);
  out.reset();
  EXPECT_FALSE(dir.Exists("A/mail/outbound/00f00064.bsy"));
  const std::string whole = ReadFile(archive);
  ASSERT_TRUE(BinkdPoll(*binkd, dir / "A.cfg", "2:240/100", dir / "A/binkd.log", &session))
      << session;
  const std::string received = "B/in/" + BaseNameOf(archive);
  ASSERT_TRUE(dir.Exists(received)) << session;
  EXPECT_EQ(dir.Read(received), whole);
  EXPECT_NE(whole.find(std::string(7000, 's')), std::string::npos) << "the later entry too";
  EXPECT_FALSE(FileExists(DefaultEnv(), archive)) << "sent from a ^ line: deleted";
}

}  // namespace
}  // namespace qv::test
