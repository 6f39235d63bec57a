#include "manager/date_word.h"

#include "platform/clock.h"

namespace qv {

namespace {

// Latest start of a day that a 32-bit file date can still hold.
constexpr int64_t kLastClockValue = 0xFFFFFFFFLL;
constexpr size_t kMaxDigits = 6;
// A year counted from 1900 is below it for every day the clock holds; the
// year itself, written with four digits, is not.
constexpr int kFirstFullYear = 1000;

// Reads one run of decimal digits from text at pos; the run must be followed
// by stop (or the end when stop is 0).
std::optional<int> ReadNumber(std::string_view text, size_t& pos, char stop) {
  const size_t start = pos;
  int value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (pos - start == kMaxDigits) return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  if (stop == 0) return pos == text.size() ? std::optional<int>(value) : std::nullopt;
  if (pos >= text.size() || text[pos] != stop) return std::nullopt;
  ++pos;
  return value;
}

}  // namespace

std::optional<int64_t> ParseDateWord(std::string_view word) {
  size_t pos = 0;
  const auto day = ReadNumber(word, pos, '.');
  if (!day) return std::nullopt;
  const auto month = ReadNumber(word, pos, '.');
  if (!month) return std::nullopt;
  const auto year = ReadNumber(word, pos, 0);
  if (!year) return std::nullopt;
  const int fullYear = *year >= kFirstFullYear ? *year : 1900 + *year;
  if (fullYear < 1968 || !IsValidDate(fullYear, *month, *day)) return std::nullopt;
  const int64_t clock = DaysFrom1968(fullYear, *month, *day) * kSecondsPerDay;
  if (clock > kLastClockValue) return std::nullopt;
  return clock;
}

}  // namespace qv
