#include "update/DispatchUpdate.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"
#include "core/WriteGuard.h"
#include "platform/BatchWord.h"

namespace veldro {

// The batch file's line runs the words spawn mode gives the program: the
// program and each word written for the interpreter, each followed by a
// space as in the command's text. None when a word cannot be written safely.
std::optional<std::string> BatchLine(const UpdateCommand& command) {
  std::optional<std::string> line = BatchProgramWord(command.programPart);
  if (!line) return std::nullopt;
  for (const std::string& word : command.words) {
    const std::optional<std::string> written = BatchWord(word);
    if (!written) return std::nullopt;
    line->append(" ").append(*written);
  }
  line->push_back(' ');
  return line;
}

UpdatePlan PlanUpdate(const RunSettings& settings, const AreaTables& tables) {
  std::vector<const AreaInfoEntry*> areas;
  areas.reserve(static_cast<std::size_t>(tables.areaCount));
  for (int i = 0; i < tables.areaCount; ++i) {
    areas.push_back(tables.areaInfo[static_cast<std::size_t>(i)].get());
  }
  // Stable, so two echoes that share an area name are logged in TIC.CFG order.
  std::stable_sort(areas.begin(), areas.end(),
                   [](const AreaInfoEntry* left, const AreaInfoEntry* right) {
                     return CompareIgnoringCase(left->name, right->name) < 0;
                   });

  UpdatePlan plan;
  UpdateCommand& command = plan.command;
  for (const AreaInfoEntry* area : areas) {
    if (area->hasNewFiles == 0) continue;
    if (command.empty()) {
      command.programPart = settings.fileBaseProgram;
      command.argumentPart = settings.areaDatPath + ' ';
      command.words.push_back(settings.areaDatPath);
    }
    command.argumentPart += area->name;
    command.argumentPart += ' ';
    // A command tail loses an empty name between its blanks; so do the words.
    if (!area->name.empty()) command.words.push_back(area->name);
    plan.marked.push_back({area->tag, area->name});
  }
  if (!settings.batchFileName.empty()) {
    if (command.empty()) {
      plan.batchText.emplace();
    } else if (const std::optional<std::string> line = BatchLine(command)) {
      plan.batchText = *line + '\n';
    }
  }
  return plan;
}

std::vector<BatchInput> NamedBatchInputs(const RunSettings& settings,
                                         const std::optional<FileIdentity>& log) {
  using Which = BatchInput::Which;
  std::vector<BatchInput> inputs;
  // The program as a start would find it, PATH searched, whether or not it
  // is started: a script that runs the batch file runs that program next.
  const std::pair<Which, std::optional<FileIdentity>> all[] = {
      {Which::TicCfg, IdentityOf(settings.ticCfgPath)},
      {Which::AreaDat, IdentityOf(settings.areaDatPath)},
      {Which::Log, log},
      {Which::Program, ProgramIdentity(settings)}};
  for (const auto& [which, identity] : all) {
    if (identity) inputs.push_back({which, *identity});
  }
  return inputs;
}

std::optional<ReplaceOutcome> BatchRefused(const RunSettings& settings) {
  if (!IsTicFileOfInbound(settings.batchFileName, settings.incomingDirectory)) return std::nullopt;
  return ReplaceOutcome{ReplaceOutcome::Kind::IsAnInput};
}

std::vector<FileIdentity> BatchInputs(const RunSettings& settings,
                                      const std::optional<FileIdentity>& log) {
  std::vector<FileIdentity> inputs;
  for (const BatchInput& input : NamedBatchInputs(settings, log)) {
    inputs.push_back(input.identity);
  }
  return inputs;
}

}  // namespace veldro
