// What VELDRO writes, the log and the batch file, never lands on a file the
// run reads: the checks made before anything is opened or created, the
// same for a run and for veldro-check's prediction of it.
#pragma once

#include <optional>
#include <string>

#include "core/RunSettings.h"
#include "platform/FileIdentity.h"

namespace veldro {

enum class LogRefusal {
  None,
  Link,     // the last part of the name is a symbolic link (Windows: a reparse point)
  TicCfg,   // the same file as TIC.CFG
  AreaDat,  // the same file as AREA.DAT
  TicFile,  // a name the scan of the inbound reads: in the inbound, matching *.TIC
  Program,  // the file-base program as the start would find it: appending would change it
};

// Why the log `name` must not be opened, or None. `settings` has the
// defaults applied, so that TIC.CFG and AREA.DAT are the files the run reads.
LogRefusal RefuseLog(const std::string& name, const RunSettings& settings);

// The file-base program as the run's start would find it, PATH searched,
// whether or not it is started: none when no file is found.
std::optional<FileIdentity> ProgramIdentity(const RunSettings& settings);

// Whether two paths name one entry of one folder, neither of which need
// exist: a file one of them would create is the other.
bool SamePlace(const std::string& left, const std::string& right);

// Whether `path` lies in the inbound and its name matches the scan's
// pattern, ignoring case as the scan does; neither need exist yet.
bool IsTicFileOfInbound(const std::string& path, const std::string& incomingDirectory);

}  // namespace veldro
