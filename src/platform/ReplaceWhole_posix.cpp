#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileIdentity_posix.h"
#include "platform/Handles.h"
#include "platform/Paths.h"
#include "platform/ReplaceWhole.h"

namespace veldro {

namespace {

int Descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

class SystemSteps final : public ReplaceSteps {
 public:
  bool Inspect(const std::string& path, ExistingFile& existing) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      existing.kind = ExistingFile::Kind::Missing;
      return errno == ENOENT;
    }
    existing.kind = S_ISREG(info.st_mode) ? ExistingFile::Kind::Regular : ExistingFile::Kind::Other;
    existing.identity = IdentityFromStat(info);
    existing.permissions = static_cast<unsigned>(info.st_mode) & 0777u;
    return true;
  }

  bool CreateBeside(const std::string& path, std::string& newPath, std::intptr_t& handle) override {
    // O_EXCL, and mode 0600 until the file is whole: a link or a file that
    // someone else put there under this name is never opened.
    newPath = path + ".XXXXXX";
    const int fd = ::mkostemp(newPath.data(), O_CLOEXEC);
    if (fd < 0) return false;
    handle = fd;
    return true;
  }

  bool OpenInPlace(const std::string& path, const FileIdentity& identity,
                   std::intptr_t& handle) override {
    // O_NONBLOCK: a FIFO put there since the path was looked at fails the
    // open instead of holding it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool looked = ::fstat(fd, &info) == 0;
    int cause = 0;
    if (looked && (!S_ISREG(info.st_mode) || !(IdentityFromStat(info) == identity))) {
      cause = EAGAIN;  // not the file that was looked at
    } else if (!looked) {
      cause = errno;
    }
    if (cause != 0) {
      ::close(fd);
      errno = cause;
      return false;
    }
    handle = fd;
    return true;
  }

  bool Lock(std::intptr_t handle) override {
    int locked = 0;
    do {
      locked = ::flock(Descriptor(handle), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked == 0;
  }

  void Unlock(std::intptr_t handle) override { ::flock(Descriptor(handle), LOCK_UN); }

  bool Cut(std::intptr_t handle) override {
    const off_t end = ::lseek(Descriptor(handle), 0, SEEK_CUR);
    return end >= 0 && ::ftruncate(Descriptor(handle), end) == 0;
  }

  bool Write(std::intptr_t handle, std::string_view text) override {
    return WriteAll(handle, text);
  }

  bool Flush(std::intptr_t handle) override { return ::fsync(Descriptor(handle)) == 0; }

  bool SetPermissions(std::intptr_t handle, unsigned permissions) override {
    // The umask can only be read by setting it; VELDRO has one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(Descriptor(handle), static_cast<mode_t>(permissions) & ~mask) == 0;
  }

  bool Close(std::intptr_t handle) override { return ::close(Descriptor(handle)) == 0; }

  bool Rename(const std::string& from, const std::string& to) override {
    const std::string directory = DirectoryOf(to);
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The new name lasts once the folder is on the disk too. The file is
    // already whole under one name or the other, so this is not checked.
    const int folder =
        ::open(FolderOrCurrent(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    return true;
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }
};

}  // namespace

ReplaceSteps& SystemReplaceSteps() {
  static SystemSteps steps;
  return steps;
}

}  // namespace veldro
