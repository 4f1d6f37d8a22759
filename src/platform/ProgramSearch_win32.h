// What the Windows halves share about finding a program and the command
// interpreter, behind LookUpProgram and SpawnAndWait.
#pragma once

#include <string>
#include <string_view>

namespace veldro {

// The file a start of `name` runs, found the DOS way (ProgramSearch_win32.cpp);
// empty when there is none.
std::string FindProgram(const std::string& name);

// Whether `path` is a batch file (.cmd or .bat), which runs through the
// command interpreter.
bool IsBatchFile(const std::string& path);

// The command interpreter that runs a batch file: what COMSPEC names, else
// cmd.exe found along PATH; empty when neither is there.
std::string CommandInterpreter();

// The bytes cmd.exe reads as its own syntax on a command line, outside its
// quotes. Besides these it expands %...% in and out of quotes, its quotes
// cannot hold a quote, and a control byte (IsControlByte) may end the line.
inline constexpr std::string_view CommandInterpreterSyntax = "&|<>^()!";

// Where cmd.exe splits a batch file's parameters, besides blanks: a word
// with one of these is quoted for a batch file.
inline constexpr std::string_view ParameterSeparators = ",;=";

inline bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace veldro
