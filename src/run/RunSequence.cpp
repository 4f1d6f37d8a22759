#include "run/RunSequence.h"

#include <cstdio>
#include <cstdlib>

#include "core/AreaTables.h"
#include "core/Log.h"
#include "core/Switches.h"
#include "load/LoadConfiguration.h"
#include "platform/Process.h"
#include "scan/ScanIncoming.h"
#include "update/DispatchUpdate.h"

namespace veldro {

namespace {

void PrintBanner() {
  std::fprintf(stderr, "VELDRO %s - TICK to Maximus FB Interface.\n", VersionText);
  std::fputs("Bound for DOS and OS/2\n", stderr);
  std::fputs("Copyright (C) 2026 The VELDRO Authors\n\n", stderr);
}

[[noreturn]] void ShowUsage() {
  std::fputs("Usage: VELDRO -a[area.dat] -b[batchfilename] -f[fb.exe] -i[.tics]\n", stderr);
  std::fputs("              -l[LogFileName] -t[tic.cf]\n\n", stderr);
  std::fputs("        -a    Complete Path and FileName of Area.Dat\n", stderr);
  std::fputs("        -b    Path/Name of BatchFile to create.\n", stderr);
  std::fputs("              If this is not specified, VELDRO will execute FB.EXE internally.\n",
             stderr);
  std::fputs("        -f    Complete Path and FileName to FB.EXE\n", stderr);
  std::fputs("        -i    Path to incoming .tic's\n", stderr);
  std::fputs("        -l    Create a log file showing activity. Default VELDRO.LOG\n", stderr);
  std::fputs("        -t    Complete Path and FileName to TIC.CFG\n", stderr);
  Terminate(1);
}

// The switches, with what their reading says shown in order: each unknown
// letter, then the usage text or the refusal that ends the run.
RunSettings ReadSwitches(int argc, const char* const argv[]) {
  SwitchOutcome outcome = ParseSwitches(argc, argv);
  for (const char letter : outcome.unknownLetters) {
    std::fprintf(stderr, "Error: %c is not a valid option\n", letter);
  }
  switch (outcome.stop) {
    case SwitchOutcome::Stop::Usage:
      ShowUsage();
    case SwitchOutcome::Stop::Refused:
      std::fputs(outcome.refusal, stderr);
      Terminate(1);
    case SwitchOutcome::Stop::None:
      break;
  }
  if (outcome.logFileName) RequestLogging(*outcome.logFileName);
  return std::move(outcome.settings);
}

}  // namespace

void RunVeldro(int argc, const char* const argv[]) {
  PrepareProcess();
  PrintBanner();
  if (!AllocateAreaInfo()) {
    std::fputs("\nOut of memory!\n", stderr);
    Terminate(255);
  }
  if (argc < 2) ShowUsage();
  RunSettings settings = ReadSwitches(argc, argv);
  if (LoggingRequested() && !OpenLog()) {
    // The one end that does not pass through Terminate: there is no log to close.
    std::printf("Error opening logfile %s\n", LogFileName().c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  ApplyDefaults(settings);
  const bool loaded = LoadConfiguration(settings);
  const bool scanned = ScanIncoming(settings);
  const bool dispatched = DispatchUpdate(settings);
  // An error a stage reported and went on past still fails the run, so that
  // a script does not take a run that lost updates for a good one.
  Terminate(loaded && scanned && dispatched ? 0 : 1);
}

}  // namespace veldro
