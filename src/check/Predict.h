// What VELDRO would do with a command line: its own run sequence, walked
// with every side effect left out. The console text, the log lines, the
// batch file's bytes and the exit code are the run's own, made by the same
// code; only what cannot be known without acting is assumed, and each such
// assumption is named in the prediction.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Inspect.h"
#include "platform/ProgramSearch.h"
#include "run/RunSequence.h"

namespace veldro {

// Where a run would wait for good, or read without end: there the walk
// stops, without opening anything.
struct Stall {
  enum class Where { Log, TicCfg, AreaDat } where = Where::TicCfg;
  std::string path;
  OtherKind kind = OtherKind::Fifo;
};

// What the prediction takes for granted where it cannot know without acting.
enum class Assumption {
  ProgramExitCode,  // the program VELDRO starts ends with exit code 0
  ProgramUnread,    // this user cannot read the program: a script in it may still fail
  FifoReader,       // a FIFO as the log has no reader, so its open fails
  FifoWriter,       // a FIFO as TIC.CFG or AREA.DAT has no writer, so the run waits
  DeviceReads,      // a device as TIC.CFG or AREA.DAT gives bytes without end
  DeviceWrites,     // a device as the log takes every line
  LogWrites,        // every line written to the log finds room
  BatchWrites,      // the batch file's write finds room
};

// The assumption as a word that stays: "program-exit-code".
const char* AssumptionWord(Assumption assumption);

// The assumption in words, for the report's line.
const char* AssumptionText(Assumption assumption);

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
  std::vector<Assumption> assumptions;  // each once, in the order of the enum
  // The start's look-up of the program, where the run comes to the start.
  std::optional<ProgramLookup> start;
};

// Whether reading `path` (which `facts` tells of) would wait for good or
// never end: a FIFO waits for a writer, a device (but the null device)
// gives what it gives. One this user may not read fails the open at once.
bool ReadWouldHang(const std::string& path, const PathFacts& facts);

// What the run's replacement of the batch file at `path` would do, with
// nothing written: `createdLog` names a log the run would have created.
ReplaceOutcome PredictReplace(const std::string& path, std::span<const FileIdentity> inputs,
                              const std::optional<std::string>& createdLog);

// Hears the run's scan of the inbound, so that the report is built from the
// run's own reading of it.
class InboundWatcher : public ScanWatcher {
 public:
  // Before the first file: what the run has read and paired, from its record.
  virtual void Prepare(const RunRecord& record) = 0;
};

// `arguments` leaves the program's name out. With `keepEchoes` the record
// keeps what TIC.CFG gave, so that the report reads it from there; a
// `inboundWatcher` hears the run's scan, and `areaDat` its reading of AREA.DAT.
PredictedRun PredictRun(const std::vector<std::string>& arguments, bool keepEchoes = true,
                        InboundWatcher* inboundWatcher = nullptr,
                        AreaDatWatcher* areaDat = nullptr);

}  // namespace veldro
