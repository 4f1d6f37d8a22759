// The optional activity log and Terminate, the one orderly end of a run.
#pragma once

#include <ctime>
#include <string>

#include "core/Version.h"

#if defined(__GNUC__)
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue) \
  __attribute__((format(printf, formatIndex, firstValue)))
#else
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue)
#endif

namespace veldro {

void RequestLogging(const std::string& name);
bool LoggingRequested();
const std::string& LogFileName();

// Opens the requested log for appending and writes its Begin line; false
// when it cannot be opened.
bool OpenLog();

// "%d %b %H:%M:%S" in the C locale: '07 Mar 14:05:09'.
std::string FormatTimeStamp(const std::tm& localTime);
// The current local time, formatted as above.
std::string TimeStamp();

bool LogIsOpen();

// Writes one line when the log is open: '# <time stamp> VLDR ' with a fresh
// stamp, then the text `format` makes of the values.
void LogLine(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);

// Writes the End line and closes the log when it is open, then ends the
// process with `code`.
[[noreturn]] void Terminate(int code);

}  // namespace veldro
