#include <windows.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/ConsoleStop_win32.h"
#include "platform/Process.h"
#include "platform/ProgramSearch_win32.h"
#include "platform/Spawn.h"

namespace veldro {

// The program is found as a DOS or OS/2 start-with-search finds it
// (FindProgram). A ".cmd" or ".bat" file runs through the command
// interpreter that COMSPEC names (else "cmd.exe", looked for along PATH),
// with "/c" before the file's name.
//
// The program gets its own name and then each word, each followed by a
// space; a name holding blanks is quoted so Windows does not split it. A
// word is quoted the way the C runtime reads it back when it holds a blank,
// a tab or a quote, or is empty: inside the quotes, a quote is written \"
// and the backslashes right before a quote or the closing one are doubled.
//
//   word             command line
//   Games            Games
//   My  Files        "My  Files"
//   say "hi"         "say \"hi\""
//   C:\My BBS\       "C:\My BBS\\"
//   a\"b             "a\\\"b"
//   a\b              a\b
//   Com,ma           Com,ma (for a .cmd or .bat file: "Com,ma")
//
// The command line of a .cmd or .bat file is read by cmd.exe, which gives
// & | < > ^ % ! " ( ) a meaning of its own whatever the C runtime's quotes
// say: a word with one of those or a control byte cannot be given to it
// safely, and the start fails with EINVAL instead. A command line over Windows' limit is a start
// that fails, never a cut one.
//
//   program          found as              command line
//   FBP              C:\BBS\FBP.exe        FBP AREA.DAT Games
//   C:\My BBS\fb     C:\My BBS\fb.exe      "C:\My BBS\fb" AREA.DAT Games
//   fb.bat           .\fb.bat              C:\WINDOWS\system32\cmd.exe /c fb.bat AREA.DAT Games
//   C:\R&D\fb.bat    C:\R&D\fb.bat          C:\WINDOWS\system32\cmd.exe /c ""C:\R&D\fb.bat"
//   AREA.DAT Games " C:\%X%\fb.bat    C:\%X%\fb.bat          none: cmd would expand %X%, so the
//   start fails (EINVAL)
//   "
namespace {

constexpr std::size_t CommandLineLimit = 32767;

std::string Quoted(const std::string& path) {
  return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

// cmd.exe also splits a batch file's parameters at , ; and =: for a batch
// file such a word is quoted as well.
std::string CommandLineWord(const std::string& word, bool forBatchFile) {
  const bool bare = !word.empty() && word.find_first_of(" \t\"") == std::string::npos &&
                    (!forBatchFile || word.find_first_of(ParameterSeparators) == std::string::npos);
  if (bare) return word;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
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

// Starts `application` with `commandLine` and waits for its end.
SpawnResult StartAndWait(const std::string& application, const std::string& commandLine) {
  SpawnResult result;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  // Ctrl-C and Ctrl-Break at the console reach every program on it, the one
  // started as well: VELDRO keeps the stop and waits on, so the program ends
  // as it chooses and its return code and the End line reach the log.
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

}  // namespace

bool InterpreterTakesWord(const std::string& word) {
  for (const char c : word) {
    if (IsControlByte(c) || c == '%' || c == '"') return false;
  }
  return word.find_first_of(CommandInterpreterSyntax) == std::string::npos;
}

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& words) {
  SpawnResult result;
  const std::string found = FindProgram(program);
  if (found.empty()) {
    result.error = ENOENT;
    return result;
  }
  const bool batchFile = IsBatchFile(found);
  std::string argumentPart;
  for (const std::string& word : words) argumentPart += CommandLineWord(word, batchFile) + ' ';
  std::string application = found;
  std::string commandLine = Quoted(found) + " " + argumentPart;
  if (batchFile) {
    for (const std::string& word : words) {
      if (!InterpreterTakesWord(word)) {
        result.error = EINVAL;
        return result;
      }
    }
    // cmd reads the file's own name too: inside quotes & | < > ^ ( ) are
    // plain, but % and " are not, so a name with them is refused.
    if (found.find_first_of("%\"") != std::string::npos) {
      result.error = EINVAL;
      return result;
    }
    application = CommandInterpreter();
    if (application.empty()) {
      result.error = ENOENT;
      return result;
    }
    // cmd takes what follows /c as one line: a file's name that holds a
    // blank or cmd's syntax goes in quotes, and then the whole in one more
    // pair, which cmd takes off.
    const bool plain = found.find_first_of(" \t") == std::string::npos &&
                       found.find_first_of(CommandInterpreterSyntax) == std::string::npos &&
                       found.find_first_of(ParameterSeparators) == std::string::npos;
    const std::string tail = (plain ? found : "\"" + found + "\"") + " " + argumentPart;
    commandLine = Quoted(application) + " /c " + (plain ? tail : "\"" + tail + "\"");
  }
  if (commandLine.size() >= CommandLineLimit) {
    result.error = E2BIG;
    return result;
  }

  return StartAndWait(application, commandLine);
}

SpawnResult SpawnCommandLineAndWait(const std::string& line) {
  SpawnResult result;
  const std::string application = CommandInterpreter();
  if (application.empty()) {
    result.error = ENOENT;
    return result;
  }
  // /s: cmd takes the line between the outer quotes as it stands; /d: no
  // AutoRun command of the registry runs first.
  const std::string commandLine = Quoted(application) + " /d /s /c \"" + line + "\"";
  if (commandLine.size() >= CommandLineLimit) {
    result.error = E2BIG;
    return result;
  }
  return StartAndWait(application, commandLine);
}

}  // namespace veldro
