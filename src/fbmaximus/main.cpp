// veldro-fb-maximus AREA.DAT [AREA...]
// VELDRO's file-base program for Maximus 3: starts fb in the system folder
// that holds AREA.DAT, for the areas VELDRO names. See veldro-fb-maximus(1).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "fbmaximus/FbMaximus.h"
#include "platform/ProgramSearch.h"

namespace {

using veldro::tools::FbDecision;

int Say(const FbDecision& decision) {
  std::fputs(decision.err.c_str(), stderr);
  std::fputs(decision.out.c_str(), stdout);
  // A help text that did not reach its reader is an error.
  if (std::fflush(stdout) != 0 && decision.exitCode == 0) return 1;
  return decision.exitCode;
}

// The folder this program started in; "" when it cannot be told (it was removed).
std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

int Run(int argc, char* argv[]) {
  veldro::tools::FbSurroundings around;
  around.getEnv = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  // Anything of that name, a dangling link too: the sysop's own fb or PRM,
  // which then fails with its own name, rather than another one taken in
  // its place.
  around.exists = [](const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  };
  around.lookUp = veldro::LookUpProgram;
  around.currentFolder = CurrentFolder();
  const FbDecision decision = veldro::tools::DecideFb({argv + 1, argv + argc}, around);
  if (decision.action != FbDecision::Action::Start) return Say(decision);
  if (::chdir(decision.folder.c_str()) != 0) {
    return Say(veldro::tools::FailedChange(decision.folder, errno));
  }
  std::vector<char*> words;
  words.reserve(decision.arguments.size() + 1);
  for (const std::string& word : decision.arguments)
    words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  // fb takes this process's place, so its exit code is VELDRO's return code.
  ::execv(decision.program.c_str(), words.data());
  return Say(veldro::tools::FailedStart(decision.program, errno));
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldro-fb-maximus: %s\n", e.what());
    return veldro::tools::FbCannotStart;
  }
}
