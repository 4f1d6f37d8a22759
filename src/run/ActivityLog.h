// The optional activity log and Terminate, the one orderly end of a run.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <type_traits>

namespace veldro {

inline constexpr const char* VersionText = "3.00";

void RequestLogging(const std::string& name);
bool LoggingRequested();

// Opens the requested log for appending and writes its Begin line; when it
// cannot be opened the process ends at once with exit code 1.
void OpenLog();

// "%d %b %H:%M:%S" in the C locale: '07 Mar 14:05:09'.
std::string FormatTimeStamp(const std::tm& localTime);
// The current local time, formatted as above.
std::string TimeStamp();

bool LogIsOpen();

namespace detail {
std::FILE* LogStream();
inline const char* LogValue(const std::string& text) {
  return text.c_str();
}
inline const char* LogValue(const char* text) {
  return text;
}
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
int LogValue(Number number) {
  return static_cast<int>(number);
}
}  // namespace detail

// Writes one line when the log is open. The format's first "%s" receives a
// fresh time stamp; the values fill the placeholders after it.
template <typename... Values>
void LogLine(const char* format, const Values&... values) {
  if (!LogIsOpen()) return;
  std::fprintf(detail::LogStream(), format, TimeStamp().c_str(), detail::LogValue(values)...);
}

// Writes the End line and closes the log when it is open, then ends the
// process with `code`.
[[noreturn]] void Terminate(int code);

}  // namespace veldro
