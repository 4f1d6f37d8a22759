#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/Spawn.h"

extern char** environ;

namespace veldro {

bool InterpreterTakesWord(const std::string&) {
  return true;  // a POSIX program gets its words as they are, whatever it is
}

// While the program runs, a stop sent to VELDRO (SIGINT, SIGTERM, SIGHUP)
// is passed on to it, and VELDRO waits on: the program ends as it chooses,
// its return code and the End line reach the log, and EndProcess then ends
// VELDRO by the first such stop. The handlers stay to the end of the run, so
// a stop that comes after the wait is kept for the end too. A stop that was
// ignored when VELDRO started (nohup) stays ignored, for the program as well.
namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Where a stop goes: the program waited for, or its process group (a
// negative number); 0 once it has ended. It is reaped only after this is
// cleared, so a stop is never sent to a number that was reused.
volatile std::sig_atomic_t waitedFor = 0;

// How many waits of 50 ms a group has to end after a stop: 30 seconds.
constexpr int GroupGrace = 600;

extern "C" void PassStopOn(int stop) {
  const int saved = errno;
  KeepStop(stop);
  const pid_t child = waitedFor;
  if (child > 0) ::kill(child, stop);
  // A group hears it too when one of its members was stopped (SIGSTOP,
  // Ctrl-Z), as a shell sends its stopped jobs on.
  if (child < 0 && ::kill(child, stop) == 0) ::kill(child, SIGCONT);
  errno = saved;
}

void CatchStops() {
  for (const int stop : StopSignals) {
    struct sigaction current {};
    if (::sigaction(stop, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = PassStopOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(stop, &action, nullptr);
  }
}

// The program starts with the signal mask VELDRO had and with SIGPIPE,
// SIGXFSZ and SIGIO back at their defaults, which VELDRO may ignore for itself; SIGCHLD
// is at its default already (PrepareProcess).
int Start(pid_t& child, const char* program, char* const argv[], const sigset_t& mask,
          bool ownGroup) {
  posix_spawnattr_t attributes;
  if (const int failure = ::posix_spawnattr_init(&attributes); failure != 0) return failure;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGIO);
  int failure = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (failure == 0) failure = ::posix_spawnattr_setsigmask(&attributes, &mask);
  if (failure == 0 && ownGroup) failure = ::posix_spawnattr_setpgroup(&attributes, 0);
  if (failure == 0) {
    const short group = ownGroup ? POSIX_SPAWN_SETPGROUP : 0;
    failure = ::posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | group));
  }
  if (failure == 0) failure = ::posix_spawn(&child, program, nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  return failure;
}

}  // namespace

namespace {

// Starts the program with the stops held back until its number is in
// waitedFor, so that none is lost; 0, or why it could not start.
int StartWithStopsPassedOn(pid_t& child, const char* path, char* const argv[], bool ownGroup) {
  sigset_t stops, mask;
  sigemptyset(&stops);
  for (const int stop : StopSignals) sigaddset(&stops, stop);
  ::sigprocmask(SIG_BLOCK, &stops, &mask);
  CatchStops();
  const int failure = Start(child, path, argv, mask, ownGroup);
  if (failure == 0) waitedFor = ownGroup ? -child : child;
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  return failure;
}

// Waits for the program's end, and reaps it only once waitedFor is
// cleared: until then its number stays taken. Its return code, or why
// the wait failed, goes to `result`.
void WaitForEnd(pid_t child, SpawnResult& result) {
  siginfo_t ended{};
  int waited = 0;
  do {
    waited = ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  waitedFor = 0;
  if (waited != 0) {
    result.error = errno;
    return;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errno;
      return;
    }
  }
  if (WIFEXITED(status)) {
    result.rc = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.rc = WTERMSIG(status) * 256;
  }
}

// After a stop, what the command line started is given a while to end,
// then ended, so that no processor outlives the run and its lock.
void EndGroupAfterStop(pid_t child) {
  if (KeptStop() == 0) return;
  const struct timespec pause { 0, 50'000'000 };
  for (int waits = 0; ::kill(-child, 0) == 0; ++waits) {
    if (waits == GroupGrace) ::kill(-child, SIGKILL);
    ::nanosleep(&pause, nullptr);
  }
}

// `ownGroup`: the program starts a process group of its own, and a stop
// goes to the whole group, so that what a shell started for a command line
// hears it too; after such a stop the wait lasts until the group is gone,
// so that nothing it started outlives the run.
SpawnResult SpawnAndWaitFor(const std::string& program, const std::vector<std::string>& words,
                            bool ownGroup) {
  SpawnResult result;
  // The program is found by the one search that veldro-check also makes, so
  // the two never name different files.
  const ProgramLookup lookup = LookUpProgram(program);
  if (lookup.error != 0) {
    result.error = lookup.error;
    return result;
  }
  // Each word is one argument as it is: no shell sees it, so blanks and
  // shell syntax reach the program unchanged.
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  if (const int failure = StartWithStopsPassedOn(child, lookup.path.c_str(), argv.data(), ownGroup);
      failure != 0) {
    result.error = failure;
    return result;
  }
  WaitForEnd(child, result);
  if (result.error != 0) return result;
  if (ownGroup) EndGroupAfterStop(child);
  return result;
}

}  // namespace

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& words) {
  return SpawnAndWaitFor(program, words, false);
}

SpawnResult SpawnCommandLineAndWait(const std::string& line) {
  return SpawnAndWaitFor("/bin/sh", {"-c", line}, true);
}

}  // namespace veldro
