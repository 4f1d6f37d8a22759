// The identity that stat, lstat or fstat tells, for the POSIX halves.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/FileIdentity.h"

namespace veldro {

inline FileIdentity IdentityFromStat(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace veldro
