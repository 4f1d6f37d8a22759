// The run: the stages in order, and the text each outcome makes on the
// console and in the log. What a run does outside itself goes through
// RunEffects, so veldro-check can walk the very same sequence and stop
// short of each side effect.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/AreaTables.h"
#include "core/RunSettings.h"
#include "core/Switches.h"
#include "core/WriteGuard.h"
#include "load/PairAreas.h"
#include "load/TicCfgReader.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceWhole.h"
#include "platform/Spawn.h"
#include "scan/ScanIncoming.h"
#include "update/DispatchUpdate.h"

namespace veldro {

enum class Stream { Out, Err };

class RunEffects {
 public:
  virtual ~RunEffects() = default;
  virtual void Show(Stream stream, std::string_view text) = 0;
  // The log: opened for appending; each line written whole. A write or a
  // close answers false when the line did not reach the file whole.
  virtual bool OpenLog(const std::string& name) = 0;
  virtual bool WriteLog(std::string_view line) = 0;
  virtual std::optional<FileIdentity> LogIdentity() = 0;
  virtual bool CloseLog() = 0;
  virtual ReplaceOutcome WriteBatch(const std::string& path, std::string_view text,
                                    std::span<const FileIdentity> inputs) = 0;
  virtual SpawnResult Spawn(const std::string& program, const std::vector<std::string>& words) = 0;
  // Whether the run goes on to read `path` as TIC.CFG or AREA.DAT. A run
  // always does; veldro-check's walk stops where that read would wait for
  // good or never end (a FIFO, a device), and says so, without reading.
  virtual bool ReadWouldEnd(const std::string& /*path*/) { return true; }
  // Who else hears the scan, file by file, as the run reads the inbound: a
  // run has no one; veldro-check builds its report from the run's reading.
  virtual ScanWatcher* WatcherOfScan() { return nullptr; }
  // The same for the pairing's reading of AREA.DAT.
  virtual AreaDatWatcher* WatcherOfAreaDat() { return nullptr; }
  // The run is over. `throughTerminate` is false only for the log that could
  // not be opened, the one end that has no log to close.
  virtual void End(int code, bool throughTerminate) = 0;
};

// What each stage of a run found, as far as the run got.
struct RunRecord {
  SwitchOutcome switches;
  RunSettings settings;                      // with the defaults applied
  LogRefusal logRefusal = LogRefusal::None;  // why the log was not opened, when it was refused
  bool logOpened = false;
  std::optional<TicCfgResult> ticCfg;
  std::vector<TicInfoEntry> echoes;  // with `keepEchoes`: what TIC.CFG gave, before the pairing
  std::optional<PairingResult> pairing;
  std::optional<ScanResult> scan;
  std::optional<UpdatePlan> plan;
  std::optional<ReplaceOutcome> batch;
  std::optional<SpawnResult> spawn;
  AreaTables tables;
  int exitCode = 0;
};

struct RunOptions {
  // Keep what TIC.CFG gave in the record (`echoes`), for veldro-check's
  // report; a run keeps only what it acts on.
  bool keepEchoes = false;
};

// Runs VELDRO on its command line (argv[0] is the program's name). Returns
// when `effects.End` returns, which a real run's never does.
void RunSequence(int argc, const char* const argv[], RunEffects& effects, RunRecord& record,
                 RunOptions options = {});

// A real run: the console, the process's log, the batch file and the
// program; ends the process.
[[noreturn]] void RunVeldro(int argc, const char* const argv[]);

}  // namespace veldro
