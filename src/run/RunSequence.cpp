#include "run/RunSequence.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "areas/AreaTables.h"
#include "areas/LoadConfiguration.h"
#include "platform/Paths.h"
#include "run/ActivityLog.h"
#include "scan/ScanIncoming.h"
#include "update/DispatchUpdate.h"

namespace veldro {

namespace {

constexpr std::size_t MaxValueChars = 127;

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

[[noreturn]] void Refuse(const char* message) {
  std::fputs(message, stderr);
  Terminate(1);
}

// The value glued to a switch letter; `missing` when there is none, and
// `tooLong` (when given) when it would not fit 127 characters.
std::string SwitchValue(const char* value, const char* missing, const char* tooLong) {
  if (*value == '\0') Refuse(missing);
  if (tooLong != nullptr && std::strlen(value) > MaxValueChars) Refuse(tooLong);
  return value;
}

}  // namespace

void ParseSwitches(int argc, const char* const argv[], RunSettings& settings) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-' && argument[0] != '/') continue;
    const char letter = argument[1];
    const char* value = argument[1] == '\0' ? argument + 1 : argument + 2;
    switch (letter) {
      case 'a':
      case 'A':
        settings.areaDatPath = SwitchValue(value, "No path specifed after -a switch.\n",
                                           "Error: Area.Dat file specification is too long\n");
        break;
      case 'b':
      case 'B':
        settings.batchFileName = SwitchValue(value, "No path specifed after -b switch.\n",
                                             "Error: Batch File specification is too long.\n");
        break;
      case 'f':
      case 'F':
        settings.fileBaseProgram =
            SwitchValue(value, "No path to FBP.EXE specified after the -f switch.\n", nullptr);
        break;
      case 'i':
      case 'I':
        settings.incomingDirectory =
            SwitchValue(value, "No path specified after -i switch.\n", nullptr);
        AppendDirSeparator(settings.incomingDirectory);
        break;
      case 'l':
      case 'L':
        if (*value == '\0') {
          RequestLogging("VELDRO.LOG");
        } else {
          RequestLogging(SwitchValue(value, "", "Error: Log File specification is too long.\n"));
        }
        break;
      case 't':
      case 'T':
        settings.ticCfgPath = SwitchValue(value, "No path specifed after -t switch.\n",
                                          "Error: TIC.CFG file specification is too long\n");
        break;
      case 'h':
      case 'H':
      case '?':
        ShowUsage();
      default:
        std::fprintf(stderr, "Error: %c is not a valid option\n", letter);
        break;
    }
  }
}

void ApplyDefaults(RunSettings& settings) {
  if (settings.areaDatPath.empty()) settings.areaDatPath = "AREA.DAT";
  if (settings.fileBaseProgram.empty()) settings.fileBaseProgram = "FBP";
  if (settings.ticCfgPath.empty()) settings.ticCfgPath = "TIC.CFG";
}

void RunVeldro(int argc, const char* const argv[]) {
  RunSettings settings;
  PrintBanner();
  AllocateAreaInfo();
  if (argc < 2) ShowUsage();
  ParseSwitches(argc, argv, settings);
  if (LoggingRequested()) OpenLog();
  ApplyDefaults(settings);
  LoadConfiguration(settings);
  ScanIncoming(settings);
  DispatchUpdate(settings);
  Terminate(0);
}

}  // namespace veldro
