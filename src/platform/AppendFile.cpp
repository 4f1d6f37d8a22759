/*
 * Writes and identifies through the open handle; without one, Write answers false and Identity
 * gives none.
 */
#include "platform/AppendFile.h"

#include "platform/Handles.h"

namespace veldro {

bool AppendFile::Write(std::string_view text) {
  return IsOpen() && WriteAll(handle_, text);
}

std::optional<FileIdentity> AppendFile::Identity() const {
  if (!IsOpen()) return std::nullopt;
  return IdentityOfHandle(handle_);
}

}  // namespace veldro
