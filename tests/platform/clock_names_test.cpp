#include "platform/clock_names.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/posix_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(NextClockName, NeverRepeatsWhileTheClockStandsStill) {
  test::TempDir dir;
  PosixEnv env;
  std::set<uint64_t> seen;
  for (int i = 0; i < 50; ++i) {
    const uint64_t value = NextClockName(env, dir.path(), "tic", 1000);
    EXPECT_TRUE(seen.insert(value).second) << value;
    EXPECT_GE(value, 1000u);
  }
  EXPECT_EQ(*seen.rbegin(), 1049u);
}

TEST(NextClockName, FollowsTheClockWhenItIsAhead) {
  test::TempDir dir;
  PosixEnv env;
  EXPECT_EQ(NextClockName(env, dir.path(), "zrp", 500), 500u);
  EXPECT_EQ(NextClockName(env, dir.path(), "zrp", 900), 900u);
  // A clock set back never brings an old name again.
  EXPECT_EQ(NextClockName(env, dir.path(), "zrp", 100), 901u);
}

TEST(NextClockName, SurvivesAcrossRuns) {
  test::TempDir dir;
  {
    PosixEnv firstRun;
    EXPECT_EQ(NextClockName(firstRun, dir.path(), "pkt", 7000), 7000u);
    EXPECT_EQ(NextClockName(firstRun, dir.path(), "pkt", 7000), 7001u);
  }
  PosixEnv secondRun;
  EXPECT_EQ(NextClockName(secondRun, dir.path(), "pkt", 7000), 7002u);
  // Each kind of name counts on its own, and only in its own directory.
  EXPECT_EQ(NextClockName(secondRun, dir.path(), "tic", 7000), 7000u);
  dir.MakeDir("other");
  EXPECT_EQ(NextClockName(secondRun, dir / "other/", "pkt", 7000), 7000u);
}

TEST(NextClockName, UnreadableCounterStartsFromTheClock) {
  test::TempDir dir;
  dir.Write(".qv-tic.seq", "garbage\n");
  PosixEnv env;
  EXPECT_EQ(NextClockName(env, dir.path(), "tic", 42), 42u);
  EXPECT_EQ(NextClockName(env, dir.path(), "tic", 42), 43u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

uint64_t CounterFileValue(const test::TempDir& dir, const std::string& kind) {
  return std::stoull(dir.Read(".qv-" + kind + ".seq"));
}

// The counters in memory give the very values the file-backed counter gives,
// across runs, for a clock that stands, jumps ahead and goes back.
TEST(ClockNameCounters, GiveTheSameValuesAsTheCounterFile) {
  test::TempDir fileBacked, inMemory;
  PosixEnv env;
  const uint64_t clock[] = {1000, 1000, 1000, 5000, 5000, 10, 10, 5003, 5003};
  for (int run = 0; run < 2; ++run) {
    ClockNameCounters counters(env);
    for (uint64_t now : clock)
      EXPECT_EQ(counters.Next(inMemory.path(), "tk", now),
                NextClockName(env, fileBacked.path(), "tk", now))
          << run << "/" << now;
  }
  EXPECT_EQ(CounterFileValue(inMemory, "tk"), CounterFileValue(fileBacked, "tk"));
}

// A run killed before it wrote its counters back leaves a value in the file
// beyond every name it made; one that got there leaves the last one used.
TEST(ClockNameCounters, AKilledRunNeverBringsANameAgain) {
  test::TempDir dir;
  PosixEnv env;
  std::set<uint64_t> used;
  {
    ClockNameCounters killed(env);
    for (int i = 0; i < 3 * static_cast<int>(ClockNameCounters::kReserve); ++i)
      used.insert(killed.Next(dir.path(), "tk", 100));
    // What the file says while the run goes on is what a kill leaves.
    EXPECT_GT(CounterFileValue(dir, "tk"), *used.rbegin());
    ClockNameCounters next(env);
    EXPECT_EQ(used.count(next.Next(dir.path(), "tk", 100)), 0u);
  }
  ClockNameCounters finished(env);
  const uint64_t value = finished.Next(dir.path(), "tk", 100);
  finished.Flush();
  EXPECT_EQ(CounterFileValue(dir, "tk"), value);
  ClockNameCounters after(env);
  EXPECT_EQ(after.Next(dir.path(), "tk", 100), value + 1);
}

}  // namespace
}  // namespace qv
