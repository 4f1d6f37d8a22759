#include "platform/Paths.h"

namespace veldro {

const bool FileNamesIgnoreCase = true;
const char DirSeparator = '\\';
const bool FullPathsTakeADrive = true;

bool IsDirSeparator(char c) {
  return c == '\\' || c == '/';
}

void AppendDirSeparator(std::string& directory) {
  if (!directory.empty() && !IsDirSeparator(directory.back())) directory += DirSeparator;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return std::string();
  // "C:" alone, "C:\" and "\" name a root: keep their separator.
  if (path[cut] == ':' || cut == 0 || (cut == 2 && path[1] == ':')) return path.substr(0, cut + 1);
  // C:\BBS\FBP is cut at 6 and gives C:\BBS.
  return path.substr(0, cut);
}

bool PathDependsOnCurrentFolder(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && IsDirSeparator(path[2])) return false;
  return !(path.size() >= 2 && IsDirSeparator(path[0]) && IsDirSeparator(path[1]));
}

}  // namespace veldro
