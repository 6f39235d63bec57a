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
