// Runs a program to its end and captures what it printed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veldro::testing {

struct ProgramResult {
  std::string out;    // standard output
  std::string err;    // standard error
  int exitCode = -1;  // -1 when it did not end normally
  int signal = 0;     // the signal that ended it (POSIX), else 0
  long peakResidentKiB = 0;
};

// What a standard output stream of the program is.
enum class Stream {
  Captured,           // a file, read into the result
  PipeWithoutReader,  // a pipe whose reading end is closed (POSIX)
  Closed,             // not open at all (POSIX)
};

struct ProgramOptions {
  std::string workingDirectory;
  // Replaces these variables of the test's own environment; an empty value removes one.
  std::map<std::string, std::string> environment;
  // POSIX only, like the settings below.
  Stream out = Stream::Captured;
  Stream err = Stream::Captured;
  bool closeInput = false;  // else standard input is the null device
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, -1 for none
  int umask = 022;
  // Signals the program starts with ignored, as nohup leaves SIGHUP; all
  // others start at their default, whatever the test itself was given.
  std::vector<int> ignoredSignals;
};

// The options of a program run in `directory`, all else as it is.
inline ProgramOptions InDirectory(const std::string& directory) {
  ProgramOptions options;
  options.workingDirectory = directory;
  return options;
}

// A program that was started and has not yet been waited for.
class RunningProgram {
 public:
  struct State;
  explicit RunningProgram(std::unique_ptr<State> state);
  ~RunningProgram();
  RunningProgram(RunningProgram&&) noexcept;
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The process id, for a signal sent to it.
  long Id() const;
  // Waits for the end and collects what it printed; once only.
  ProgramResult Finish();

 private:
  std::unique_ptr<State> state_;
};

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramOptions& options);

inline ProgramResult RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const ProgramOptions& options) {
  return StartProgram(program, arguments, options).Finish();
}

}  // namespace veldro::testing
