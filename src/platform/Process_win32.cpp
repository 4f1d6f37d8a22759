#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

namespace veldro {

namespace {

volatile std::sig_atomic_t keptStop = 0;

// How a console program ends when Ctrl-C or Ctrl-Break stops it.
constexpr UINT StoppedByControlC = 0xC000013A;  // STATUS_CONTROL_C_EXIT

}  // namespace

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails and
// that is all. The log and the batch file have handles of their own, never
// a standard stream's number, so a closed standard stream leaks into neither.
void PrepareProcess() {}

void KeepStop(int stop) noexcept {
  if (keptStop == 0) keptStop = stop;
}

void EndProcess(int code) {
  if (keptStop == 0) std::exit(code);
  std::fflush(nullptr);
  ::ExitProcess(StoppedByControlC);
}

}  // namespace veldro
