// Finding the file-base program the way SpawnAndWait's start finds it, so
// that a look-up without a start tells the same story.
#pragma once

#include <string>
#include <vector>

namespace veldro {

struct ProgramLookup {
  std::string path;         // the file that would be started; empty when none is found
  std::string interpreter;  // what runs it when it is a batch file (Windows), else empty
  // 0 when it can be started; ENOENT: no such program (or no interpreter
  // for a batch file); EACCES: found, but not one this user may run;
  // ENOEXEC: found, but not in a form the system can start.
  int error = 0;
  // A script the start passes over, or fails on, because the interpreter its
  // '#!' line names is not there (POSIX): the first such, and that name as
  // the start reads it, a carriage return included.
  std::string script;
  std::string missingInterpreter;
  // The interpreters between the two that are scripts themselves, in the
  // order the start meets them: the kernel runs a script's interpreter as
  // it runs the script, '#!' line and all (POSIX).
  std::vector<std::string> scriptInterpreters;
  // ENOEXEC: the file begins as an ELF program, but its header is not one
  // the system can start (cut short, or damaged).
  bool elfHeader = false;
};

// Looks `program` up as a start would, without starting anything.
ProgramLookup LookUpProgram(const std::string& program);

}  // namespace veldro
