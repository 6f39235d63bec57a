// Date words of RESCAN and ANNOUNCE: day.month.year with the year counted
// from 1900, so 1.3.93 is 1 March 1993 and 5.1.104 is 5 January 2004; or
// with the year in four digits, as 1.1.2027.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// The clock value of 00:00:00 at the start of that day; none when the word is
// not three dot-separated decimal numbers, names no real day, or a day before
// 1968 or beyond what a 32-bit file date holds (early 2104).
std::optional<int64_t> ParseDateWord(std::string_view word);

}  // namespace qv
