// The file-base command for the areas that received files, and its dispatch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/RunSettings.h"

namespace veldro {

// '<program> <AREA.DAT path> <name> <name> ... ': the program part is the
// whole file-base program, the argument part everything after the space
// that follows it, as the console and the log show them. The program gets
// `words`: the AREA.DAT path, then each marked name, each one whole. All are
// empty when no area is marked.
struct UpdateCommand {
  std::string programPart;
  std::string argumentPart;
  std::vector<std::string> words;
  bool empty() const { return programPart.empty(); }
};

// Sorts AreaInfo by name ignoring case, logs each marked area, and builds
// the command from the marked ones in that order.
UpdateCommand BuildUpdateCommand(const RunSettings& settings);

// The batch file's line: the program and each word written for the
// interpreter that runs the file, each followed by a space; none when a
// word cannot be written safely.
std::optional<std::string> BatchLine(const UpdateCommand& command);

// Writes the command to the batch file (batch mode) or starts the file-base
// program with it and waits (spawn mode). False when the program could not
// be started, which is reported and ends nothing.
[[nodiscard]] bool DispatchUpdate(const RunSettings& settings);

}  // namespace veldro
