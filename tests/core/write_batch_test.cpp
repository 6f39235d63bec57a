// The end of a batch with many new texts: every one takes its name, however
// few files the process may hold open, and none that somebody else put
// under its name beside meanwhile.
#include "core/write_batch.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/file_ops.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// While it lives, the process may hold no more than limit descriptors open
// (the soft limit, which it may raise again up to the hard one).
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = limit;
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  bool set() const { return set_; }

 private:
  rlimit before_{};
  bool set_ = false;
};

std::string FlowName(int n) { return "out/" + std::to_string(1000 + n) + ".flo"; }
std::string FlowText(int n) { return "^/files/F" + std::to_string(n) + ".TIC\r\n"; }
std::string MessageName(int n) { return "netmail/" + std::to_string(n + 1) + ".msg"; }

class ManyFilesBatch : public testing::Test {
 protected:
  static constexpr int kFlowFiles = 600;
  static constexpr int kMessages = 100;

  void SetUp() override {
    dir.MakeDir("out");
    dir.MakeDir("netmail");
    // Half the flow files are there already: their new texts replace them.
    for (int n = 0; n < kFlowFiles; n += 2) dir.Write(FlowName(n), "an earlier line\r\n");
    for (int n = 0; n < kFlowFiles; ++n) batch.rewrites[dir / FlowName(n)].text = FlowText(n);
    for (int n = 0; n < kMessages; ++n) batch.newFiles[dir / MessageName(n)] = "message";
    batch.directories = {dir / "out/", dir / "netmail/"};
  }

  TempDir dir;
  FakeEnv env;
  Log log{env, nullptr};
  WriteBatch batch;
};

TEST_F(ManyFilesBatch, TakesEveryNameWithFewDescriptorsOpen) {
  // Far fewer than the batch writes, enough for what the process holds.
  const OpenFileLimit limit(64);
  ASSERT_TRUE(limit.set());
  EXPECT_EQ(CommitWrites(env, log, batch), BatchCommit::kCommitted);
  for (int n = 0; n < kFlowFiles; ++n) ASSERT_EQ(dir.Read(FlowName(n)), FlowText(n)) << n;
  for (int n = 0; n < kMessages; ++n) ASSERT_EQ(dir.Read(MessageName(n)), "message") << n;
  EXPECT_EQ(dir.List("out").size(), static_cast<size_t>(kFlowFiles));  // nothing left beside
  EXPECT_EQ(dir.List("netmail").size(), static_cast<size_t>(kMessages));
}

// Written and closed, a new text is told from what replaced it under its
// name beside by which file it is: the batch then fails, and what was there
// stays as it was.
TEST_F(ManyFilesBatch, NeverPutsInPlaceWhatReplacedANewTextBesideItsFile) {
  const std::string beside = NewVersionName(dir / FlowName(0));
  const std::string planted = dir / "planted";
  dir.Write("planted", "somebody else's");
  // The first flow file is written before the second one's text is begun.
  env.AfterOpen(NewVersionName(dir / FlowName(1)), [&] {
    ASSERT_EQ(::rename(planted.c_str(), beside.c_str()), 0);
  });
  EXPECT_EQ(CommitWrites(env, log, batch), BatchCommit::kFailed);
  EXPECT_EQ(dir.Read(FlowName(0)), "an earlier line\r\n");
  EXPECT_FALSE(dir.Exists(FlowName(1)));
  // Theirs, left where they put it.
  EXPECT_EQ(dir.Read(beside.substr(dir.path().size())), "somebody else's");
}

}  // namespace
}  // namespace qv::test
