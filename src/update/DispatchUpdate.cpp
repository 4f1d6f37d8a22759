#include "update/DispatchUpdate.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "core/Log.h"
#include "platform/BatchWord.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceWhole.h"
#include "platform/Spawn.h"

namespace veldro {

namespace {

[[noreturn]] void BatchFileUnwritable(const std::string& batchFileName) {
  std::fprintf(stderr, "Error: Unable to write batch file %s\n", batchFileName.c_str());
  LogLine("Unable to write %s!\n", batchFileName.c_str());
  Terminate(1);
}

// The files a run reads, and its log: the batch file is never one of them.
std::vector<FileIdentity> InputFiles(const RunSettings& settings) {
  std::vector<FileIdentity> inputs;
  for (const std::optional<FileIdentity>& input :
       {IdentityOf(settings.ticCfgPath), IdentityOf(settings.areaDatPath), LogFileIdentity()}) {
    if (input) inputs.push_back(*input);
  }
  return inputs;
}

// The batch file is what a script runs next: it is replaced whole, so a
// file that was not written whole never passes for one that was, and a
// path that is not a plain file of its own is left alone. `line` is empty
// when nothing is marked.
void WriteBatchFile(const RunSettings& settings, const std::string& line) {
  const ReplaceOutcome outcome =
      ReplaceWhole(settings.batchFileName, line.empty() ? line : line + '\n', InputFiles(settings));
  if (!outcome.Written()) BatchFileUnwritable(settings.batchFileName);
  LogLine("Create Bat/Cmd file: %s.\n", settings.batchFileName.c_str());
}

// False when the program could not be started; what it returned when it ran
// is shown and logged, and is no failure of the run.
bool SpawnFileBaseProgram(const UpdateCommand& command) {
  LogLine("Spawn Cmd: %s %s\n", command.programPart.c_str(), command.argumentPart.c_str());
  std::printf("Spawn Command: %s %s\n", command.programPart.c_str(), command.argumentPart.c_str());
  // Whatever was written so far comes before the program's own output.
  std::fflush(nullptr);
  const SpawnResult result = SpawnAndWait(command.programPart, command.words);
  LogLine("Spawn Return Code (%d), errno (%d)\n", result.rc, result.error);
  if (result.rc != 0) std::printf("\nReturn Code = %d\nErrno = %d", result.rc, result.error);
  return result.Ran();
}

}  // namespace

// The batch file's line runs the words spawn mode gives the program: the
// program and each word written for the interpreter, each followed by a
// space as in the command's text. None when a word cannot be written safely.
std::optional<std::string> BatchLine(const UpdateCommand& command) {
  std::optional<std::string> line = BatchWord(command.programPart);
  if (!line) return std::nullopt;
  for (const std::string& word : command.words) {
    const std::optional<std::string> written = BatchWord(word);
    if (!written) return std::nullopt;
    line->append(" ").append(*written);
  }
  line->push_back(' ');
  return line;
}

UpdateCommand BuildUpdateCommand(const RunSettings& settings) {
  const auto first = AreaInfo.begin();
  const auto last = first + areaCount;
  // Stable, so two echoes that share an area name are logged in TIC.CFG order.
  std::stable_sort(
      first, last,
      [](const std::unique_ptr<AreaInfoEntry>& left, const std::unique_ptr<AreaInfoEntry>& right) {
        return CompareIgnoringCase(left->name, right->name) < 0;
      });

  UpdateCommand command;
  for (auto entry = first; entry != last; ++entry) {
    const AreaInfoEntry& area = **entry;
    if (area.hasNewFiles == 0) continue;
    if (command.empty()) {
      command.programPart = settings.fileBaseProgram;
      command.argumentPart = settings.areaDatPath + ' ';
      command.words.push_back(settings.areaDatPath);
    }
    command.argumentPart += area.name;
    command.argumentPart += ' ';
    // A command tail loses an empty name between its blanks; so do the words.
    if (!area.name.empty()) command.words.push_back(area.name);
    LogLine("New Files in Area: %s - %s\n", area.tag.c_str(), area.name.c_str());
  }
  return command;
}

bool DispatchUpdate(const RunSettings& settings) {
  const UpdateCommand command = BuildUpdateCommand(settings);
  if (!settings.batchFileName.empty()) {
    const std::optional<std::string> line = command.empty() ? std::string() : BatchLine(command);
    if (!line) BatchFileUnwritable(settings.batchFileName);
    WriteBatchFile(settings, *line);
    return true;
  }
  if (!command.empty()) return SpawnFileBaseProgram(command);
  LogLine("Nothing found to process.\n");
  std::fputs("There wasn't anything to do...\n", stderr);
  return true;
}

}  // namespace veldro
