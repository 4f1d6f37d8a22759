// Directory separators: the one rule that differs between platforms.
#pragma once

#include <string>

namespace veldro {

// Makes `directory` end in a separator so that a file name can follow it:
// '/' on POSIX; '\' on Windows unless it already ends in '\' or '/'.
void AppendDirSeparator(std::string& directory);

}  // namespace veldro
