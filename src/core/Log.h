// The optional activity log and Terminate, the one orderly end of a run.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "core/Version.h"
#include "platform/FileIdentity.h"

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
// Which file the open log is, so that no other file VELDRO writes is it.
std::optional<FileIdentity> LogFileIdentity();

// Writes one line when the log is open: '# <time stamp> VLDR ' with a fresh
// stamp, then the text `format` makes of the values.
void LogLine(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);

// Writes the End line and closes the log when it is open, then ends the
// process with `code` (or by a stop kept while the file-base program ran).
[[noreturn]] void Terminate(int code);

}  // namespace veldro
