#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

struct KnownTime {
  LocalTime local;
  int64_t clock;
};

// Clock values are plain arithmetic over the local date and time.
TEST(Clock, KnownLocalTimes) {
  const KnownTime cases[] = {
      {{1968, 1, 1, 0, 0, 0, 1}, 0},
      {{1968, 1, 2, 0, 0, 1, 2}, 86401},
      {{1968, 3, 1, 0, 0, 0, 5}, (31 + 29) * 86400},  // 1968 is a leap year
      {{1970, 1, 1, 0, 0, 0, 4}, 731 * 86400},
      {{1993, 3, 14, 9, 5, 0, 0}, 795258300},
      {{1999, 12, 31, 23, 59, 0, 5}, 1009843140},
      {{2000, 1, 1, 0, 0, 0, 6}, 1009843200},
      {{2000, 2, 29, 12, 0, 0, 2}, 1009843200 + 59 * 86400 + 12 * 3600},
      {{2040, 1, 1, 0, 0, 0, 0}, 2272147200},  // past 32 signed bits of Unix time
  };
  for (const KnownTime& c : cases) {
    EXPECT_EQ(ClockFromLocal(c.local), c.clock) << c.local.year << "-" << c.local.month;
    const LocalTime t = BreakDownClock(c.clock);
    EXPECT_EQ(t.year, c.local.year);
    EXPECT_EQ(t.month, c.local.month);
    EXPECT_EQ(t.day, c.local.day);
    EXPECT_EQ(t.hour, c.local.hour);
    EXPECT_EQ(t.minute, c.local.minute);
    EXPECT_EQ(t.second, c.local.second);
    EXPECT_EQ(t.weekday, c.local.weekday) << c.clock;
  }
}

TEST(Clock, BeforeTheEpochBreaksDownBackwards) {
  const LocalTime t = BreakDownClock(-1);
  EXPECT_EQ(t.year, 1967);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.weekday, 0);
}

TEST(Clock, ValidDates) {
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(1996, 2, 29));
  EXPECT_FALSE(IsValidDate(1997, 2, 29));
  EXPECT_FALSE(IsValidDate(1999, 4, 31));
  EXPECT_FALSE(IsValidDate(1999, 13, 1));
  EXPECT_FALSE(IsValidDate(1999, 0, 1));
  EXPECT_FALSE(IsValidDate(1999, 1, 0));
}

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(ZoneTest, SystemTimeGoesThroughTheLocalZone) {
  const std::time_t lastMinuteOf1999Utc = 946684740;  // 1999-12-31 23:59:00 UTC
  UseZone("UTC0");
  EXPECT_EQ(ClockFromUnix(lastMinuteOf1999Utc), 1009843140);
  EXPECT_EQ(UnixFromClock(1009843140), lastMinuteOf1999Utc);
  UseZone("EST5");
  EXPECT_EQ(ClockFromUnix(lastMinuteOf1999Utc), 1009843140 - 5 * 3600);
  EXPECT_EQ(UnixFromClock(1009843140 - 5 * 3600), lastMinuteOf1999Utc);
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Summer time adds its hour: 2000-07-01 12:00 UTC is 14:00 there.
  const std::time_t summerNoonUtc = 962452800;
  const LocalTime t = BreakDownClock(ClockFromUnix(summerNoonUtc));
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(UnixFromClock(ClockFromUnix(summerNoonUtc)), summerNoonUtc);
}

TEST_F(ZoneTest, FileTimesRoundTripAsClockValues) {
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  test::TempDir dir;
  dir.Write("f", "x");
  PosixEnv env;
  const int64_t when = ClockFromLocal({1994, 1, 5, 17, 30, 0});
  ASSERT_TRUE(env.SetFileTime(dir / "f", when));
  const auto info = env.Stat(dir / "f");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->modified, when);
}

}  // namespace
}  // namespace qv
