// Devices and programs a case makes in folders of its own (POSIX), so that a
// test never aims a write at the machine's own /dev, and a program run as
// another user is one that user can reach wherever the tree was cloned.
#pragma once

#include <string>

#include "Scratch.h"

namespace veldro::testing {

// The character devices a case may need a copy of: major 1 on Linux.
struct DeviceNumber {
  unsigned major;
  unsigned minor;
};
inline constexpr DeviceNumber NullDevice{1, 3};
inline constexpr DeviceNumber ZeroDevice{1, 5};
inline constexpr DeviceNumber FullDevice{1, 7};

// Makes `device` at `path` (mknod, so root only) and opens it once to read,
// which fails on a file system mounted nodev. An empty text when it is there
// to use, else why not, for the case to skip with.
std::string MakeDevice(const std::string& path, DeviceNumber device);

// A copy of `program` that every user may run, in a folder of its own that
// every user may enter: below a folder only its owner may enter (a 0700 home,
// mktemp -d) the build's own file is out of another user's reach.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);
  const std::string& path() const { return path_; }

 private:
  ScratchDir dir_;
  std::string path_;
};

}  // namespace veldro::testing
