#include <fcntl.h>
#include <unistd.h>

#include "platform/AppendFile.h"
#include "platform/Handles.h"

namespace veldro {

namespace {

class SystemSteps final : public AppendSteps {
 public:
  bool Open(const std::string& path, std::intptr_t& handle) override {
    // Opening a directory for writing fails with EISDIR. A link as the last
    // part is not followed (ELOOP), so the log lands on no file the link's
    // maker chose; a FIFO that nobody reads fails at once (ENXIO) instead of
    // holding the run.
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    handle = fd;
    return true;
  }

  bool Settle(std::intptr_t handle) override {
    const int fd = static_cast<int>(handle);
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
  }

  bool Write(std::intptr_t handle, std::string_view text) override {
    return WriteAll(handle, text);
  }

  std::optional<FileIdentity> Identity(std::intptr_t handle) override {
    return IdentityOfHandle(handle);
  }

  bool Close(std::intptr_t handle) override { return ::close(static_cast<int>(handle)) == 0; }
};

}  // namespace

AppendSteps& SystemAppendSteps() {
  static SystemSteps steps;
  return steps;
}

}  // namespace veldro
