// Every text VELDRO shows or logs, in one place: the run prints them and
// veldro-check quotes them, so the two never tell a different story. A log
// format is the text after the line's '# <time stamp> VLDR '.
#pragma once

namespace veldro::message {

// The banner, to standard error.
inline constexpr char BannerTitle[] = "VELDRO %s - TICK to Maximus FB Interface.\n";
inline constexpr char BannerBound[] = "Bound for DOS and OS/2\n";
inline constexpr char BannerNotice[] = "Copyright (C) 2026 The VELDRO Authors\n\n";

// VELDRO --version, to standard output.
inline constexpr char Version[] = "VELDRO %s\n";

// The usage text, to standard error (to standard output for --help), one
// write a line.
inline constexpr const char* UsageLines[] = {
    "Usage: VELDRO -a[area.dat] -b[batchfilename] -f[fb.exe] -i[.tics]\n",
    "              -l[LogFileName] -t[tic.cf]\n\n",
    "        -a    Complete Path and FileName of Area.Dat\n",
    "        -b    Path/Name of BatchFile to create.\n",
    "              If this is not specified, VELDRO will execute FB.EXE internally.\n",
    "        -f    Complete Path and FileName to FB.EXE\n",
    "        -i    Path to incoming .tic's\n",
    "        -l    Create a log file showing activity. Default VELDRO.LOG\n",
    "        -t    Complete Path and FileName to TIC.CFG\n",
};

// The switches.
// The letter as a text of its own: a switch character alone has none.
inline constexpr char UnknownSwitch[] = "Error: %s is not a valid option\n";
inline constexpr char MissingAreaDat[] = "No path specifed after -a switch.\n";
inline constexpr char TooLongAreaDat[] = "Error: Area.Dat file specification is too long\n";
inline constexpr char MissingBatch[] = "No path specifed after -b switch.\n";
inline constexpr char TooLongBatch[] = "Error: Batch File specification is too long.\n";
inline constexpr char MissingProgram[] = "No path to FBP.EXE specified after the -f switch.\n";
inline constexpr char MissingInbound[] = "No path specified after -i switch.\n";
inline constexpr char TooLongLog[] = "Error: Log File specification is too long.\n";
inline constexpr char MissingTicCfg[] = "No path specifed after -t switch.\n";
inline constexpr char TooLongTicCfg[] = "Error: TIC.CFG file specification is too long\n";

// Memory.
inline constexpr char AreaInfoOutOfMemory[] = "\nOut of memory!\n";
inline constexpr char OutOfMemory[] = "Out of memory!\n";
inline constexpr char LogTicInfoOutOfMemory[] = "Out of Memory! TicInfo[]\n";
inline constexpr char LogMaxInfoOutOfMemory[] = "Out of Memory! MaxInfo[]\n";

// The log itself; the open failure goes to standard output.
inline constexpr char LogOpenFailed[] = "Error opening logfile %s\n";
inline constexpr char LogBegin[] = "Begin Veldro %s\n";
inline constexpr char LogEnd[] = "End Veldro %s\n\n";

// TIC.CFG.
inline constexpr char LogTicCfgUnopened[] = "Unable to open %s! TicInfo[]\n";
inline constexpr char TicCfgUnopened[] = "Error opening %s!\n";
inline constexpr char ReadingTicCfg[] = "\nReading %s . . .\n";
inline constexpr char LogTicCfgLineInError[] = "Error in TIC.CFG line %d!\n";
inline constexpr char TicCfgLineInError[] = "\nError in TIC.CFG line %d";
inline constexpr char LogTooManyAreas[] = "Error: Max number of Areas reached!\n";
inline constexpr char TooManyAreas[] = "Error: Maximum number of AREAS reached!  Aborting...\n";

// AREA.DAT.
inline constexpr char LogAreaDatUnreadable[] = "Unable to open AREA.DAT!\n";
inline constexpr char AreaDatUnreadable[] = "Error: Unable to open AREA.DAT\n";

// The scan.
inline constexpr char LogSearching[] = "Search for %s.\n";
inline constexpr char Searching[] = "\nSearching for %s . . .\n";
inline constexpr char NoFilesFound[] = "\nNo files found.\n";
inline constexpr char LogSearchFailed[] = "Unable to search %s!\n";
inline constexpr char TicFileUnopened[] = "Error opening %s!";
inline constexpr char LogTicFileUnopened[] = "Error opening %s!\n";

// The update; the Spawn Command line and the return code go to standard output.
inline constexpr char LogNewFiles[] = "New Files in Area: %s - %s\n";
inline constexpr char BatchUnwritable[] = "Error: Unable to write batch file %s\n";
inline constexpr char LogBatchUnwritable[] = "Unable to write %s!\n";
inline constexpr char LogBatchCreated[] = "Create Bat/Cmd file: %s.\n";
inline constexpr char LogSpawnCommand[] = "Spawn Cmd: %s %s\n";
inline constexpr char SpawnCommand[] = "Spawn Command: %s %s\n";
inline constexpr char LogSpawnReturn[] = "Spawn Return Code (%d), errno (%d)\n";
inline constexpr char SpawnReturn[] = "\nReturn Code = %d\nErrno = %d";
inline constexpr char LogNothingToDo[] = "Nothing found to process.\n";
inline constexpr char NothingToDo[] = "There wasn't anything to do...\n";

}  // namespace veldro::message
