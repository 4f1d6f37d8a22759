// veldro-check run as the user nobody where the test runs as root, which
// may read and write everything: the scratch folder is opened to all first.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OwnNodes.h"
#include "Platform.h"
#include "RunProgram.h"

namespace veldro::testing {

// None when the test does not run as root, or setpriv is not there.
inline std::optional<ProgramResult> CheckAsNobody(const std::filesystem::path& dir,
                                                  const std::vector<std::string>& arguments) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  // A copy of its own: the build's is out of reach below a 0700 folder.
  const ProgramCopy check(BuildPath(VELDRO_CHECK_BINARY));
  std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      check.path()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/setpriv", command, InDirectory(dir.string()));
}

}  // namespace veldro::testing
