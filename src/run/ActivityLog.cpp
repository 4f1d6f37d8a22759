#include "run/ActivityLog.h"

#include <cstdio>
#include <cstdlib>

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

void OpenLog() {
  logStream = OpenFile(logFileName, FileMode::AppendText);
  if (!logStream) {
    std::printf("Error opening logfile %s\n", logFileName.c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  // Line by line, so a run that is killed leaves every line it got to.
  std::setvbuf(logStream.get(), nullptr, _IOLBF, BUFSIZ);
  LogLine("# %s VLDR Begin Veldro %s\n", VersionText);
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

namespace detail {

std::FILE* LogStream() {
  return logStream.get();
}

}  // namespace detail

void Terminate(int code) {
  if (loggingRequested && logStream) {
    LogLine("# %s VLDR End Veldro %s\n\n", VersionText);
    // Log write errors are not reported: the run's outcome stands as it is.
    CloseFile(logStream);
  }
  std::exit(code);
}

}  // namespace veldro
