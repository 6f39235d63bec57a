// Every file-changing call of writing the announcements made to fail in
// turn: a packet under its real name is always whole, nothing is left beside
// it, the log names what was not written, and the run reports announcements
// only when a packet is there.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/announce/announce_packet.h"
#include "tic/packet_reader.h"

namespace qv {
namespace {

struct SweepRun {
  explicit SweepRun(int failAt) {
    dir.MakeDir("pkt");
    run.config.packetDir = dir / "pkt/";
    run.config.address = {2, 240, 100, 0};
    run.config.sysop = "Joe Sysop";
    run.log.Open(dir / "run.log");
    env.Spare(dir / "run.log");
    env.SetNow(ClockFromLocal({2026, 12, 24, 10, 15, 58}));
    AnnounceInit(run, queue);
    // Zones 2, 2 and 1: two packets.
    for (const NodeAddress& aka : {NodeAddress{2, 240, 100, 0}, NodeAddress{2, 240, 100, 0},
                                   NodeAddress{1, 100, 1, 0}}) {
      Area area;
      area.tag = "NODEDIFF";
      area.aka = aka;
      area.announceAreas = {"FILEANN" + std::to_string(aka.zone) + std::to_string(tags++)};
      TicInfo tic;
      tic.file = "DEMO.ZIP";
      tic.desc = "A file";
      AnnounceFile(run, queue, tic, area);
    }
    env.FailOperation(failAt);
    // In a batch of their own, as at the end of a run.
    written = WriteAnnouncements(run, queue);
    if (CommitWrites(run.env, run.log, run.batch) == BatchCommit::kFailed)
      written = PacketsWritten::kNone;
  }

  int tags = 0;
  test::TempDir dir;
  test::FakeEnv env;
  RunContext run{env, nullptr};
  AnnounceQueue queue;
  PacketsWritten written = PacketsWritten::kNone;
};

TEST(AnnounceFaultSweep, EveryCallFailedInTurn) {
  const int calls = [] {
    SweepRun clean(0);
    return clean.env.OperationsCounted();
  }();
  ASSERT_GT(calls, 4);
  for (int n = 1; n <= calls; ++n) {
    SweepRun sweep(n);
    const std::string failed = sweep.env.FailedOperation();
    int messages = 0, packets = 0;
    for (const std::string& name : sweep.dir.List("pkt")) {
      if (name[0] == '.') continue;
      // A packet given up whose removal failed too is left beside its name,
      // for the next run's clean-up.
      if (name.ends_with(".qv-new") && failed.starts_with("remove")) continue;
      ASSERT_TRUE(name.size() == 12 && name.ends_with(".PKT")) << failed << ": " << name;
      const test::ReadPacket packet = test::ParsePacket(sweep.dir.Read("pkt/" + name));
      EXPECT_EQ(packet.error, "") << failed << ": " << name;
      messages += static_cast<int>(packet.messages.size());
      ++packets;
    }
    const std::string log = sweep.dir.Read("run.log");
    const bool logged = log.find("Couldn't write") != std::string::npos ||
                        log.find("Couldn't flush") != std::string::npos;
    // A counter that could not be kept costs nothing; a packet that could
    // not be written is named.
    if (!logged) {
      EXPECT_EQ(packets, 2) << failed << "\n" << log;
      EXPECT_EQ(messages, 3) << failed;
    } else {
      // Not written, or in place with the flush after it failed.
      EXPECT_TRUE(packets == 0 || (packets == 2 && sweep.written == PacketsWritten::kSome))
          << failed;
    }
    EXPECT_EQ(sweep.written == PacketsWritten::kSome, packets > 0) << failed;
    EXPECT_TRUE(sweep.queue.messages.empty());
  }
}

}  // namespace
}  // namespace qv
