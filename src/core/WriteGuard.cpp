#include "core/WriteGuard.h"

#include <optional>

#include "base/Text.h"
#include "core/Limits.h"
#include "platform/FileIdentity.h"
#include "platform/FileSearch.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

namespace veldro {

namespace {

std::optional<FileIdentity> FolderIdentity(const std::string& folder) {
  return IdentityOf(FolderOrCurrent(folder));
}

}  // namespace

std::optional<FileIdentity> ProgramIdentity(const RunSettings& settings) {
  const std::string program = LookUpProgram(settings.fileBaseProgram).path;
  return program.empty() ? std::nullopt : IdentityOf(program);
}

bool SamePlace(const std::string& left, const std::string& right) {
  const std::string leftName = FileNameOf(left);
  const std::string rightName = FileNameOf(right);
  const bool sameName =
      FileNamesIgnoreCase ? EqualsIgnoringCase(leftName, rightName) : leftName == rightName;
  if (!sameName || leftName.empty()) return false;
  const std::optional<FileIdentity> leftFolder = FolderIdentity(DirectoryOf(left));
  return leftFolder && leftFolder == FolderIdentity(DirectoryOf(right));
}

bool IsTicFileOfInbound(const std::string& path, const std::string& incomingDirectory) {
  if (!MatchesWildcard(FileNameOf(path), TicPattern)) return false;
  const std::optional<FileIdentity> folder = FolderIdentity(DirectoryOf(path));
  return folder && folder == FolderIdentity(incomingDirectory);
}

LogRefusal RefuseLog(const std::string& name, const RunSettings& settings) {
  // A link is refused whatever it points at: the folder may belong to
  // another user, who can point it anywhere between this look and the open.
  if (NamesALink(name)) return LogRefusal::Link;
  // A log that does not exist yet would be created in the place of a
  // missing TIC.CFG or AREA.DAT, and read as it by this run and the next.
  const std::optional<FileIdentity> log = IdentityOf(name);
  const auto isInput = [&](const std::string& input) {
    return (log && log == IdentityOf(input)) || SamePlace(name, input);
  };
  if (isInput(settings.ticCfgPath)) return LogRefusal::TicCfg;
  if (isInput(settings.areaDatPath)) return LogRefusal::AreaDat;
  if (IsTicFileOfInbound(name, settings.incomingDirectory)) return LogRefusal::TicFile;
  // The program is looked for only when the log exists: a log created anew
  // is no file the start could find now.
  if (log && log == ProgramIdentity(settings)) return LogRefusal::Program;
  return LogRefusal::None;
}

}  // namespace veldro
