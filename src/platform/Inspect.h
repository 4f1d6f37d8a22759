// Looking at paths on disk without opening, creating or changing anything:
// what a setup check needs to say why a path will or will not serve.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileIdentity.h"

namespace veldro {

enum class PathKind { Missing, Directory, File, Other };

struct PathFacts {
  PathKind kind = PathKind::Missing;
  int error = 0;          // Missing: why (ENOENT, EACCES, ...)
  bool known = false;     // `identity` was told
  FileIdentity identity;  // links followed
};

PathFacts InspectPath(const std::string& path);

// Whether this user may read the file, or list and open the files of the
// directory.
bool MayRead(const std::string& path);
// Whether this user may write the file, or create files in the directory.
bool MayWrite(const std::string& path);

// Who else may write a file or directory.
struct OthersWrite {
  bool known = false;     // false where the system cannot tell (Windows ACLs)
  bool everyone = false;  // every user of the system
  bool group = false;     // the members of its group
};
OthersWrite WhoElseMayWrite(const std::string& path);

// The directory part of a file path, separator not included: "" when the
// name has none (the current directory), "/" for a file in the root.
std::string DirectoryOf(const std::string& path);

// The name part of a file path: what follows DirectoryOf and its separator.
inline std::string FileNameOf(const std::string& path) {
  std::string name = path.substr(DirectoryOf(path).size());
  const std::size_t start = name.find_first_not_of("/\\");
  return start == std::string::npos ? std::string() : name.substr(start);
}

// Where file names keep their case: `path` with the letter case of each
// component that exists on disk in another case, when that makes a path that
// exists; else empty. Where names ignore case, always empty.
std::string SpellingInAnotherCase(const std::string& path);

}  // namespace veldro
