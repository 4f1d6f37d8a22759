#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Files.h"

namespace veldro {

namespace {

bool loggingRequested = false;
std::string logFileName;
FileHandle logStream;

}  // namespace

void RequestLogging(const std::string& name) {
  logFileName = name;
  loggingRequested = true;
}

bool LoggingRequested() {
  return loggingRequested;
}

const std::string& LogFileName() {
  return logFileName;
}

bool OpenLog() {
  logStream = OpenFile(logFileName, FileMode::AppendText);
  if (!logStream) return false;
  // Line by line, so a run that is killed leaves every line it got to.
  std::setvbuf(logStream.get(), nullptr, _IOLBF, BUFSIZ);
  LogLine("Begin Veldro %s\n", VersionText);
  return true;
}

std::string FormatTimeStamp(const std::tm& localTime) {
  // The program never changes its locale, so %b is the English abbreviation.
  char buffer[80];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%d %b %H:%M:%S", &localTime);
  return std::string(buffer, length);
}

std::string TimeStamp() {
  return FormatTimeStamp(LocalTimeNow());
}

bool LogIsOpen() {
  return static_cast<bool>(logStream);
}

// NOLINTNEXTLINE(cert-dcl50-cpp): printf-like on purpose, checked by its format attribute
void LogLine(const char* format, ...) {
  if (!logStream) return;
  // The whole line is made first and written at once: most lines fit the
  // buffer on the stack, a long Spawn Cmd line takes one allocation.
  char small[512];
  const int prefix = std::snprintf(small, sizeof small, "# %s VLDR ", TimeStamp().c_str());
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const auto room = sizeof small - static_cast<std::size_t>(prefix);
  const int text = std::vsnprintf(small + prefix, room, format, values);
  va_end(values);
  if (text < 0) {
    va_end(again);
    return;
  }
  const auto length = static_cast<std::size_t>(prefix) + static_cast<std::size_t>(text);
  if (static_cast<std::size_t>(text) < room) {
    va_end(again);
    std::fwrite(small, 1, length, logStream.get());
    return;
  }
  std::string line(length, '\0');
  std::memcpy(line.data(), small, static_cast<std::size_t>(prefix));
  std::vsnprintf(line.data() + prefix, static_cast<std::size_t>(text) + 1, format, again);
  va_end(again);
  std::fwrite(line.data(), 1, length, logStream.get());
}

void Terminate(int code) {
  if (loggingRequested && logStream) {
    LogLine("End Veldro %s\n\n", VersionText);
    // Log write errors are not reported: the run's outcome stands as it is.
    CloseFile(logStream);
  }
  std::exit(code);
}

}  // namespace veldro
