// Clock values: local wall-clock seconds counted from 1968-01-01 00:00 as if
// every day had 86400 seconds. The break-down is plain arithmetic and knows no
// time zone; only the conversions from and to the system time use TZ.
#pragma once

#include <cstdint>
#include <ctime>

namespace qv {

struct LocalTime {
  int year = 1968;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 1;  // 0 = Sunday
};

inline constexpr int64_t kSecondsPerDay = 86400;

// English month abbreviations, January first, as dates in texts and file
// formats write them.
inline constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1968-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFrom1968(int year, int month, int day);
bool IsValidDate(int year, int month, int day);

LocalTime BreakDownClock(int64_t clockValue);
int64_t ClockFromLocal(const LocalTime& t);

// System time (seconds since 1970 UTC) to clock value and back, through the
// local time zone.
int64_t ClockFromUnix(std::time_t unixSeconds);
std::time_t UnixFromClock(int64_t clockValue);

}  // namespace qv
