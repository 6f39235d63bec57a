#include "manager/date_word.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace qv {
namespace {

int64_t StartOfDay(int year, int month, int day) {
  return DaysFrom1968(year, month, day) * kSecondsPerDay;
}

TEST(ParseDateWord, DayMonthYearFrom1900OrInFourDigits) {
  const struct {
    const char* word;
    std::optional<int64_t> clock;
  } cases[] = {
      {"1.3.93", StartOfDay(1993, 3, 1)},
      {"01.03.093", StartOfDay(1993, 3, 1)},
      {"29.2.96", StartOfDay(1996, 2, 29)},
      {"5.1.124", StartOfDay(2024, 1, 5)},
      {"1.1.68", 0},
      {"31.12.67", std::nullopt},     // before the clock starts
      {"1.3.1993", StartOfDay(1993, 3, 1)},  // the year itself, in four digits
      {"1.1.2027", StartOfDay(2027, 1, 1)},
      {"6.2.2104", StartOfDay(2104, 2, 6)},
      {"8.2.2104", std::nullopt},
      {"31.12.1967", std::nullopt},
      {"1.1.999", std::nullopt},      // 2899: far past 32-bit dates
      {"1.1.205", std::nullopt},
      {"29.2.97", std::nullopt},
      {"31.4.93", std::nullopt},
      {"0.1.93", std::nullopt},
      {"1.13.93", std::nullopt},
      {"1.3", std::nullopt},
      {"1.3.93.4", std::nullopt},
      {"1..93", std::nullopt},
      {"a.3.93", std::nullopt},
      {"1.3.93x", std::nullopt},
      {"-1.3.93", std::nullopt},
      {"", std::nullopt},
      {"99999999999.1.93", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDateWord(c.word), c.clock) << c.word;
}

TEST(ParseDateWord, LastDayWithinThirtyTwoBits) {
  const auto last = ParseDateWord("6.2.204");
  ASSERT_TRUE(last.has_value());
  EXPECT_LE(*last, int64_t{0xFFFFFFFF});
  EXPECT_FALSE(ParseDateWord("8.2.204").has_value());
}

}  // namespace
}  // namespace qv
