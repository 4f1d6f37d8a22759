#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/ProgramSearch.h"

namespace veldro {

// The search of posix_spawnp, which SpawnAndWait uses:
//
// 1. A name that holds a '/' is the file itself; nothing is searched.
// 2. Otherwise each directory of PATH is tried in turn (without PATH,
//    "/bin:/usr/bin"); an empty entry is the current directory.
// 3. The first candidate that is a regular file this user may execute is
//    started. A candidate that exists but may not be executed is passed
//    over; when nothing is started, that makes the error EACCES, not ENOENT.
// 4. A file that is neither a program the system knows (ELF) nor a script
//    with a '#!' line fails to start with ENOEXEC: posix_spawnp does not
//    hand it to a shell.
//
//   program   PATH                  found
//   ./FBP     (not read)            ./FBP
//   FBP       /bbs/bin:/usr/bin     /bbs/bin/FBP, else /usr/bin/FBP
//   FBP       :/usr/bin             ./FBP (empty entry), else /usr/bin/FBP
namespace {

// 0 when `path` is a regular file this user may execute, else why not.
int Executable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOTDIR ? ENOENT : errno;
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// Whether the file begins the way a start needs: ELF or '#!'.
bool StartableForm(const std::string& path) {
  ReadOnlyFile file;
  if (!file.Open(path)) return true;  // unreadable but executable: let the start decide
  char head[4] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const long more = file.Read(head + got, sizeof head - got);
    if (more <= 0) break;
    got += static_cast<std::size_t>(more);
  }
  return (got >= 2 && head[0] == '#' && head[1] == '!') ||
         (got == 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

}  // namespace

ProgramLookup LookUpProgram(const std::string& program) {
  ProgramLookup lookup;
  if (program.empty()) {
    lookup.error = ENOENT;
    return lookup;
  }
  if (program.find('/') != std::string::npos) {
    lookup.error = Executable(program);
    if (lookup.error == 0 || lookup.error == EACCES) lookup.path = program;
  } else {
    const char* search = std::getenv("PATH");
    const std::string path = search != nullptr ? search : "/bin:/usr/bin";
    lookup.error = ENOENT;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = path.find(':', start);
      std::string directory =
          path.substr(start, colon == std::string::npos ? colon : colon - start);
      const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
      const int error = Executable(candidate);
      if (error == 0) {
        lookup.path = candidate;
        lookup.error = 0;
        break;
      }
      if (error == EACCES && lookup.path.empty()) {
        lookup.path = candidate;  // the first one that is there, to name it
        lookup.error = EACCES;
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  if (lookup.error == 0 && !StartableForm(lookup.path)) lookup.error = ENOEXEC;
  return lookup;
}

}  // namespace veldro
