/*
 * Starts a program by fork and execv and later gathers its end and its output. The child sets up
 * its own streams, environment, signals and limits before the exec, so the test's process keeps
 * its settings. The two sides share only the capture folder: the child writes files there and
 * Finish reads them once the child has been waited for. A setup step that is checked and fails
 * ends the child with 126, a failed exec with 127, and both reach the test as ordinary exit codes.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "Platform.h"
#include "RunProgram.h"
#include "Scratch.h"

namespace veldro::testing {

bool UnderWine() {
  return false;
}

struct RunningProgram::State {
  // Both captured streams go to files, so neither can fill a pipe and stall the child.
  ScratchDir capture;
  // Stays -1 when nothing was forked; Finish then skips the wait and exitCode remains -1.
  pid_t child = -1;
  bool finished = false;
};

RunningProgram::RunningProgram(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunningProgram::RunningProgram(RunningProgram&&) noexcept = default;

RunningProgram::~RunningProgram() {
  // A moved-from object has a null state_ and nothing to wait for; otherwise the wait here keeps
  // the child from staying a zombie.
  if (state_ && !state_->finished) Finish();
}

long RunningProgram::Id() const {
  return state_->child;
}

ProgramResult RunningProgram::Finish() {
  ProgramResult result;
  state_->finished = true;
  int status = 0;
  struct rusage usage {};
  // wait4 rather than waitpid, because it also gives the resource usage of this one child.
  if (state_->child > 0 && ::wait4(state_->child, &status, 0, &usage) == state_->child) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.peakResidentKiB = usage.ru_maxrss;
  }
  const std::string outPath = state_->capture / "stdout";
  const std::string errPath = state_->capture / "stderr";
  // A stream that was closed or sent to a pipe has no capture file, and its text stays empty.
  result.out = FileExists(outPath) ? ReadFile(outPath) : "";
  result.err = FileExists(errPath) ? ReadFile(errPath) : "";
  return result;
}

namespace {

// Puts the stream `fd` of the child in place; false when it cannot.
bool SetUpStream(int fd, Stream stream, const std::string& capturePath) {
  switch (stream) {
    case Stream::Captured: {
      const int file = ::open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      return file >= 0 && ::dup2(file, fd) == fd && ::close(file) == 0;
    }
    case Stream::PipeWithoutReader: {
      int ends[2];
      // With the reading end gone, a write raises SIGPIPE, or fails with EPIPE where that signal
      // is ignored.
      if (::pipe(ends) != 0) return false;
      ::close(ends[0]);
      return ::dup2(ends[1], fd) == fd && ::close(ends[1]) == 0;
    }
    case Stream::Closed:
      ::close(fd);
      return true;
  }
  return false;
}

}  // namespace

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) {
  auto state = std::make_unique<RunningProgram::State>();
  const std::string outPath = state->capture / "stdout";
  const std::string errPath = state->capture / "stderr";

  std::vector<char*> argv;
  // The pointers borrow from program and arguments, which outlive the fork; execv does not change
  // the strings.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  state->child = ::fork();
  if (state->child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) != 0) ::_exit(126);
    ::close(in);
    // Error, then output: a stream closed first would be taken by the next open.
    if (!SetUpStream(2, options.err, errPath) || !SetUpStream(1, options.out, outPath))
      ::_exit(126);
    if (options.closeInput) ::close(0);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
      ::_exit(126);
    for (const auto& [name, value] : options.environment) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    // Ignored signals stay ignored across an exec, and so does the signal mask, so both are reset
    // here before the chosen ones are ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
      std::signal(signal, SIG_DFL);
    for (const int signal : options.ignoredSignals) std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The limit covers the capture files too. Passing it raises SIGXFSZ, which ends the program
    // unless ignoredSignals names it; then the write fails with EFBIG.
    if (options.fileSizeLimit >= 0) {
      const rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
      const struct rlimit size = {limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(126);
    }
    ::umask(static_cast<mode_t>(options.umask));
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return RunningProgram(std::move(state));
}

}  // namespace veldro::testing
