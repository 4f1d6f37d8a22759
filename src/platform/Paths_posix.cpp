#include "platform/Paths.h"

namespace veldro {

const bool FileNamesIgnoreCase = false;

void AppendDirSeparator(std::string& directory) {
  if (!directory.empty() && directory.back() != '/') directory += '/';
}

}  // namespace veldro
