#include "update/DispatchUpdate.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "core/Log.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceWhole.h"
#include "platform/Spawn.h"

namespace veldro {

namespace {

std::string BatchLine(const UpdateCommand& command) {
  if (command.empty()) return std::string();
  return command.programPart + ' ' + command.argumentPart + '\n';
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
// path that is not a plain file of its own is left alone.
void WriteBatchFile(const RunSettings& settings, const UpdateCommand& command) {
  const std::string& batchFileName = settings.batchFileName;
  const ReplaceOutcome outcome =
      ReplaceWhole(batchFileName, BatchLine(command), InputFiles(settings));
  if (!outcome.Written()) {
    std::fprintf(stderr, "Error: Unable to write batch file %s\n", batchFileName.c_str());
    LogLine("Unable to write %s!\n", batchFileName.c_str());
    Terminate(1);
  }
  LogLine("Create Bat/Cmd file: %s.\n", batchFileName.c_str());
}

void SpawnFileBaseProgram(const UpdateCommand& command) {
  LogLine("Spawn Cmd: %s %s\n", command.programPart.c_str(), command.argumentPart.c_str());
  std::printf("Spawn Command: %s %s\n", command.programPart.c_str(), command.argumentPart.c_str());
  // Whatever was written so far comes before the program's own output.
  std::fflush(nullptr);
  const SpawnResult result = SpawnAndWait(command.programPart, command.argumentPart);
  LogLine("Spawn Return Code (%d), errno (%d)\n", result.rc, result.error);
  if (result.rc != 0) std::printf("\nReturn Code = %d\nErrno = %d", result.rc, result.error);
}

}  // namespace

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
    }
    command.argumentPart += area.name;
    command.argumentPart += ' ';
    LogLine("New Files in Area: %s - %s\n", area.tag.c_str(), area.name.c_str());
  }
  return command;
}

void DispatchUpdate(const RunSettings& settings) {
  const UpdateCommand command = BuildUpdateCommand(settings);
  if (!settings.batchFileName.empty()) {
    WriteBatchFile(settings, command);
  } else if (!command.empty()) {
    SpawnFileBaseProgram(command);
  } else {
    LogLine("Nothing found to process.\n");
    std::fputs("There wasn't anything to do...\n", stderr);
  }
}

}  // namespace veldro
