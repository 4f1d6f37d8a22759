// Directory separators: the one rule that differs between platforms.
#pragma once

#include <string>

namespace veldro {

// Makes `directory` end in a separator so that a file name can follow it:
// '/' on POSIX; '\' on Windows unless it already ends in '\' or '/'.
void AppendDirSeparator(std::string& directory);

// Whether the platform's file names ignore letter case: then two spellings
// that differ only in case name one directory, and neither is preferred.
extern const bool FileNamesIgnoreCase;

}  // namespace veldro
