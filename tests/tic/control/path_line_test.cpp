#include "tic/control/path_line.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PathLineFor, SecondsAndUtcDateText) {
  struct Case {
    NodeAddress aka;
    int64_t utc;
    const char* line;
  };
  const Case cases[] = {
      // Day and hour below 10 are padded with a blank, minutes and seconds
      // with a zero.
      {{2, 240, 100, 0}, 734000400, "2:240/100 734000400 Mon Apr  5  9:00:00 1993 GMT"},
      {{2, 240, 100, 7}, 946684799, "2:240/100.7 946684799 Fri Dec 31 23:59:59 1999 GMT"},
      {{1, 1, 1, 0}, 951782400, "1:1/1 951782400 Tue Feb 29  0:00:00 2000 GMT"},
      // Past the 32-bit signed limit.
      {{2, 5, 6, 0}, 2147483648LL, "2:5/6 2147483648 Tue Jan 19  3:14:08 2038 GMT"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathLineFor(c.aka, c.utc), c.line);
}

}  // namespace
}  // namespace qv
