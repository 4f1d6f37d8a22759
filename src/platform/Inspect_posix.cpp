/*
 * Answers questions about paths from what the file system tells of them, and looks up user and
 * group names in the system's lists. The functions share no state and ask afresh at each call, so
 * an answer may be out of date by the time it is used. Most follow links with stat;
 * WhatBarsReplacing and WhoElseMayChangeLink look at the last component with lstat, because a
 * rename or a new target concerns the link itself.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "platform/FileIdentity_posix.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"

namespace veldro {

const bool ReadOnlyAttributeBarsWrites = false;

PathFacts InspectPath(const std::string& path) {
  PathFacts facts;
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    // An empty path never reaches stat, so errno would be left from some earlier call; ENOENT is
    // given in its place.
    facts.error = path.empty() ? ENOENT : errno;
    return facts;
  }
  facts.kind = S_ISDIR(info.st_mode)   ? PathKind::Directory
               : S_ISREG(info.st_mode) ? PathKind::File
                                       : PathKind::Other;
  // What matches no branch below keeps the default, Device, block devices among them. For a
  // directory or a regular file `other` has no meaning.
  if (S_ISFIFO(info.st_mode)) {
    facts.other = OtherKind::Fifo;
  } else if (S_ISSOCK(info.st_mode)) {
    facts.other = OtherKind::Socket;
  } else if (struct stat null{}; S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 &&
                                 S_ISCHR(null.st_mode) && null.st_rdev == info.st_rdev) {
    // The device number decides, not the name: a node elsewhere with the same number as /dev/null
    // counts too.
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
  // Listing a directory takes read permission, but opening the files in it takes search permission
  // (X_OK) as well.
  return ::access(path.c_str(), IsDirectory(path) ? R_OK | X_OK : R_OK) == 0;
}

bool MayWrite(const std::string& path) {
  // Creating a file changes the directory and also looks a name up in it, so W_OK without X_OK
  // would not be enough.
  return ::access(path.c_str(), IsDirectory(path) ? W_OK | X_OK : W_OK) == 0;
}

OthersWrite WhoElseMayWrite(const std::string& path) {
  OthersWrite others;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return others;
  // Set only after stat succeeded, so that a path that cannot be looked at is not taken for one
  // that nobody else may write.
  others.known = true;
  others.everyone = (info.st_mode & S_IWOTH) != 0;
  others.group = (info.st_mode & S_IWGRP) != 0;
  others.sticky = (info.st_mode & S_ISVTX) != 0;
  others.owner = static_cast<unsigned long>(info.st_uid);
  others.groupNumber = static_cast<unsigned long>(info.st_gid);
  others.otherOwner = info.st_uid != 0 && info.st_uid != ::geteuid();
  return others;
}

namespace {

// The inode flags of a file or directory, where the file system keeps them;
// 0 where it does not. Opened without waiting and without following a link,
// so that nothing a FIFO's or a device's open would do happens.
long InodeFlags(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  long flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  ::close(fd);
  return flags;
}

// The name whose third field is `number` in a list of name:x:number:...
// lines. Read here rather than through the C library's look-up, which a
// static build cannot make.
std::string NameIn(const char* list, unsigned long number) {
  // The "e" closes the list on exec, so that no child process inherits it.
  std::FILE* file = std::fopen(list, "re");
  if (file == nullptr) return std::string();
  std::string found;
  char line[1024];
  const std::string wanted = std::to_string(number);
  while (found.empty() && std::fgets(line, sizeof line, file) != nullptr) {
    std::string_view rest = line;
    // For user 1000 and the line "ftn:x:1000:100:", the first three colons stand at 3, 5 and 10;
    // the third field is then characters 6 to 9, "1000", and the name is "ftn".
    const std::size_t first = rest.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = rest.find(':', first + 1);
    const std::size_t third =
        second == std::string_view::npos ? second : rest.find(':', second + 1);
    // A line with fewer than three colons is passed over. A group without listed members,
    // "ftn:x:100:", still has its three.
    if (third == std::string_view::npos) continue;
    // The fields are compared as text, so the number must stand in the list without leading zeros.
    // The first line that matches ends the loop.
    if (rest.substr(second + 1, third - second - 1) == wanted) found = rest.substr(0, first);
  }
  std::fclose(file);
  return found;
}

}  // namespace

std::string UserName(unsigned long user) {
  return NameIn("/etc/passwd", user);
}

std::string GroupName(unsigned long group) {
  return NameIn("/etc/group", group);
}

unsigned long RunningUser() {
  return static_cast<unsigned long>(::geteuid());
}

unsigned long RunningGroup() {
  return static_cast<unsigned long>(::getegid());
}

// Goes from the file's own flags to the folder's and then to the sticky bit, and reports the first
// bar it meets, so an immutable file in a sticky folder gives Immutable. None also comes back when
// the file or its folder cannot be looked at, so it does not promise that the rename will succeed.
ReplaceBar WhatBarsReplacing(const std::string& path) {
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0) return ReplaceBar::None;
  // Only a regular file or a directory is opened to ask for its flags.
  const bool plain = S_ISREG(file.st_mode) || S_ISDIR(file.st_mode);
  const long flags = plain ? InodeFlags(path) : 0;
  if ((flags & FS_IMMUTABLE_FL) != 0) return ReplaceBar::Immutable;
  if ((flags & FS_APPEND_FL) != 0) return ReplaceBar::AppendOnly;
  const std::size_t slash = path.rfind('/');
  // "a.tic" gives ".", "/a.tic" gives "/" and "in/a.tic" gives "in". The root needs its own case,
  // since cutting at position 0 would leave an empty name.
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat directory {};
  if (::stat(folder.c_str(), &directory) != 0) return ReplaceBar::None;
  if ((InodeFlags(folder) & FS_APPEND_FL) != 0) return ReplaceBar::FolderAppendOnly;
  // Root may rename another's file in a sticky folder; the owner of either may.
  const uid_t me = ::geteuid();
  // The sticky bit bars the step only when all of these hold: this user is not root, does not own
  // the file and does not own the folder.
  if ((directory.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me &&
      directory.st_uid != me) {
    return ReplaceBar::StickyFolder;
  }
  return ReplaceBar::None;
}

OthersWrite WhoElseMayChangeLink(const std::string& path) {
  OthersWrite others;
  struct stat info {};
  // A missing path, or one that is no link, leaves `known` false. For a link, `everyone` and
  // `group` stay false: its mode shows write permission for all, but Linux does not go by it.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return others;
  others.known = true;
  others.owner = static_cast<unsigned long>(info.st_uid);
  others.groupNumber = static_cast<unsigned long>(info.st_gid);
  others.otherOwner = info.st_uid != 0 && info.st_uid != ::geteuid();
  return others;
}

// With only "/ftn/Inbound" on disk, "/FTN/inbound" is rebuilt as "/ftn" and then "/ftn/Inbound".
// Each corrected component becomes part of the parent in which the next one is looked up.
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
    // A component that exists as written is kept, even if another spelling stands beside it; only
    // a missing one has its parent searched.
    if (::stat(candidate.c_str(), &info) != 0) {
      DIR* directory = ::opendir(parent.c_str());
      // A parent that cannot be listed, or that is no directory, ends the search with no
      // suggestion.
      if (directory == nullptr) return std::string();
      std::string match;
      while (const dirent* entry = ::readdir(directory)) {
        if (EqualsIgnoringCase(entry->d_name, part)) {
          // The first match in the directory's own order is taken. When a later component is then
          // missing, the search does not come back to try another match.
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
  // A path whose components all exist as written gives an empty string, since there is no other
  // spelling to offer.
  return changed && ::access(spelled.c_str(), F_OK) == 0 ? spelled : std::string();
}

}  // namespace veldro
