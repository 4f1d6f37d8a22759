/*
 * Reads files through a POSIX descriptor kept in handle_, which the destructor closes. The opens
 * meant for regular files set the flags by which ReadOnlyFile::Read decides when to check the type
 * and when a short read means the end. The other questions are put to the open descriptor, not the
 * path, so they need an open that succeeded.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/Files.h"

namespace veldro {

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool ReadOnlyFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool ReadOnlyFile::OpenRegular(const std::string& path, bool& regular) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  handle_ = fd;
  regular = IsRegular();
  if (!regular) {
    ::close(fd);
    // Back to -1, or the destructor would close a number that may by then belong to another open.
    handle_ = -1;
    return true;
  }
  knownRegular_ = true;
  return true;
}

bool ReadOnlyFile::OpenListedRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  handle_ = fd;
  knownRegular_ = true;
  typeUnchecked_ = true;
  return true;
}

bool ReadOnlyFile::IsRegular() const {
  struct stat info {};
  return ::fstat(static_cast<int>(handle_), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadOnlyFile::BeingWritten(const std::string&) {
  // The lease's break would be told by SIGIO, whose default ends the
  // process; a writer that comes waits for the close instead.
  static const bool quiet = (std::signal(SIGIO, SIG_IGN), true);
  (void)quiet;
  const int fd = static_cast<int>(handle_);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return false;
  // These two mean that the lease clashes with another use of the file. Any other failure means
  // that no lease can be had here, and the file's age decides instead.
  if (errno == EAGAIN || errno == EBUSY) return true;
  struct stat info {};
  struct timespec now {};
  if (::fstat(fd, &info) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  constexpr long long Settled = 10;
  const long long age =
      static_cast<long long>(now.tv_sec) - static_cast<long long>(info.st_mtim.tv_sec);
  // A file changed 3 seconds ago counts as being written, one changed 10 seconds ago does not. A
  // time stamp ahead of the clock gives a negative age and so counts as being written.
  return age < Settled;
}

bool ReadOnlyFile::IsDirectory() const {
  struct stat info {};
  return ::fstat(static_cast<int>(handle_), &info) == 0 && S_ISDIR(info.st_mode);
}

long ReadOnlyFile::ReadSome(char* buffer, std::size_t size) {
  ssize_t got = 0;
  do {
    // A signal that comes before any byte was read fails the call with EINTR, which is no read
    // error, so the read is made again.
    got = ::read(static_cast<int>(handle_), buffer, size);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

std::optional<std::uint64_t> ReadOnlyFile::Size() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace veldro
