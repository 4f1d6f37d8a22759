#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
// 4. A file that is neither a program the system knows (ELF, with a header
//    its loader takes) nor a script with a '#!' line fails to start with
//    ENOEXEC, and the search ends there: posix_spawnp does not hand it to a
//    shell. A script's interpreter that is a script in turn is followed as
//    the kernel follows it: its own interpreter missing is ENOENT, and a
//    sixth script in a row is ELOOP, which also ends the search.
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

// How many scripts deep the kernel follows interpreters that are scripts
// themselves: a script as the interpreter of the fifth in a row fails the
// start with ELOOP.
constexpr int MostNestedScripts = 4;

// Whether an ELF header is one the kernel's loader takes: a known class,
// little-endian, a program or shared object, program headers of the size
// its class gives, and a file long enough to hold them. The machine is left
// to the start: another class or machine may run through a handler of the
// system's own.
bool StartableElf(const unsigned char* head, std::size_t got, off_t size) {
  if (head[4] != 1 && head[4] != 2) return false;
  const bool wide = head[4] == 2;
  if (got < (wide ? 64u : 52u) || head[5] != 1 || head[6] != 1) return false;
  const auto number = [head](std::size_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t b = bytes; b-- > 0;) value = (value << 8) | head[at + b];
    return value;
  };
  const std::uint64_t type = number(16, 2);
  const std::uint64_t phoff = wide ? number(32, 8) : number(28, 4);
  const std::uint64_t phentsize = wide ? number(54, 2) : number(42, 2);
  const std::uint64_t phnum = wide ? number(56, 2) : number(44, 2);
  if (type != 2 && type != 3) return false;  // ET_EXEC, ET_DYN
  if (phentsize != (wide ? 56u : 32u) || phnum == 0) return false;
  return phoff + phnum * phentsize <= static_cast<std::uint64_t>(size);
}

// Whether the file begins the way a start needs (ELF, or '#!' and an
// interpreter that can be started in turn), and if not, the error the start
// gives; `lookup` gets the names a '#!' line gives on the way.
int StartError(const std::string& path, ProgramLookup& lookup, std::string& interpreter,
               int depth = 0) {
  if (const int error = Executable(path); error != 0) return error;
  ReadOnlyFile file;
  if (!file.Open(path)) return 0;  // unreadable but executable: let the start decide
  // The kernel reads the interpreter from the first line, up to a blank or
  // the line end: a carriage return before the line feed is part of its name.
  unsigned char head[256] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const long more = file.Read(reinterpret_cast<char*>(head) + got, sizeof head - got);
    if (more <= 0) break;
    got += static_cast<std::size_t>(more);
  }
  if (got >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    if (StartableElf(head, got, info.st_size)) return 0;
    lookup.elfHeader = depth == 0;
    return ENOEXEC;
  }
  if (got < 2 || head[0] != '#' || head[1] != '!') return ENOEXEC;
  // A script started as another script's interpreter counts one level more.
  if (depth > MostNestedScripts) return ELOOP;
  const std::string_view line(reinterpret_cast<const char*>(head) + 2, got - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return ENOEXEC;
  const std::size_t end = line.find_first_of(" \t\n", start);
  interpreter.assign(line.substr(start, end == std::string_view::npos ? end : end - start));
  const int error = Executable(interpreter);
  if (error != 0) return error == ENOENT || error == EACCES ? error : 0;
  // The interpreter is started as the script was: a script itself, it
  // needs an interpreter of its own.
  std::string next;
  const int nested = StartError(interpreter, lookup, next, depth + 1);
  if (nested == ENOENT && !next.empty()) {
    lookup.scriptInterpreters.insert(lookup.scriptInterpreters.begin(), interpreter);
    interpreter = next;
  }
  return nested;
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
    lookup.error = StartError(program, lookup, interpreter);
    if (lookup.error != ENOENT) lookup.path = program;
    if (lookup.error == ENOENT && !interpreter.empty()) {
      lookup.script = program;  // with the interpreters between, as StartError left them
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
    ProgramLookup tried;
    const int error = StartError(candidate, tried, interpreter);
    if (error == ENOENT && !interpreter.empty() && lookup.script.empty()) {
      lookup.script = candidate;
      lookup.missingInterpreter = interpreter;
      lookup.scriptInterpreters = tried.scriptInterpreters;
    }
    // As posix_spawnp: only a file that is not there or may not be run
    // sends the search on.
    if (error != ENOENT && error != EACCES) {
      lookup.path = candidate;
      lookup.error = error;
      lookup.elfHeader = tried.elfHeader;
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
