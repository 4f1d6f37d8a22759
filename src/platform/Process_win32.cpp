#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/ConsoleStop_win32.h"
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

BOOL WINAPI KeepConsoleStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      KeepStop(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      KeepStop(SIGBREAK);
      return TRUE;
    default:
      return FALSE;
  }
}

// A stop that comes while a file is written is kept, so the writing ends as
// a whole; the handler stays, as it does for the started program.
StopsHeld::StopsHeld() {
  ::SetConsoleCtrlHandler(KeepConsoleStop, TRUE);
}

StopsHeld::~StopsHeld() = default;

void KeepStop(int stop) noexcept {
  if (keptStop == 0) keptStop = stop;
}

int KeptStop() noexcept {
  return keptStop;
}

void KeepStopsFromNowOn() {
  ::SetConsoleCtrlHandler(KeepConsoleStop, TRUE);
}

const char* StopName(int stop) {
  return stop == SIGBREAK ? "Ctrl-Break" : "Ctrl-C";
}

// Both the C runtime's copy, which the program search reads, and the
// process's own, which a started program inherits.
void SetInherited(const char* name, const std::string& value) {
  ::_putenv_s(name, value.c_str());
  ::SetEnvironmentVariableA(name, value.c_str());
}

void SetProgramPath(const std::string& path) {
  if (path.empty()) return;
  ::_putenv_s("PATH", path.c_str());
  ::SetEnvironmentVariableA("PATH", path.c_str());
}

void EndProcess(int code) {
  if (keptStop == 0) std::exit(code);
  std::fflush(nullptr);
  ::ExitProcess(StoppedByControlC);
}

}  // namespace veldro
