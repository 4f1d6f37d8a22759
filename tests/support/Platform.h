// What the tests must expect differently on Windows: the one place that asks.
#pragma once

#include <cstdlib>
#include <string>

namespace veldro::testing {

// Whether the Windows tests run under wine, which cannot show everything
// Windows does; false on POSIX.
bool UnderWine();

#if defined(_WIN32)
inline constexpr bool OnWindows = true;
inline const std::string Sep = "\\";
inline const std::string ExeSuffix = ".exe";
inline const std::string FileLineEnd = "\r\n";
// The scratch directory first, then the system's own search path.
inline std::string SearchPathWith(const std::string& directory) {
  const char* system = std::getenv("PATH");
  return directory + ";" + (system != nullptr ? system : "");
}
// A path the build wrote in Unix form; wine maps the Unix root to drive Z:.
inline std::string BuildPath(std::string path) {
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
#else
inline constexpr bool OnWindows = false;
inline const std::string Sep = "/";
inline const std::string ExeSuffix = "";
inline const std::string FileLineEnd = "\n";
inline std::string SearchPathWith(const std::string& directory) {
  return directory + ":/usr/bin:/bin";
}
inline std::string BuildPath(std::string path) {
  return path;
}
#endif

}  // namespace veldro::testing
