// Starting the file-base program and waiting for it.
#pragma once

#include <string>
#include <vector>

namespace veldro {

struct SpawnResult {
  // The program's exit code for a normal end; the terminating signal times
  // 256 when it was killed; -1 when it could not be started.
  int rc = -1;
  // Why the start failed (2: not found), or 0 when the program ran.
  int error = 0;
  bool Ran() const { return error == 0; }
};

// Starts `program`, searching PATH when its name has no directory part,
// hands it `words` as its arguments after its own name, each one whole,
// inherits the environment and the standard streams, and waits for it to end.
// Whether a program that runs through the command interpreter (a .bat or
// .cmd file on Windows) can be given `word` whole: cmd.exe reads
// & | < > ^ % ! " ( ) and control bytes as its own syntax, so SpawnAndWait
// refuses such a start with EINVAL. Every word can where there is no such case.
bool InterpreterTakesWord(const std::string& word);

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& words);

// Runs a command line that a user wrote for the system's command
// interpreter (POSIX: /bin/sh -c LINE; Windows: the COMSPEC interpreter,
// else cmd.exe, as cmd /d /s /c "LINE"), with the same environment and
// streams as SpawnAndWait. POSIX: in a process group of its own, to which
// a stop is passed on whole, and whose end is waited for after one, so that
// the programs the line started hear it too and none outlives the wait. Running it is the point:
// the line comes from the configuration its owner wrote.
SpawnResult SpawnCommandLineAndWait(const std::string& line);

}  // namespace veldro
