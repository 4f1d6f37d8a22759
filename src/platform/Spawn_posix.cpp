#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "platform/Spawn.h"

extern char** environ;

namespace veldro {

bool InterpreterTakesWord(const std::string&) {
  return true;  // a POSIX program gets its words as they are, whatever it is
}

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& words) {
  // Each word is one argument as it is: no shell sees it, so blanks and
  // shell syntax reach the program unchanged.
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  SpawnResult result;
  pid_t child = 0;
  const int failure =
      ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failure != 0) {
    result.error = failure;
    return result;
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.error = errno;
    return result;
  }
  if (WIFEXITED(status)) {
    result.rc = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.rc = WTERMSIG(status) * 256;
  }
  return result;
}

}  // namespace veldro
