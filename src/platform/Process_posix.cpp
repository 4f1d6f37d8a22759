#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

namespace veldro {

namespace {

volatile std::sig_atomic_t keptStop = 0;

}  // namespace

void PrepareProcess() {
  // open() takes the lowest free number: in this order, each closed one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void KeepStop(int stop) noexcept {
  if (keptStop == 0) keptStop = stop;
}

void EndProcess(int code) {
  const int stop = keptStop;
  if (stop == 0) std::exit(code);
  std::fflush(nullptr);
  std::signal(stop, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, stop);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(stop);
  std::_Exit(128 + stop);  // not reached: the default action of each stop ends the process
}

}  // namespace veldro
