#include "platform/Paths.h"

namespace veldro {

const bool FileNamesIgnoreCase = false;
const char DirSeparator = '/';
const bool FullPathsTakeADrive = false;

bool IsDirSeparator(char c) {
  return c == '/';
}

void AppendDirSeparator(std::string& directory) {
  if (!directory.empty() && !IsDirSeparator(directory.back())) directory += DirSeparator;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

bool PathDependsOnCurrentFolder(const std::string& path) {
  return path.empty() || !IsDirSeparator(path.front());
}

}  // namespace veldro
