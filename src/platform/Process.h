// The process around a run: its standard streams, the stops it is sent,
// and the way it ends.
#pragma once

#include <string>

namespace veldro {

// First thing in a run. A standard stream (0 to 2) that was left closed is
// opened on the null device, so that no file VELDRO opens takes its number
// and the started program finds all three. SIGPIPE is ignored: console text
// is best-effort, and a console whose reader has gone costs only that text.
// SIGXFSZ is ignored too, so that a write past a file size limit fails with
// EFBIG and is reported, and SIGCHLD is set to its default, so that the
// started program's status can be waited for whatever VELDRO inherited.
// The started program gets all three at their defaults.
void PrepareProcess();

// While one lives, a stop (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C and
// Ctrl-Break) waits, so that what is being written is finished as a whole;
// one that came is kept for EndProcess. A stop that is ignored stays ignored,
// and one that was blocked already stays blocked.
class StopsHeld {
 public:
  StopsHeld();
  // Not trivial on POSIX, where it takes the stops that came and lets them
  // through again; the Windows half has nothing to do.
  ~StopsHeld();  // NOLINT(performance-trivially-destructible)
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

// Keeps a stop that came while a started program was waited for (a signal
// number; on Windows SIGINT for Ctrl-C and SIGBREAK for Ctrl-Break), for
// EndProcess. Only the first is kept. Safe to call in a signal handler.
void KeepStop(int stop) noexcept;

// The stop kept so far, 0 for none.
int KeptStop() noexcept;

// From now on a stop is kept for EndProcess instead of ending the process
// at once, so that a program made of several steps ends between two of
// them, never in the middle of one. A stop that is ignored stays ignored.
void KeepStopsFromNowOn();

// A kept stop as a user names it: "SIGTERM"; on Windows "Ctrl-C".
const char* StopName(int stop);

// `name` set to `value` in the environment of every program started from now on.
void SetInherited(const char* name, const std::string& value);

// The PATH along which every program started from now on is looked for,
// and which it inherits. Empty: the PATH the process got stays.
void SetProgramPath(const std::string& path);

// Ends the process with `code`, the standard streams flushed; after a kept
// stop, ends it the way that stop ends a program instead, so that whoever
// sent it sees it take effect.
[[noreturn]] void EndProcess(int code);

}  // namespace veldro
