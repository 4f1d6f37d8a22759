#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "platform/Spawn.h"

extern char** environ;

namespace veldro {

namespace {

// A command tail is split by the program itself at its blanks; here the
// program gets the same words as separate arguments, empty ones dropped.
std::vector<std::string> SplitCommandTail(const std::string& tail) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < tail.size()) {
    const std::size_t end = tail.find(' ', start);
    const std::size_t stop = end == std::string::npos ? tail.size() : end;
    if (stop > start) words.push_back(tail.substr(start, stop - start));
    start = stop + 1;
  }
  return words;
}

}  // namespace

SpawnResult SpawnAndWait(const std::string& program, const std::string& argumentPart) {
  std::vector<std::string> words = SplitCommandTail(argumentPart);
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& word : words) argv.push_back(word.data());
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
