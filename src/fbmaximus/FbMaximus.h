// veldro-fb-maximus: VELDRO's file-base command, `PROGRAM AREA.DAT AREA...`,
// turned into the command line of Maximus 3's fb, `fb -pPRM AREA...`, run in
// the system folder that holds AREA.DAT. What to start, or why not, is
// decided here from the arguments and what the surroundings tell; main only
// carries it out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramSearch.h"

namespace veldro::tools {

struct FbSurroundings {
  // An environment variable; none when it is not set.
  std::function<std::optional<std::string>(const std::string& name)> getEnv;
  // Whether there is something of that name (a file, or anything a start
  // would try): a PRM that is there, fb in the system folder's bin/.
  std::function<bool(const std::string& path)> exists;
  // fb along PATH, as LookUpProgram finds it.
  std::function<ProgramLookup(const std::string& program)> lookUp;
  // The folder the program was started in, absolute: what a relative name
  // found along PATH, or given in MAXIMUS, means before the change of folder.
  std::string currentFolder;
};

struct FbDecision {
  enum class Action {
    Print,   // print `out` on standard output and end with `exitCode`
    Refuse,  // print `err` on standard error and end with `exitCode`; nothing is started
    Start,   // change to `folder` and replace the process with `program` `arguments`
  };
  Action action = Action::Print;
  int exitCode = 0;
  std::string out;
  std::string err;
  std::string folder;
  std::string program;
  std::vector<std::string> arguments;  // the whole argument vector, `program` first
};

// The exit codes besides fb's own.
inline constexpr int FbRefused = 2;        // a usage error or a refusal: nothing started
inline constexpr int FbCannotStart = 126;  // fb is there but cannot be started
inline constexpr int FbNotFound = 127;     // no fb

// `arguments` are the program's, its own name left out.
FbDecision DecideFb(const std::vector<std::string>& arguments, const FbSurroundings& around);

// The message and exit code of a start of `program` that failed with
// `error`, an errno value: 127 when there is no such file, else 126.
FbDecision FailedStart(const std::string& program, int error);

// Likewise for the change into the system folder `folder`: 126, as fb
// cannot be run where it must run.
FbDecision FailedChange(const std::string& folder, int error);

}  // namespace veldro::tools
