#include <gtest/gtest.h>

#include <cstdarg>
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

std::string LineOf(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const LogLineText line("22 Dec 09:17:16", format, values);
  va_end(values);
  return std::string(line.Text());
}

// Most lines are made in a buffer of their own, a longer one apart: every
// length around the buffer's end gives the whole line, and nothing after it.
TEST(LogLineText, EveryLengthAroundTheBufferGivesTheWholeLine) {
  const std::string prefix = "# 22 Dec 09:17:16 VLDR ";
  for (std::size_t length = 440; length <= 560; ++length) {
    const std::string text = std::string(length - 1, 'x') + "\n";
    EXPECT_EQ(LineOf("%s", text.c_str()), prefix + text) << length;
  }
  EXPECT_EQ(LineOf("Spawn Return Code (%d), errno (%d)\n", 3, 0),
            prefix + "Spawn Return Code (3), errno (0)\n");
}

std::string Made(std::string_view prefix, const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const FormattedText text(prefix, format, values);
  va_end(values);
  return std::string(text.Text());
}

// The console's texts are made as the log's lines are, without a prefix,
// and a prefix longer than the buffer goes with its text into one allocation.
TEST(FormattedText, EveryLengthAroundTheBufferGivesTheWholeText) {
  for (const std::string& prefix : {std::string(), std::string(600, 'p')}) {
    for (std::size_t length = 500; length <= 520; ++length) {
      const std::string text(length, 'x');
      EXPECT_EQ(Made(prefix, "%s", text.c_str()), prefix + text) << prefix.size() << " " << length;
    }
  }
  EXPECT_EQ(Made("", "Return Code = %d\n", -1), "Return Code = -1\n");
  EXPECT_EQ(Made("", "%s", ""), "");
}

TEST(TimeStamp, NowHasTheSameShape) {
  EXPECT_TRUE(veldro::testing::IsTimeStamp(TimeStamp())) << TimeStamp();
}

}  // namespace
}  // namespace veldro
