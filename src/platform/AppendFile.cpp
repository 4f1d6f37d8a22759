/*
 * Holds one append handle, -1 when closed, and passes the work on it to the given steps.
 */
#include "platform/AppendFile.h"

#include <cerrno>

namespace veldro {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(const std::string& path) {
  Close();
  std::intptr_t handle = -1;
  if (!steps_.Open(path, handle)) return false;
  if (!steps_.Settle(handle)) {
    // Closing may change errno, so the reason Settle failed is kept across it.
    const int error = errno;
    steps_.Close(handle);
    errno = error;
    return false;
  }
  handle_ = handle;
  return true;
}

bool AppendFile::Write(std::string_view text) {
  return IsOpen() && steps_.Write(handle_, text);
}

std::optional<FileIdentity> AppendFile::Identity() const {
  if (!IsOpen()) return std::nullopt;
  return steps_.Identity(handle_);
}

bool AppendFile::Close() {
  if (!IsOpen()) return true;
  const std::intptr_t handle = handle_;
  // Cleared first, so a failed close is not tried again.
  handle_ = -1;
  return steps_.Close(handle);
}

}  // namespace veldro
