#include "core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Messages.h"
#include "platform/AppendFile.h"
#include "platform/Clock.h"
#include "platform/Process.h"

namespace veldro {

namespace {

AppendFile logFile;

// The End line, as the run writes it, for an end that does not come through
// the run's own sequence (memory that ran out outside the tables).
void WriteEndLine(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);
void WriteEndLine(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const LogLineText line(TimeStamp(), format, values);
  va_end(values);
  logFile.Write(line.Text());
}

}  // namespace

namespace {

std::string_view LinePrefix(const std::string& stamp, char (&prefix)[112]) {
  const int length = std::snprintf(prefix, sizeof prefix, "# %s VLDR ", stamp.c_str());
  return std::string_view(
      prefix, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof prefix - 1));
}

}  // namespace

LogLineText::LogLineText(const std::string& stamp, const char* format, std::va_list values)
    : prefix_(), text_(LinePrefix(stamp, prefix_), format, values) {}

std::string FormatTimeStamp(const std::tm& localTime) {
  // The program never changes its locale, so %b is the English abbreviation.
  char buffer[80];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%d %b %H:%M:%S", &localTime);
  return std::string(buffer, length);
}

std::string TimeStamp() {
  return FormatTimeStamp(LocalTimeNow());
}

bool OpenLogFile(const std::string& name) {
  return logFile.Open(name);
}

bool WriteLogFile(std::string_view line) {
  return logFile.Write(line);
}

std::optional<FileIdentity> LogFileIdentity() {
  return logFile.Identity();
}

bool CloseLogFile() {
  return logFile.Close();
}

void CloseLogAndEnd(int code) {
  if (logFile.IsOpen()) {
    WriteEndLine(message::LogEnd, VersionText);
    // Log write errors are not reported: the run's outcome stands as it is.
    logFile.Close();
  }
  EndProcess(code);
}

}  // namespace veldro
