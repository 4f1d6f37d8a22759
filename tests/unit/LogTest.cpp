#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "Scratch.h"
#include "core/Log.h"

namespace veldro {
namespace {

std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(TimeStamp, DayMonthAndTimeWithLeadingZeros) {
  EXPECT_EQ(FormatTimeStamp(MakeTime(2026, 3, 7, 14, 5, 9)), "07 Mar 14:05:09");
  EXPECT_EQ(FormatTimeStamp(MakeTime(2026, 12, 31, 0, 0, 0)), "31 Dec 00:00:00");
  EXPECT_EQ(FormatTimeStamp(MakeTime(2027, 1, 1, 23, 59, 59)), "01 Jan 23:59:59");
}

TEST(TimeStamp, EveryMonthHasItsEnglishAbbreviation) {
  const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(FormatTimeStamp(MakeTime(2026, month, 15, 12, 0, 0)).substr(3, 3),
              months[static_cast<std::size_t>(month - 1)]);
  }
}

TEST(TimeStamp, NowHasTheSameShape) {
  EXPECT_TRUE(veldro::testing::IsTimeStamp(TimeStamp())) << TimeStamp();
}

}  // namespace
}  // namespace veldro
