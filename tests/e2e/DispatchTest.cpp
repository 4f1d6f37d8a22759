// The file-base command: written to a batch file or started and waited for.
#include <csignal>
#include <string>
#include <vector>

#include "VeldroRun.h"

#if !defined(_WIN32)
#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

class Dispatch : public VeldroRun {
 protected:
  void SetUp() override {
    // UTIL and UTIL2 share one directory, so two different tags lead to the same area.
    Write("TIC.CFG",
          "; areas of the test system\r\n"
          "AREA /bbs/util UTIL\r\n"
          "AREA /bbs/games GAMES\r\n"
          "AREA /bbs/beta BETA\r\n"
          "AREA /bbs/gamma GAMMA\r\n"
          "AREA /bbs/util UTIL2\r\n");
    // Some names differ from their tags in letter case, such as beta for BETA, so the output shows
    // that the name was taken from this file and not from the tag. The records are not in sorted
    // order either.
    WriteAreaDat({{"UTIL", "/bbs/util"},
                  {"Games", "/bbs/games"},
                  {"beta", "/bbs/beta"},
                  {"Gamma", "/bbs/gamma"}});
    MakeDir("in");
  }
  // Writes one file per tag into the directory SetUp made: GAMES becomes in/GAMES.TIC, announcing
  // GAMES.zip.
  void Arrive(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) Write("in/" + tag + ".TIC", TicFileText(tag, tag + ".zip"));
  }
  std::vector<std::string> Args() const { return Lines("ARGS"); }
};

TEST_F(Dispatch, OneAreaStartsTheProgramWithTheAreaDatPathAndTheName) {
  WriteStandIn("FBP");
  Arrive({"GAMES"});
  const ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep + "*.TIC . . .\n");
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \nstand-in ran with 2 arguments\n");
  EXPECT_EQ(r.exitCode, 0);
  // The console joins the words with blanks and cannot show where one ends; this list can.
  EXPECT_EQ(Args(), (std::vector<std::string>{"AREA.DAT", "Games"}));
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR New Files in Area: GAMES - Games\n"
                       "# <time> VLDR Spawn Cmd: FBP AREA.DAT Games \n"
                       "# <time> VLDR Spawn Return Code (0), errno (0)\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Dispatch, SeveralAreasInCaseInsensitiveOrderAndANameTwice) {
  WriteStandIn("FBP");
  // The arrival order differs from the expected one. Plain byte order would give Gamma, UTIL,
  // UTIL, beta, as capitals sort before small letters; ignoring case puts beta first.
  Arrive({"UTIL", "GAMMA", "BETA", "UTIL2"});
  const ProgramResult r = Run({"-iin", "-l", "-aAREA.DAT"});
  // Five arguments are AREA.DAT and four names: UTIL is passed once for each of its two tags and
  // is not merged.
  EXPECT_EQ(r.out,
            "Spawn Command: FBP AREA.DAT beta Gamma UTIL UTIL \nstand-in ran with 5 arguments\n");
  EXPECT_EQ(Args(), (std::vector<std::string>{"AREA.DAT", "beta", "Gamma", "UTIL", "UTIL"}));
  const std::string log = Log();
  const std::size_t beta = log.find("New Files in Area: BETA - beta\n");
  const std::size_t gamma = log.find("New Files in Area: GAMMA - Gamma\n");
  const std::size_t util = log.find("New Files in Area: UTIL");
  // npos is the largest value, so a missing beta or gamma line fails the comparisons below by
  // itself, but a missing util line would let them pass. Hence this check comes first.
  ASSERT_NE(util, std::string::npos);
  EXPECT_LT(beta, gamma);
  EXPECT_LT(gamma, util);
  EXPECT_NE(log.find("New Files in Area: UTIL2 - UTIL\n"), std::string::npos);
}

// Exit 0 means the file base was updated: a program that ended with
// another code fails the run, its code shown and logged as before.
TEST_F(Dispatch, NonZeroReturnCodeIsShownAndFailsTheRun) {
  // 255 is the highest exit status a POSIX process can hand back; it has to be shown as 255, not
  // as a negative number.
  for (const int code : {3, 255}) {
    WriteStandIn("FBP", code);
    Arrive({"BETA"});
    // Each pass starts without a log, so the search below can only match lines of its own run.
    Remove("VELDRO.LOG");
    const ProgramResult r = Run({"-iin", "-l"});
    EXPECT_EQ(r.out,
              "Spawn Command: FBP AREA.DAT beta \nstand-in ran with 2 arguments\n"
              "\nReturn Code = " +
                  std::to_string(code) + "\nErrno = 0");
    EXPECT_EQ(r.exitCode, 1) << code;
    EXPECT_NE(Log().find("# <time> VLDR Spawn Return Code (" + std::to_string(code) +
                         "), errno (0)\n# <time> VLDR End Veldro"),
              std::string::npos)
        << code;
  }
}

