#include "core/Log.h"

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

std::string FormatTimeStamp(const std::tm& localTime) {
  // The program never changes its locale, so %b is the English abbreviation.
  char buffer[80];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%d %b %H:%M:%S", &localTime);
  return std::string(buffer, length);
}

std::string TimeStamp() {
  return FormatTimeStamp(LocalTimeNow());
}

LogLineText::LogLineText(const std::string& stamp, const char* format, std::va_list values) {
  const int prefix = std::snprintf(small_, sizeof small_, "# %s VLDR ", stamp.c_str());
  std::va_list again;
  va_copy(again, values);
  const auto room = sizeof small_ - static_cast<std::size_t>(prefix);
  const int text = std::vsnprintf(small_ + prefix, room, format, values);
  if (text < 0) {
    va_end(again);
    return;
  }
  const auto length = static_cast<std::size_t>(prefix) + static_cast<std::size_t>(text);
  if (static_cast<std::size_t>(text) < room) {
    va_end(again);
    text_ = std::string_view(small_, length);
    return;
  }
  large_.assign(length, '\0');
  std::memcpy(large_.data(), small_, static_cast<std::size_t>(prefix));
  std::vsnprintf(large_.data() + prefix, static_cast<std::size_t>(text) + 1, format, again);
  va_end(again);
  text_ = large_;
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

void Terminate(int code) {
  if (logFile.IsOpen()) {
    WriteEndLine(message::LogEnd, VersionText);
    // Log write errors are not reported: the run's outcome stands as it is.
    logFile.Close();
  }
  EndProcess(code);
}

}  // namespace veldro
