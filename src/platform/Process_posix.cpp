#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

namespace veldro {

namespace {

volatile std::sig_atomic_t keptStop = 0;

constexpr int HeldStops[] = {SIGINT, SIGTERM, SIGHUP};

// The stops a StopsHeld blocked; StopsHeld is never nested.
sigset_t heldStops;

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
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGCHLD, SIG_DFL);
}

StopsHeld::StopsHeld() {
  sigset_t blocked;
  sigemptyset(&heldStops);
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (const int stop : HeldStops) {
    struct sigaction current {};
    if (::sigaction(stop, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    if (sigismember(&blocked, stop) == 1) continue;
    sigaddset(&heldStops, stop);
  }
  ::sigprocmask(SIG_BLOCK, &heldStops, nullptr);
}

StopsHeld::~StopsHeld() {
  // Each stop that came meanwhile is taken, not delivered, and kept.
  const struct timespec now {};
  for (int stop; (stop = ::sigtimedwait(&heldStops, nullptr, &now)) > 0;) KeepStop(stop);
  ::sigprocmask(SIG_UNBLOCK, &heldStops, nullptr);
}

void KeepStop(int stop) noexcept {
  if (keptStop == 0) keptStop = stop;
}

int KeptStop() noexcept {
  return keptStop;
}

namespace {

extern "C" void KeepStopHandler(int stop) {
  KeepStop(stop);
}

}  // namespace

void KeepStopsFromNowOn() {
  for (const int stop : HeldStops) {
    struct sigaction current {};
    if (::sigaction(stop, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = KeepStopHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(stop, &action, nullptr);
  }
}

const char* StopName(int stop) {
  switch (stop) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void SetInherited(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

void SetProgramPath(const std::string& path) {
  if (!path.empty()) ::setenv("PATH", path.c_str(), 1);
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
