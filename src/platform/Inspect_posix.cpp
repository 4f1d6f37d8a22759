#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/Text.h"
#include "platform/FileIdentity_posix.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"

namespace veldro {

PathFacts InspectPath(const std::string& path) {
  PathFacts facts;
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    facts.error = path.empty() ? ENOENT : errno;
    return facts;
  }
  facts.kind = S_ISDIR(info.st_mode)   ? PathKind::Directory
               : S_ISREG(info.st_mode) ? PathKind::File
                                       : PathKind::Other;
  if (S_ISFIFO(info.st_mode)) {
    facts.other = OtherKind::Fifo;
  } else if (S_ISSOCK(info.st_mode)) {
    facts.other = OtherKind::Socket;
  } else if (struct stat null{}; S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 &&
                                 S_ISCHR(null.st_mode) && null.st_rdev == info.st_rdev) {
    facts.other = OtherKind::NullDevice;
  }
  facts.known = true;
  facts.identity = IdentityFromStat(info);
  return facts;
}

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool MayRead(const std::string& path) {
  return ::access(path.c_str(), IsDirectory(path) ? R_OK | X_OK : R_OK) == 0;
}

bool MayWrite(const std::string& path) {
  return ::access(path.c_str(), IsDirectory(path) ? W_OK | X_OK : W_OK) == 0;
}

OthersWrite WhoElseMayWrite(const std::string& path) {
  OthersWrite others;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return others;
  others.known = true;
  others.everyone = (info.st_mode & S_IWOTH) != 0;
  others.group = (info.st_mode & S_IWGRP) != 0;
  others.sticky = (info.st_mode & S_ISVTX) != 0;
  others.owner = static_cast<unsigned long>(info.st_uid);
  others.otherOwner = info.st_uid != 0 && info.st_uid != ::geteuid();
  return others;
}

std::string SpellingInAnotherCase(const std::string& path) {
  // Component by component from the root (or the current directory): one
  // that is missing is looked for in its parent ignoring case.
  if (path.empty()) return std::string();
  std::string spelled = path.front() == '/' ? "/" : "";
  bool changed = false;
  std::string_view rest = path;
  for (std::string_view part = SplitWord(rest, "/"); !part.empty(); part = SplitWord(rest, "/")) {
    const std::string parent = FolderOrCurrent(spelled);
    if (!spelled.empty() && spelled.back() != '/') spelled += '/';
    std::string candidate = spelled + std::string(part);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) != 0) {
      DIR* directory = ::opendir(parent.c_str());
      if (directory == nullptr) return std::string();
      std::string match;
      while (const dirent* entry = ::readdir(directory)) {
        if (EqualsIgnoringCase(entry->d_name, part)) {
          match = entry->d_name;
          break;
        }
      }
      ::closedir(directory);
      if (match.empty()) return std::string();
      candidate = spelled + match;
      changed = true;
    }
    spelled = std::move(candidate);
  }
  return changed && ::access(spelled.c_str(), F_OK) == 0 ? spelled : std::string();
}

}  // namespace veldro
