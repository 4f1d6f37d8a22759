#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AppendFile.h"

namespace veldro {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(const std::string& path) {
  Close();
  // Opening a directory for writing fails with EISDIR. A link as the last
  // part is not followed (ELOOP), so the log lands on no file the link's
  // maker chose; a FIFO that nobody reads fails at once (ENXIO) instead of
  // holding the run. The writes themselves wait as usual.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  handle_ = fd;
  return true;
}

bool AppendFile::Close() {
  if (!IsOpen()) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  return ::close(fd) == 0;
}

}  // namespace veldro
