// The activity log's lines, the process's log file, and CloseLogAndEnd, the
// end of a process whose run could not end through its own sequence.
#pragma once

#include <cstdarg>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/Formatted.h"
#include "core/Version.h"
#include "platform/FileIdentity.h"

namespace veldro {

// "%d %b %H:%M:%S" in the C locale: '07 Mar 14:05:09'.
std::string FormatTimeStamp(const std::tm& localTime);
// The current local time, formatted as above.
std::string TimeStamp();

// One log line, '# <time stamp> VLDR ' and the text `format` makes of the
// values, made whole before it is written.
class LogLineText {
 public:
  LogLineText(const std::string& stamp, const char* format, std::va_list values);
  std::string_view Text() const { return text_.Text(); }

 private:
  // The line's start is made here, so that a short line takes no allocation
  // and its Begin line is written whole even where memory runs short.
  char prefix_[112];
  FormattedText text_;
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
// The run's sequence ends through its own Terminate, which closes the log
// first; this is for an end outside it (memory that ran out anywhere).
[[noreturn]] void CloseLogAndEnd(int code);

}  // namespace veldro
