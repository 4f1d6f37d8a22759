#include "platform/Paths.h"

namespace veldro {

const bool FileNamesIgnoreCase = true;

void AppendDirSeparator(std::string& directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
}

}  // namespace veldro
