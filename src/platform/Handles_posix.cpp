/*
 * Writes whole texts to descriptors and tells which file an open descriptor stands for.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileIdentity_posix.h"
#include "platform/Handles.h"

namespace veldro {

bool WriteAll(std::intptr_t handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(static_cast<int>(handle), text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    // When 6 of 10 bytes were taken, the next write starts at the seventh with 4 left; on a full
    // disk that one fails and sets errno.
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
  struct stat info {};
  if (::fstat(static_cast<int>(handle), &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

}  // namespace veldro