#if !defined(_WIN32)
TEST_F(Dispatch, ProgramKilledBySignalReportsTheSignalTimes256AndFailsTheRun) {
  // With the usual numbers, SIGTERM (15) is reported as 15 * 256 = 3840 and SIGKILL (9) as 2304,
  // so neither can be mistaken for an exit code of 0 to 255.
  for (const int signal : {SIGTERM, SIGKILL}) {
    WriteScript(Path("FBP"), "kill -" + std::to_string(signal) + " $$\n");
    Arrive({"BETA"});
    const ProgramResult r = Run({"-iin"});
    EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT beta \n\nReturn Code = " +
                         std::to_string(signal * 256) + "\nErrno = 0");
    EXPECT_EQ(r.exitCode, 1) << signal;
    // The signal ends only the started program; VELDRO itself must still exit normally, with 1.
    EXPECT_EQ(r.signal, 0) << signal;
  }
}
#endif

// A program that did not start updated nothing: the run fails, though it
// reports the start as a program's result.
TEST_F(Dispatch, ProgramNotFoundEndsWith1) {
  Arrive({"BETA"});
  const ProgramResult r = Run({"-iin", "-l", "-fNOSUCHFB"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep + "*.TIC . . .\n");
  // The command is printed before the start is tried, so it appears even though nothing ran. The
  // -1 stands for a failed start and 2 is ENOENT, no such file.
  EXPECT_EQ(r.out, "Spawn Command: NOSUCHFB AREA.DAT beta \n\nReturn Code = -1\nErrno = 2");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR New Files in Area: BETA - beta\n"
                       "# <time> VLDR Spawn Cmd: NOSUCHFB AREA.DAT beta \n"
                       "# <time> VLDR Spawn Return Code (-1), errno (2)\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Dispatch, FullPathAndAPathWithSpaces) {
  MakeDir("my bbs/bin");
  WriteStandIn("my bbs/bin/fb");
  Arrive({"GAMES"});
  // The absolute and the relative form both hold a blank; a command line split at blanks would
  // look for a program ending in "my".
  for (const std::string& program :
       std::vector<std::string>{Path("my bbs/bin/fb"), "./my bbs/bin/fb"}) {
    const ProgramResult r = Run({"-iin", "-f" + program, "-a./AREA.DAT"});
    EXPECT_EQ(r.out,
              "Spawn Command: " + program + " ./AREA.DAT Games \nstand-in ran with 2 arguments\n");
    EXPECT_EQ(ReadFile(Path("my bbs/bin/ARGS")), "./AREA.DAT\nGames\n");
  }
}

TEST_F(Dispatch, AreaDatPathAndNamesWithBlanksReachTheProgramWhole) {
  MakeDir("my bbs");
  // Replaces the configuration from SetUp, so only these two areas exist in this test.
  Write("TIC.CFG", "AREA /bbs/my MY\r\nAREA /bbs/games GAMES\r\n");
  WriteAreaDat({{"My  Files", "/bbs/my"}, {"Games", "/bbs/games"}}, tools::DefaultRecordLength,
               "my bbs/AREA.DAT");
  WriteStandIn("FBP");
  Arrive({"MY", "GAMES"});
  const ProgramResult r = Run({"-iin", "-l", "-amy bbs/AREA.DAT"});
  // The text shows the command as it always did; the program gets the words.
  EXPECT_EQ(r.out,
            "Spawn Command: FBP my bbs/AREA.DAT Games My  Files \nstand-in ran with 3 arguments\n");
  EXPECT_EQ(r.exitCode, 0);
  // The two blanks in "My  Files" must both survive, and the blank in the AREA.DAT path must not
  // split it: three words, where splitting at blanks would give five.
  EXPECT_EQ(Args(), (std::vector<std::string>{"my bbs/AREA.DAT", "Games", "My  Files"}));
  EXPECT_NE(Log().find("# <time> VLDR Spawn Cmd: FBP my bbs/AREA.DAT Games My  Files \n"),
            std::string::npos);
}

// Area names are free text. In spawn mode no shell reads them, so each
// reaches the program as it is written, and none runs as a command.
TEST_F(Dispatch, AwkwardNamesReachTheProgramAsTheyAre) {
  // Keep this list in the order VELDRO sorts it, as the expected text and arguments are built
  // straight from it. The order is that of lower-cased names: ^ (0x5E) and ` (0x60) come before a
  // (0x61), though they would follow a capital A (0x41).
  const std::vector<std::string> names = {"%TEMP%",
                                          "(x)",
                                          "*.zip",
                                          "100%",
                                          "^caret",
                                          "`date`",
                                          "a;b>c",
                                          "a\\\"b",
                                          "Games&echo x>PWN.txt",
                                          "Games&Fun",
                                          "It's | $(touch pwned)",
                                          "My  Files",
                                          "say \"hi\"",
                                          "tab\there",
                                          "tail\\"};
  MarkAreasNamed(names);
  WriteStandIn("FBP");
  const ProgramResult r = Run({"-iin"});
  // The console shows the tab as \x09; the program gets it as it is.
  std::string text;
  for (const std::string& name : names) text += (name == "tab\there" ? "tab\\x09here" : name) + " ";
  // Sixteen arguments are AREA.DAT and the fifteen names; a name added to the list changes this
  // number.
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT " + text + "\nstand-in ran with 16 arguments\n");
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> expected = {"AREA.DAT"};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(Args(), expected);
  // A shell reading the names would have created these files: pwned from $(touch pwned), and
  // PWN.txt from the redirection after the &.
  EXPECT_FALSE(FileExists(Path("pwned")));
  EXPECT_FALSE(FileExists(Path("PWN.txt")));
}

TEST_F(Dispatch, NothingMarkedInSpawnMode) {
  WriteStandIn("FBP");
  // No AREA line has this tag, so a .TIC file is there to be found but marks no area.
  Arrive({"UNKNOWN"});
  const ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep +
                       "*.TIC . . .\nThere wasn't anything to do...\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(FileExists(Path("ARGS")));
  EXPECT_NE(Log().find("# <time> VLDR Nothing found to process.\n# <time> VLDR End"),
            std::string::npos);
}

TEST_F(Dispatch, BatchModeReplacesTheFileWithTheCommand) {
  WriteStandIn("FBP");
  // The old lines must be gone afterwards, which tells replacing the file from appending to it.
  Write("UPDATE.BAT", "old line one\nold line two\n");
  Arrive({"GAMES", "BETA"});
  // The test puts no program at the -f path and still expects 0, as batch mode only writes the
  // command down.
  const ProgramResult r = Run({"-iin", "-l", "-bUPDATE.BAT", "-f/usr/local/bin/fb"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep + "*.TIC . . .\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "/usr/local/bin/fb AREA.DAT beta Games \n");
  EXPECT_FALSE(FileExists(Path("ARGS")));
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR New Files in Area: BETA - beta\n"
                       "# <time> VLDR New Files in Area: GAMES - Games\n"
                       "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Dispatch, BatchModeWithNothingMarkedLeavesAnEmptyFile) {
  Write("UPDATE.BAT", "stale command\n");
  const ProgramResult r = Run({"-iin", "-l", "-bUPDATE.BAT"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep +
                       "*.TIC . . .\n\nNo files found.\n");
  EXPECT_EQ(r.exitCode, 0);
  // The old command must not stay behind, or running the batch file later would repeat an update
  // that this run did not ask for.
  EXPECT_EQ(ReadText("UPDATE.BAT"), "");
  EXPECT_NE(Log().find("VLDR Create Bat/Cmd file: UPDATE.BAT.\n"), std::string::npos);
}

TEST_F(Dispatch, BatchFileThatCannotBeWrittenEndsWith1) {
  Arrive({"GAMES"});
  MakeDir("batdir");
  // The first name has no parent directory and the second is itself a directory, so neither can be
  // opened as a file.
  std::vector<std::string> names = {"nodir/UPDATE.BAT", "batdir"};
#if !defined(_WIN32)
  // A full device of the case's own, where one can be made.
  if (MakeDevice(Path("FULL"), FullDevice).empty()) names.push_back("FULL");
#endif
  // A full device, where there is one, can be opened but fails when data is written to it, so
  // checking only the opening would miss that case.
  for (const std::string& name : names) {
    // Removing a file that does not exist is no error here, so the first pass needs no special
    // case.
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run({"-iin", "-l", "-b" + name});
    EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep +
                         "*.TIC . . .\n" + "Error: Unable to write batch file " + name + "\n")
        << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    const std::string log = Log();
    EXPECT_NE(log.find("# <time> VLDR Unable to write " + name +
                       "!\n# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"),
              std::string::npos)
        << log;
    // The success line may be logged only once the file is really written, so it must be absent
    // for each of these names.
    EXPECT_EQ(log.find("Create Bat/Cmd file"), std::string::npos) << name;
  }
}

TEST_F(Dispatch, DozensOfAreasWithLongNamesAllReachTheProgram) {
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  std::vector<std::string> tags, expected = {"AREA.DAT"};
  // Numbers run from 100 to 179. With three digits each, sorting the names as text gives the same
  // order as counting, so the expected list can be filled in the loop; counting from 0 would sort
  // 10 before 2.
  for (int i = 0; i < 80; ++i) {
    const std::string n = std::to_string(100 + i);
    cfg += "AREA /bbs/long" + n + " L" + n + "\r\n";
    // Each name has 33 characters, so the 80 names alone make 2640, enough to expose a short fixed
    // buffer for the command.
    records.push_back({"Long_area_name_number_" + n + "_of_many", "/bbs/long" + n});
    tags.push_back("L" + n);
    expected.push_back(records.back().name);
  }
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);
  Arrive(tags);
  WriteStandIn("FBP");
  const ProgramResult r = Run({"-iin"});
  EXPECT_EQ(r.exitCode, 0);
  // Comparing the whole list catches a name that was cut, lost or moved, which the exit code alone
  // would not show.
  EXPECT_EQ(Args(), expected);
}

}  // namespace
}  // namespace veldro::testing
