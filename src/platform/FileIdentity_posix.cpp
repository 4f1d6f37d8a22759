/*
 * Tells which file a path or standard input stands for by its device and inode numbers; paths go
 * through stat, descriptor 0 through IdentityOfHandle.
 */
#include "platform/FileIdentity_posix.h"

#include <sys/stat.h>

#include "platform/FileIdentity.h"
#include "platform/Handles.h"

namespace veldro {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

std::optional<FileIdentity> IdentityOfStandardInput() {
  return IdentityOfHandle(0);
}

bool NamesALink(const std::string& path) {
  struct stat info {};
  // With stat the link would be followed and S_ISLNK could never hold.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace veldro
