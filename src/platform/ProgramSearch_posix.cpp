#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

namespace veldro {

// The search that SpawnAndWait starts by, the one posix_spawnp makes:
//
// 1. A name that holds a '/' is the file itself; nothing is searched.
// 2. Otherwise each directory of PATH is tried in turn (without PATH,
//    "/bin:/usr/bin"); an empty entry is the current directory.
// 3. The first candidate that starts is the program. A candidate that is not
//    there, or a script whose '#!' interpreter is not there, is passed over,
//    as the start passes over what fails with ENOENT. One that may not be
//    executed is passed over too; when nothing starts, that makes the
//    error EACCES, not ENOENT.
// 4. A file that is neither a program the system knows (ELF) nor a script
//    with a '#!' line fails to start with ENOEXEC, and the search ends
//    there: posix_spawnp does not hand it to a shell.
//
//   program   PATH                  found
//   ./FBP     (not read)            ./FBP
//   FBP       /bbs/bin:/usr/bin     /bbs/bin/FBP, else /usr/bin/FBP
//   FBP       :/usr/bin             ./FBP (empty entry), else /usr/bin/FBP
//   FBP       /a:/b                 /b/FBP when /a/FBP starts with "#!/no/such"
namespace {

// 0 when `path` is a regular file this user may execute, else why not.
int Executable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOTDIR ? ENOENT : errno;
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// Whether the file begins the way a start needs (ELF, or '#!' and an
// interpreter that can be executed), and if not, the error the start gives;
// `interpreter` gets the name a '#!' line gives.
int StartError(const std::string& path, std::string& interpreter) {
  if (const int error = Executable(path); error != 0) return error;
  ReadOnlyFile file;
  if (!file.Open(path)) return 0;  // unreadable but executable: let the start decide
  // The kernel reads the interpreter from the first line, up to a blank or
  // the line end: a carriage return before the line feed is part of its name.
  char head[256] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const long more = file.Read(head + got, sizeof head - got);
    if (more <= 0) break;
    got += static_cast<std::size_t>(more);
  }
  if (got >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return 0;
  if (got < 2 || head[0] != '#' || head[1] != '!') return ENOEXEC;
  const std::string_view line(head + 2, got - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return ENOEXEC;
  const std::size_t end = line.find_first_of(" \t\n", start);
  interpreter.assign(line.substr(start, end == std::string_view::npos ? end : end - start));
  const int error = Executable(interpreter);
  return error == ENOENT || error == EACCES ? error : 0;
}

}  // namespace

ProgramLookup LookUpProgram(const std::string& program) {
  ProgramLookup lookup;
  if (program.empty()) {
    lookup.error = ENOENT;
    return lookup;
  }
  std::string interpreter;
  if (program.find('/') != std::string::npos) {
    lookup.error = StartError(program, interpreter);
    if (lookup.error != ENOENT) lookup.path = program;
    if (lookup.error == ENOENT && !interpreter.empty()) {
      lookup.script = program;
      lookup.missingInterpreter = interpreter;
    }
    return lookup;
  }
  const char* search = std::getenv("PATH");
  const std::string path = search != nullptr ? search : "/bin:/usr/bin";
  lookup.error = ENOENT;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string directory =
        path.substr(start, colon == std::string::npos ? colon : colon - start);
    const std::string candidate = FolderOrCurrent(directory) + "/" + program;
    interpreter.clear();
    const int error = StartError(candidate, interpreter);
    if (error == ENOENT && !interpreter.empty() && lookup.script.empty()) {
      lookup.script = candidate;
      lookup.missingInterpreter = interpreter;
    }
    if (error == 0 || error == ENOEXEC) {
      lookup.path = candidate;
      lookup.error = error;
      return lookup;
    }
    if (error == EACCES && lookup.error != EACCES) {
      lookup.path = candidate;  // the first one that is there, to name it
      lookup.error = EACCES;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return lookup;
}

}  // namespace veldro
