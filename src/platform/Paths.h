// Directory separators, and where a path's directory part ends: the rules
// that differ between platforms.
#pragma once

#include <string>

namespace veldro {

// Whether `c` separates the parts of a path: '/' on POSIX; '\' or '/' on
// Windows, which reads them alike.
bool IsDirSeparator(char c);

// The separator the platform writes: '/' on POSIX, '\' on Windows.
extern const char DirSeparator;

// Whether a full path can begin with a drive letter (C:\MAX), which no
// program reads as a switch: Windows only.
extern const bool FullPathsTakeADrive;

// Makes `directory` end in a separator so that a file name can follow it:
// '/' on POSIX; '\' on Windows unless it already ends in '\' or '/'.
void AppendDirSeparator(std::string& directory);

// The directory part of a file path, its separator left out: "" when the
// name has none (the current directory). A root keeps its separator: "/" on
// POSIX; "\", "C:\" or "C:" on Windows, where '\', '/' and ':' end a
// directory part.
std::string DirectoryOf(const std::string& path);

// The name part of a file path: what follows DirectoryOf and its separator.
inline std::string FileNameOf(const std::string& path) {
  std::string name = path.substr(DirectoryOf(path).size());
  const std::size_t start = name.find_first_not_of("/\\:");
  return start == std::string::npos ? std::string() : name.substr(start);
}

// A folder as a path to open or look at: an empty one is the current
// folder, where a name without a directory part lies.
inline std::string FolderOrCurrent(const std::string& folder) {
  return folder.empty() ? std::string(".") : folder;
}

// Whether `path` names a place by the current folder, or the current
// drive: POSIX, one that does not begin with '/'; Windows, one that begins
// with neither a drive and its separator (C:\) nor two separators
// (\\host), as C:FILES, \FILES and FILES do.
bool PathDependsOnCurrentFolder(const std::string& path);

// Whether the platform's file names ignore letter case: then two spellings
// that differ only in case name one directory, and neither is preferred.
extern const bool FileNamesIgnoreCase;

}  // namespace veldro
