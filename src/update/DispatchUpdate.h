// The update stage: the file-base command for the areas that received
// files, and what the dispatch needs to write it or start it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/AreaTables.h"
#include "core/RunSettings.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceWhole.h"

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

// A marked area, as its New Files line names it.
struct MarkedArea {
  std::string tag;
  std::string name;
};

struct UpdatePlan {
  std::vector<MarkedArea> marked;  // in name order, ignoring case; equal names in TIC.CFG order
  UpdateCommand command;
  // Batch mode: what the batch file is to hold, empty when nothing is
  // marked; none when a word cannot be written safely for the interpreter.
  std::optional<std::string> batchText;
};

// The marked areas of tables.areaInfo[0..areaCount) in name order, and the
// command built from them. The table itself is left as it is.
UpdatePlan PlanUpdate(const RunSettings& settings, const AreaTables& tables);

// The batch file's line: the program and each word written for the
// interpreter that runs the file, each followed by a space; none when a
// word cannot be written safely.
std::optional<std::string> BatchLine(const UpdateCommand& command);

// The files a run reads, its log, and the file-base program as its start
// would find it: the batch file is never one of them.
std::vector<FileIdentity> BatchInputs(const RunSettings& settings,
                                      const std::optional<FileIdentity>& log);

// What the batch file's write comes to before a replacement is tried: a
// .TIC file of the inbound is one of the run's inputs (the scan reads it)
// and is left alone. None: the replacement decides, given BatchInputs.
std::optional<ReplaceOutcome> BatchRefused(const RunSettings& settings);

// The same, each with what it is, for a report that says which one a path is.
struct BatchInput {
  enum class Which { TicCfg, AreaDat, Log, Program } which = Which::TicCfg;
  FileIdentity identity;
};
std::vector<BatchInput> NamedBatchInputs(const RunSettings& settings,
                                         const std::optional<FileIdentity>& log);

}  // namespace veldro
