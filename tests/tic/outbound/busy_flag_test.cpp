/*
 * Tests a flag file that marks a node busy by holding a process id, using real files in a
 * temporary directory. The fixture's fake environment decides which processes exist, what time it
 * is and which operation fails. Tests plant a flag, ask IsStaleBusyFlag or BusyFlag::Acquire about
 * it, then compare the answer with what is on disk. The last test uses the real environment and a
 * real ended child instead.
 */
#include "tic/outbound/busy_flag.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_ops.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

constexpr int64_t kOurId = 4242;
constexpr int64_t kGoneId = 1673;
constexpr int64_t kLiveId = 2220;

class BusyFlagTest : public ::testing::Test {
 protected:
  BusyFlagTest() : path(dir / "00f00064.bsy") {
    env.SetProcessId(kOurId);
    // Our own id counts as running, so the 4242 case below is stale only because the id is ours,
    // not because its process is gone.
    env.SetProcessExists(kOurId, true);
    env.SetProcessExists(kGoneId, false);
    env.SetProcessExists(kLiveId, true);
  }

  TempDir dir;
  FakeEnv env;
  std::string path;
};

TEST_F(BusyFlagTest, HoldsTheProcessIdAsTheMailerWritesItAndGoesWithTheObject) {
  {
    BusyStatus status;
    const auto flag = BusyFlag::Acquire(env, path, status);
    ASSERT_TRUE(flag);
    EXPECT_EQ(status, BusyStatus::kAcquired);
    EXPECT_EQ(dir.Read("00f00064.bsy"), "4242\n");
  }
  EXPECT_FALSE(dir.Exists("00f00064.bsy"));
}

struct FoundFlag {
  const char* name;
  std::string contents;
  bool stale;
};

TEST_F(BusyFlagTest, OnlyAFlagOfAProcessThatIsGoneIsTakenOver) {
  // The malformed entries that contain 1673 name a process that is gone, so only their form can
  // keep them from being taken over.
  const FoundFlag cases[] = {
      {"the mailer's form, process gone", "1673\n", true},
      {"no line end", "1673", true},
      {"blanks and CR LF around it", " 1673 \r\n", true},
      {"this process' id, left by an earlier process", "4242\n", true},
      {"live process", "2220\n", false},
      {"empty and new: its maker may be about to write", "", false},
      {"someone else's form", "binkd 1673\n", false},
      {"more after the id", "1673\n99\n", false},
      {"id 0", "0\n", false},
      {"too many digits", "16730000000\n", false},
      {"too long to be a flag", "1673" + std::string(40, ' '), false},
  };
  // A flag taken in one round is released at the end of that round's scope; a refused one stays on
  // disk until the next Write replaces it.
  for (const FoundFlag& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("00f00064.bsy", c.contents);
    EXPECT_EQ(IsStaleBusyFlag(env, path), c.stale);
    const auto sleptBefore = env.slept();
    BusyStatus status;
    const auto flag = BusyFlag::Acquire(env, path, status);
    EXPECT_EQ(flag.has_value(), c.stale);
    EXPECT_EQ(status, c.stale ? BusyStatus::kAcquired : BusyStatus::kBusy);
    EXPECT_EQ(dir.Read("00f00064.bsy"), c.stale ? "4242\n" : c.contents);
    EXPECT_EQ(env.slept() > sleptBefore, !c.stale) << "a stale flag is taken without waiting";
  }
}

// A flag without an id cannot be judged by its process; its age decides.
// Ours are never without one, so an old one was left by someone killed
// between making the name and writing into it.
TEST_F(BusyFlagTest, FlagWithoutAnIdIsStaleOnlyOnceItIsOld) {
  struct AgedFlag {
    const char* name;
    std::string contents;
    int64_t age;
    bool stale;
  };
  const int64_t limit = kIdlessFlagStaleSeconds;
  const AgedFlag cases[] = {
      {"empty, just made", "", 10, false},
      {"empty, one second short", "", limit - 1, false},
      {"empty, old", "", limit, true},
      {"someone else's form, old", "binkd 1673\n", limit + 60, true},
      {"live process, old", "2220\n", limit * 10, false},
  };
  const int64_t written = ClockFromLocal({2026, 12, 24, 12, 0, 0});
  for (const AgedFlag& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("00f00064.bsy", c.contents);
    ASSERT_TRUE(DefaultEnv().SetFileTime(path, written));
    // The file's time is fixed and the clock moves, which gives the exact age: limit - 1 is still
    // fresh, limit is already stale. A live id stays valid even at ten times the limit.
    env.SetNow(written + c.age);
    EXPECT_EQ(IsStaleBusyFlag(env, path), c.stale);
  }
}

// Whichever call of the making fails, the name holds the whole id or is not
// there: never an empty flag that would block the node.
TEST_F(BusyFlagTest, AFlagIsNeverSeenWithoutItsId) {
  // Round n makes the nth operation fail. The loop ends with the first round in which no failure
  // occurred, so the number of operations need not be known here.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    env.FailOperation(n, FakeEnv::kFaultAnyKind, true);
    BusyStatus status;
    {
      const auto flag = BusyFlag::Acquire(env, path, status);
      if (dir.Exists("00f00064.bsy")) {
        EXPECT_EQ(dir.Read("00f00064.bsy"), "4242\n");
      }
      EXPECT_EQ(flag.has_value(), status == BusyStatus::kAcquired);
    }
    // Read after the inner scope, so a failure while the flag is being released counts too.
    const bool failed = env.OperationFailed();
    env.ClearFailures();
    env.FailOperation(0);
    // Removal goes through the real environment, and the next round starts with an empty directory
    // whatever the failed one left.
    for (const std::string& name : dir.List(""))
      EXPECT_TRUE(RemoveIfThere(DefaultEnv(), dir / name));
    if (!failed) break;
  }
}

TEST(BusyFlagReal, FlagOfAProcessThatEndedIsTakenOver) {
  TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  // Until it is reaped, an ended child remains a zombie whose id still exists, and the flag could
  // pass for a live one.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  dir.Write("x.bsy", std::to_string(child) + "\n");
  BusyStatus busy;
  const auto flag = BusyFlag::Acquire(DefaultEnv(), dir / "x.bsy", busy,
                                      {std::chrono::milliseconds{100}, std::chrono::milliseconds{10}});
  ASSERT_TRUE(flag);
  EXPECT_EQ(dir.Read("x.bsy"), std::to_string(::getpid()) + "\n");
}

}  // namespace
}  // namespace qv::test
