#include "platform/ProgramSearch_win32.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/Text.h"
#include "platform/ProgramSearch.h"

namespace veldro {

// Finding the program, as a DOS or OS/2 start-with-search does it:
//
// 1. The name is tried as it was written. A name without an extension is
//    then tried with ".com", ".exe", ".cmd" and ".bat", in that order.
// 2. When nothing is found and the name holds no drive, backslash or slash,
//    each directory of PATH is tried in turn, in the same way.
// 3. A ".cmd" or ".bat" file runs through the command interpreter that
//    COMSPEC names (else "cmd.exe", looked for along PATH).
//
//   program          PATH            found
//   FBP              C:\BBS          C:\BBS\FBP.com, else C:\BBS\FBP.exe, ...
//   C:\My BBS\fb     (not read)      C:\My BBS\fb.exe
//   fb.bat           C:\BBS          .\fb.bat, else C:\BBS\fb.bat
namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool HasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t separator = name.find_last_of("\\/:");
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

bool HasDirectoryPart(const std::string& name) {
  return name.find_first_of(":\\/") != std::string::npos;
}

// `base` as written, then with each extension when it has none.
std::string FindWithExtensions(const std::string& base) {
  if (IsFile(base)) return base;
  if (HasExtension(base)) return std::string();
  for (const char* extension : {".com", ".exe", ".cmd", ".bat"}) {
    std::string candidate = base + extension;
    if (IsFile(candidate)) return candidate;
  }
  return std::string();
}

std::vector<std::string> PathDirectories() {
  const char* path = std::getenv("PATH");
  return path == nullptr ? std::vector<std::string>() : SplitWords(path, ";");
}

}  // namespace

std::string FindProgram(const std::string& name) {
  std::string found = FindWithExtensions(name);
  if (!found.empty() || HasDirectoryPart(name)) return found;
  for (std::string directory : PathDirectories()) {
    if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
    found = FindWithExtensions(directory + name);
    if (!found.empty()) return found;
  }
  return std::string();
}

bool IsBatchFile(const std::string& path) {
  return EndsWithIgnoringCase(path, ".cmd") || EndsWithIgnoringCase(path, ".bat");
}

std::string CommandInterpreter() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr && *comspec != '\0' ? std::string(comspec) : FindProgram("cmd.exe");
}

ProgramLookup LookUpProgram(const std::string& program) {
  ProgramLookup lookup;
  lookup.path = FindProgram(program);
  if (lookup.path.empty()) {
    lookup.error = ENOENT;
    return lookup;
  }
  if (IsBatchFile(lookup.path)) {
    lookup.interpreter = CommandInterpreter();
    if (lookup.interpreter.empty() || !IsFile(lookup.interpreter)) lookup.error = ENOENT;
  }
  return lookup;
}

}  // namespace veldro
