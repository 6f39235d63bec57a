#include "tic/control/path_line.h"

#include <cinttypes>

#include "core/text.h"
#include "platform/clock.h"

namespace qv {

namespace {

// UTC seconds since 1970 in the arithmetic of the clock values, which start
// two years earlier; the break-down then needs no time zone at all.
constexpr int64_t kSecondsFrom1968To1970 = 731 * kSecondsPerDay;

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::string PathLineFor(const NodeAddress& aka, int64_t utcSeconds) {
  const LocalTime t = BreakDownClock(utcSeconds + kSecondsFrom1968To1970);
  // The seconds count is unsigned in the line; a clock before 1970 cannot
  // occur on a running node, so the plain value is written.
  return Format("%s %" PRIu64 " %s %s %2d %2d:%02d:%02d %d GMT", FormatAddress(aka).c_str(),
                static_cast<uint64_t>(utcSeconds), kWeekdays[t.weekday], kMonthNames[t.month - 1],
                t.day, t.hour, t.minute, t.second, t.year);
}

}  // namespace qv
