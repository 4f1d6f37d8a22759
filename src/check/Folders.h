// The folders on the way to a file that others may write, and the file
// beside a program that is not there: what the check and the kit look at
// before they trust a path.
#pragma once

#include <string>
#include <vector>

#include "platform/Inspect.h"

namespace veldro {

// A folder on the way to the batch file or the log that another user may
// write, and so replace what is in it.
struct FolderRisk {
  std::string folder;  // the file's own folder as written, one above it in full
  OthersWrite others;
  bool last = false;  // the file's own folder
  // The file's own folder, its links resolved, where a link stands on the
  // way to it: what a fix changes. Else empty.
  std::string real = {};
};

// The folders from the root down to `folder` (which must exist) that a user
// other than this one and root may write.
std::vector<FolderRisk> FoldersOthersMayWrite(const std::string& folder);

// The file of `program`'s folder nearest to its name, when `program` names
// a file that is not there and one is near; else empty.
std::string NearestFileBeside(const std::string& program);

}  // namespace veldro
