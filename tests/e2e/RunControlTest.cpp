// The switches, the usage text, the log and the exit codes of whole runs.
#include <string>
#include <vector>

#include "VeldroRun.h"

#if !defined(_WIN32)
#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

// What a run prints when it reads an empty TIC.CFG and finds no .TIC file.
const std::string QuietRun =
    "\nReading TIC.CFG . . .\n"
    "\nSearching for *.TIC . . .\n"
    "\nNo files found.\n"
    "There wasn't anything to do...\n";

class RunControl : public VeldroRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "");
    WriteAreaDat({});
  }
};

TEST_F(RunControl, NoArgumentsShowsBannerAndUsage) {
  const ProgramResult r = Run({});
  EXPECT_EQ(r.err, Banner + Usage);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
}

// Help ends the run at once, after what the arguments before it said.
TEST_F(RunControl, HelpSwitchesEndTheRunAtOnce) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-lnever.log", "-h", "-zz"}, ""}, {{"-lnever.log", "-H", "-zz"}, ""},
      {{"-lnever.log", "/?", "-zz"}, ""}, {{"-lnever.log", "-?", "-zz"}, ""},
      {{"-lnever.log", "/h", "-zz"}, ""}, {{"-x", "-h"}, "Error: x is not a valid option\n"},
  };
  for (const auto& [arguments, before] : cases) {
    const ProgramResult r = Run(arguments);
    EXPECT_EQ(r.err, Banner + before + Usage) << arguments[1];
    EXPECT_EQ(r.exitCode, 1) << arguments[1];
    EXPECT_FALSE(FileExists(Path("never.log"))) << arguments[1];
  }
}

// --help and --version, anywhere on the line, ask only for a text: no
// banner, nothing read, written, logged or started, and exit 0. The first
// of the two wins.
TEST_F(RunControl, HelpAndVersionPrintOnlyTheirText) {
  const std::string version = "VELDRO " VELDRO_VERSION "\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, Usage},
      {{"--version"}, version},
      {{"-lrun.log", "-iin", "--help"}, Usage},
      {{"-x", "--version", "-lrun.log"}, version},
      {{"--version", "--help"}, version},
      {{"-lrun.log", "--help", "--version"}, Usage},
  };
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  for (const auto& [arguments, text] : cases) {
    const ProgramResult r = Run(arguments);
    EXPECT_EQ(r.out, text) << arguments.back();
    EXPECT_EQ(r.err, "") << arguments.back();
    EXPECT_EQ(r.exitCode, 0) << arguments.back();
    EXPECT_FALSE(FileExists(Path("run.log"))) << arguments.back();
    EXPECT_FALSE(FileExists(Path("ARGS"))) << "the program was started";
  }
}

TEST_F(RunControl, MissingValuesEndTheRunWithoutTouchingTheLog) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-a", "No path specifed after -a switch.\n"},
      {"/A", "No path specifed after -a switch.\n"},
      {"-b", "No path specifed after -b switch.\n"},
      {"-f", "No path to FBP.EXE specified after the -f switch.\n"},
      {"-F", "No path to FBP.EXE specified after the -f switch.\n"},
      {"-i", "No path specified after -i switch.\n"},
      {"-t", "No path specifed after -t switch.\n"},
  };
  for (const auto& [argument, message] : cases) {
    const ProgramResult r = Run({"-l", argument, "C:\\MAX\\AREA.DAT"});
    EXPECT_EQ(r.err, Banner + message) << argument;
    EXPECT_EQ(r.out, "") << argument;
    EXPECT_EQ(r.exitCode, 1) << argument;
    EXPECT_FALSE(FileExists(Path("VELDRO.LOG"))) << argument;
  }
}

TEST_F(RunControl, ValuesOf127CharactersFitAnd128DoNot) {
  const std::string fits(127, 'x');
  const std::string tooLong(128, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-a", "Error: Area.Dat file specification is too long\n"},
      {"-b", "Error: Batch File specification is too long.\n"},
      {"-l", "Error: Log File specification is too long.\n"},
      {"-t", "Error: TIC.CFG file specification is too long\n"},
  };
  Write(fits, "");  // serves as TIC.CFG, AREA.DAT, log and batch file alike
  for (const auto& [letter, message] : cases) {
    const ProgramResult refused = Run({letter + tooLong});
    EXPECT_EQ(refused.err, Banner + message) << letter;
    EXPECT_EQ(refused.exitCode, 1) << letter;

    const ProgramResult accepted = Run({letter + fits});
    EXPECT_EQ(accepted.exitCode, 0) << letter << "\n" << accepted.err;
    EXPECT_EQ(accepted.err.find("too long"), std::string::npos) << letter;
  }
}

