#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "base/Text.h"
#include "platform/Process.h"
#include "platform/Spawn.h"

namespace veldro {

// Finding the program, as a DOS or OS/2 start-with-search does it:
//
// 1. The name is tried as it was written. A name without an extension is
//    then tried with ".com", ".exe", ".cmd" and ".bat", in that order.
// 2. When nothing is found and the name holds no drive, backslash or slash,
//    each directory of PATH is tried in turn, in the same way.
// 3. A ".cmd" or ".bat" file runs through the command interpreter that
//    COMSPEC names (else "cmd.exe", looked for along PATH), with "/c" before
//    the file's name.
//
// The program gets the argument part unchanged as its command tail, after
// its own name; a name holding blanks is quoted so Windows does not split
// it. A command line over Windows' limit is a start that fails, never a cut one.
//
//   program          found as              command line
//   FBP              C:\BBS\FBP.exe        FBP AREA.DAT Games
//   C:\My BBS\fb     C:\My BBS\fb.exe      "C:\My BBS\fb" AREA.DAT Games
//   fb.bat           .\fb.bat              C:\WINDOWS\system32\cmd.exe /c fb.bat AREA.DAT Games
namespace {

constexpr std::size_t CommandLineLimit = 32767;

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
    const std::string candidate = base + extension;
    if (IsFile(candidate)) return candidate;
  }
  return std::string();
}

std::vector<std::string> PathDirectories() {
  const char* path = std::getenv("PATH");
  return path == nullptr ? std::vector<std::string>() : SplitWords(path, ";");
}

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

std::string Quoted(const std::string& path) {
  return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return E2BIG;
    default:
      return ENOEXEC;
  }
}

// Ctrl-C and Ctrl-Break at the console reach every program on it, the one
// started as well: VELDRO keeps the stop and waits on, so the program ends
// as it chooses and its return code and the End line reach the log. The
// handler stays to the end of the run; EndProcess then ends VELDRO as the
// stop would have. A console whose Ctrl-C is ignored never calls it.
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

}  // namespace

SpawnResult SpawnAndWait(const std::string& program, const std::string& argumentPart) {
  SpawnResult result;
  const std::string found = FindProgram(program);
  if (found.empty()) {
    result.error = ENOENT;
    return result;
  }
  std::string application = found;
  std::string commandLine = Quoted(found) + " " + argumentPart;
  if (EndsWithIgnoringCase(found, ".cmd") || EndsWithIgnoringCase(found, ".bat")) {
    const char* comspec = std::getenv("COMSPEC");
    application =
        comspec != nullptr && *comspec != '\0' ? std::string(comspec) : FindProgram("cmd.exe");
    if (application.empty()) {
      result.error = ENOENT;
      return result;
    }
    // cmd takes what follows /c as one line: wrap it in one more pair of
    // quotes when the file's own name needed quoting.
    const std::string tail = Quoted(found) + " " + argumentPart;
    commandLine = Quoted(application) + " /c " + (tail.front() == '"' ? "\"" + tail + "\"" : tail);
  }
  if (commandLine.size() >= CommandLineLimit) {
    result.error = E2BIG;
    return result;
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  ::SetConsoleCtrlHandler(KeepConsoleStop, TRUE);
  if (!::CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
    result.error = ErrnoFor(::GetLastError());
    return result;
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (::GetExitCodeProcess(process.hProcess, &exitCode)) {
    result.rc = static_cast<int>(exitCode);
  } else {
    result.error = ErrnoFor(::GetLastError());
  }
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace veldro
