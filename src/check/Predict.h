// What VELDRO would do with a command line: its own run sequence, walked
// with every side effect left out. The console text, the log lines, the
// batch file's bytes and the exit code are the run's own, made by the same
// code; only what cannot be known without acting is assumed: a program that
// can be started returns 0.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Inspect.h"
#include "run/RunSequence.h"

namespace veldro {

// Where a run would wait for good, or read without end: there the walk
// stops, without opening anything.
struct Stall {
  enum class Where { Log, TicCfg, AreaDat } where = Where::TicCfg;
  std::string path;
  OtherKind kind = OtherKind::Fifo;
};

struct PredictedRun {
  std::string out;                   // standard output, the program's own output left out
  std::string err;                   // standard error
  std::string log;                   // the lines the log would gain, with the time stamps of now
  std::optional<std::string> batch;  // what the batch file would hold, when written
  bool logCreated = false;           // the log does not exist yet, and the run would create it
  int exitCode = 0;
  // The run would not end: the texts above are what it shows before it
  // waits, and `exitCode` means nothing.
  std::optional<Stall> stall;
  RunRecord record;
};

// Whether reading `facts`'s path would wait for good or never end: a FIFO
// waits for a writer, a device (but the null device) gives what it gives.
bool ReadStalls(const PathFacts& facts);

// What the run's replacement of the batch file at `path` would do, with
// nothing written: `createdLog` names a log the run would have created.
ReplaceOutcome PredictReplace(const std::string& path, std::span<const FileIdentity> inputs,
                              const std::optional<std::string>& createdLog);

// `arguments` leaves the program's name out. With `keepDetail` the record
// keeps every AREA.DAT record and every .TIC file's tags.
PredictedRun PredictRun(const std::vector<std::string>& arguments, bool keepDetail = true);

}  // namespace veldro