TEST_F(RunControl, FileBaseProgramAndIncomingTakeAnyLength) {
  const std::string longDir(300, 'd');
  const ProgramResult r = Run({"-f" + std::string(400, 'f'), "-i" + longDir});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for " + longDir + Sep +
                       "*.TIC . . .\n" + "\nNo files found.\nThere wasn't anything to do...\n");
  // Taken, not refused: the run searched it, and an inbound that is not
  // there is a search that failed.
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(RunControl, ArgumentsWithoutSwitchCharacterAreSkippedSilently) {
  const ProgramResult r = Run({"TIC.CFG", "hello", "a-b"});
  EXPECT_EQ(r.err, Banner + QuietRun);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(FileExists(Path("VELDRO.LOG")));
}

// The run goes on and ends with 1: a switch that was not understood may
// have been meant to change what the run did. A switch character alone has
// no letter to show, and shows none.
TEST_F(RunControl, UnknownLettersAreReportedAndTheRunGoesOnAndFails) {
  const ProgramResult r = Run({"-x", "-tTIC.CFG", "/Q", "-", "/"});
  EXPECT_EQ(r.err, Banner + "Error: x is not a valid option\n" +
                       "Error: Q is not a valid option\n" + "Error:  is not a valid option\n" +
                       "Error:  is not a valid option\n" + QuietRun);
  EXPECT_EQ(r.err.find('\0'), std::string::npos);
  EXPECT_EQ(r.exitCode, 1);
}

// A later switch of the same letter replaces what an earlier one set.
TEST_F(RunControl, LaterSwitchesReplaceEarlierOnes) {
  Write("other.cfg", "");
  ProgramResult r = Run({"-tmissing.cfg", "-Tother.cfg", "-inowhere", "-I."});
  EXPECT_EQ(r.err, Banner + "\nReading other.cfg . . .\n\nSearching for ." + Sep + "*.TIC . . .\n" +
                       "\nNo files found.\nThere wasn't anything to do...\n");
  EXPECT_EQ(r.exitCode, 0);

  r = Run({"-lfirst.log", "-lsecond.log"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(FileExists(Path("first.log")));
  EXPECT_NE(Log("second.log").find("VLDR Begin Veldro " VELDRO_VERSION "\n"), std::string::npos);
}

TEST_F(RunControl, IncomingDirectoryGetsOneSeparator) {
  // Windows takes either separator as the end of a directory; POSIX only its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-iIN", "IN" + Sep}, {"-iIN/", "IN/"}, {"-iIN\\", OnWindows ? "IN\\" : "IN\\/"}};
  for (const auto& [value, directory] : cases) {
    const ProgramResult r = Run({value});
    EXPECT_NE(r.err.find("\nSearching for " + directory + "*.TIC . . .\n"), std::string::npos)
        << value << r.err;
  }
}

TEST_F(RunControl, LogAloneGoesToVeldroLogAndGrowsByOneBlockPerRun) {
  const std::string block = "# <time> VLDR Begin Veldro " VELDRO_VERSION
                            "\n"
                            "# <time> VLDR Search for *.TIC.\n"
                            "# <time> VLDR Nothing found to process.\n"
                            "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n";
  ProgramResult r = Run({"/L"});
  EXPECT_EQ(r.err, Banner + QuietRun);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Log(), block);
  r = Run({"-l"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Log(), block + block);
}

TEST_F(RunControl, LogThatCannotBeOpenedEndsTheRunOnStandardOutput) {
  MakeDir("logdir");
  for (const std::string name : {"logdir", "nodir/VELDRO.LOG"}) {
    const ProgramResult r = Run({"-l" + name, "-tTIC.CFG"});
    EXPECT_EQ(r.out, "Error opening logfile " + name + "\n");
    EXPECT_EQ(r.err, Banner);
    EXPECT_EQ(r.exitCode, 1);
  }
}

#if !defined(_WIN32)
// Every line fails on a full device: the run goes on to its end, says
// nothing more, and ends with 1 so that its lost record is no success.
TEST_F(RunControl, LogWriteErrorsEndTheRunWith1) {
  const std::string noDevice = MakeDevice(Path("FULL"), FullDevice);
  if (!noDevice.empty()) GTEST_SKIP() << noDevice;
  const ProgramResult r = Run({"-lFULL"});
  EXPECT_EQ(r.err, Banner + QuietRun);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
}
#endif

}  // namespace
}  // namespace veldro::testing
