// The activity log's lines, the process's log file, and Terminate, the one
// orderly end of a run.
#pragma once

#include <cstdarg>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/Version.h"
#include "platform/FileIdentity.h"

#if defined(__GNUC__)
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue) \
  __attribute__((format(printf, formatIndex, firstValue)))
#else
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue)
#endif

namespace veldro {

// "%d %b %H:%M:%S" in the C locale: '07 Mar 14:05:09'.
std::string FormatTimeStamp(const std::tm& localTime);
// The current local time, formatted as above.
std::string TimeStamp();

// One log line, '# <time stamp> VLDR ' and the text `format` makes of the
// values, made whole before it is written: most lines fit the buffer inside,
// a longer one (a long Spawn Cmd line) takes one allocation.
class LogLineText {
 public:
  LogLineText(const std::string& stamp, const char* format, std::va_list values);
  LogLineText(const LogLineText&) = delete;
  LogLineText& operator=(const LogLineText&) = delete;
  std::string_view Text() const { return text_; }

 private:
  char small_[512];
  std::string large_;
  std::string_view text_;
};

// The process's log: opened for appending, each line in one write, so runs
// that share the file never interleave inside a line.
bool OpenLogFile(const std::string& name);
bool WriteLogFile(std::string_view line);
// Which file the open log is, so that no other file VELDRO writes is it.
std::optional<FileIdentity> LogFileIdentity();
// False when the close reported an error.
bool CloseLogFile();

// Writes the End line and closes the log when it is still open, then ends
// the process with `code` (or by a stop kept while the file-base program ran).
[[noreturn]] void Terminate(int code);

}  // namespace veldro
