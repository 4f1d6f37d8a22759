// Reading TIC.CFG and AREA.DAT and pairing them, seen through whole runs:
// batch mode writes the command for the areas the .TIC files marked.
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class Loading : public VeldroRun {
 protected:
  // A .TIC file for every tag, so every paired area is marked.
  void Incoming(const std::vector<std::string>& tags) {
    MakeDir("in");
    for (std::size_t i = 0; i < tags.size(); ++i) {
      Write("in/FILE" + std::to_string(i) + ".TIC",
            TicFileText(tags[i], "f" + std::to_string(i) + ".zip"));
    }
  }
  // The batch file's line after a run in batch mode, or the failure.
  std::string Batch(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.end(), {"-bUPDATE.BAT", "-iin", "-l"});
    const ProgramResult r = Run(arguments);
    if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.err;
    return ReadText("UPDATE.BAT");
  }
};

// A TIC.CFG that cannot be opened ends the run with 255, after its log line;
// the default name applies only after all switches are read.
TEST_F(Loading, TicCfgThatCannotBeOpenedEndsWith255AndTheLogBlockStillEnds) {
  MakeDir("cfgdir");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-tnone/TIC.CFG", "-l"}, "none/TIC.CFG"},
      {{"-tcfgdir", "-l"}, "cfgdir"},
      {{"-l"}, "TIC.CFG"},
  };
  std::filesystem::remove(Path("TIC.CFG"));
  for (const auto& [arguments, path] : cases) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run(arguments);
    EXPECT_EQ(r.err, Banner + "Error opening " + path + "!\n");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Unable to open " +
                         path +
                         "! TicInfo[]\n"
                         "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
  }
}

TEST_F(Loading, AreaDatThatCannotBeReadEndsWith1) {
  Write("TIC.CFG", "AREA /bbs/util UTIL\r\n");
  MakeDir("datdir");
  Write("short.dat", std::string("\0\0\0", 3));
  Write("zero.dat", std::string(1200, '\0'));  // record length 0
  for (const std::string name : {"missing.dat", "datdir", "short.dat", "zero.dat"}) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run({"-a" + name, "-l"});
    EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\nError: Unable to open AREA.DAT\n") << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Unable to open AREA.DAT!\n"
                     "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << name;
  }
}

// A record length too short to hold the path field makes AREA.DAT
// unreadable at once: a huge file of tiny records is never walked through.
TEST_F(Loading, HugeSparseAreaDatOfTinyRecordsEndsAtOnceInSmallMemory) {
  Write("TIC.CFG", "AREA /bbs/util UTIL\r\n");
  Write("AREA.DAT", std::string("\0\0\0\0\6\0", 6));  // record length 6
  std::filesystem::resize_file(Path("AREA.DAT"), std::uintmax_t{1} << 30);
  const ProgramResult r = Run({"-l"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\nError: Unable to open AREA.DAT\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Unable to open AREA.DAT!\n"
                   "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer's figure is its own
  if (!OnWindows) {                 // under wine the figure is wine's own
    EXPECT_LT(r.peakResidentKiB, 16 * 1024) << "memory grew with the file";
  }
#endif
}

TEST_F(Loading, EmptyAreaDatPairsNothing) {
  Write("TIC.CFG", "AREA /bbs/util UTIL\r\n");
  Write("AREA.DAT", "");
  Incoming({"UTIL"});
  EXPECT_EQ(Batch(), "");
}

TEST_F(Loading, LineInErrorEndsLoadingAndTheRunGoesOnWithoutAreasToExit1) {
  Write("TIC.CFG",
        "; TICK configuration\r\nAREA /bbs/util UTIL\r\nAREA /bbs/games\r\nAREA /bbs/x X\r\n");
  WriteAreaDat({{"Utilities", "/bbs/util"}});
  Incoming({"UTIL"});
  const ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n" + "\nError in TIC.CFG line 3" +
                       "\nSearching for in" + Sep + "*.TIC . . .\n" +
                       "There wasn't anything to do...\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Error in TIC.CFG line 3!\n"
                   "# <time> VLDR Search for in" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR Nothing found to process.\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Loading, LongLinesCountOnceForEveryChunk) {
  // 250 characters are three chunks of at most 118, so the bad line counts as the fourth.
  Write("TIC.CFG", "; " + std::string(246, '-') + "\r\nAREA\r\n");
  WriteAreaDat({});
  const ProgramResult r = Run({"-tTIC.CFG"});
  EXPECT_NE(r.err.find("\nError in TIC.CFG line 4\nSearching"), std::string::npos) << r.err;
}

TEST_F(Loading, ChunkAfterALongLineIsReadAsALineOfItsOwn) {
  // The second chunk of this line starts with the AREA keyword.
  Write("TIC.CFG", "; " + std::string(116, '-') + "AREA /bbs/util UTIL\r\n");
  WriteAreaDat({{"Utilities", "/bbs/util"}});
  Incoming({"UTIL"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT Utilities \n");
}

TEST_F(Loading, FiveHundredAreaLinesEndTheRun) {
  std::string cfg;
  for (int i = 1; i <= 499; ++i)
    cfg += "AREA /bbs/a" + std::to_string(i) + " A" + std::to_string(i) + "\r\n";
  Write("TIC.CFG", cfg);
  WriteAreaDat({{"Last", "/bbs/a499"}});
  Incoming({"A499"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT Last \n");

  Write("TIC.CFG", cfg + "; comment\r\nAREA /bbs/a500 A500\r\nAREA /bbs/a501 A501\r\n");
  std::filesystem::remove(Path("VELDRO.LOG"));
  const ProgramResult r = Run({"-l"});
  EXPECT_EQ(
      r.err,
      Banner + "\nReading TIC.CFG . . .\nError: Maximum number of AREAS reached!  Aborting...\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Error: Max number of Areas reached!\n"
                   "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Loading, PathsPairAcrossLetterCaseAndOneTrailingSeparator) {
  Write("TIC.CFG",
        "AREA c:\\files\\util\\ util\r\n"
        "area /bbs/games GAMES\r\n"
        "Area /bbs/text/ TEXT\r\n"
        "AREA /bbs/two// TWO\r\n"
        "AREA /bbs/./dot DOT\r\n"
        "AREA c:/files/fwd FWD\r\n");
  WriteAreaDat({{"Utilities", "C:\\FILES\\UTIL"},
                {"Games", "/BBS/GAMES/"},
                {"Text", "/bbs/text\\"},
                {"Two", "/bbs/two"},
                {"Dot", "/bbs/dot"},
                {"Fwd", "c:\\files\\fwd"}});
  Incoming({"UTIL", "GAMES", "TEXT", "TWO", "DOT", "FWD"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT Games Text Utilities \n");
}

// Two directories that differ only in letter case are two directories
// where file names keep their case: each echo takes the record written
// exactly as its directory is, whatever the record order, and only an echo
// that no record spells exactly takes the lowest one equal ignoring case.
// Where names ignore case they are one directory, and the lowest record wins.
TEST_F(Loading, ExactDirectoryPairsFirstWhereFileNamesKeepTheirCase) {
  Write("TIC.CFG",
        "AREA /bbs/files/DOS DOSOLD\r\n"
        "AREA /bbs/files/dos/ DOS\r\n"
        "AREA /bbs/files/Dos MIXED\r\n"
        "AREA /bbs/files/Win/ WIN\r\n"
        "AREA /bbs/files/WIN WINOLD\r\n");
  WriteAreaDat({{"Dos", "/bbs/files/dos"},
                {"DosOld", "/bbs/files/DOS/"},
                {"WinOld", "/bbs/files/WIN"},
                {"Win", "/bbs/files/Win"}});
  struct Case {
    std::string tag;
    std::string posix;
    std::string windows;
  };
  const std::vector<Case> cases = {
      {"DOSOLD", "DosOld", "Dos"}, {"DOS", "Dos", "Dos"},          {"MIXED", "Dos", "Dos"},
      {"WIN", "Win", "WinOld"},    {"WINOLD", "WinOld", "WinOld"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Path("in"));
    std::filesystem::remove(Path("VELDRO.LOG"));
    Incoming({c.tag});
    const std::string name = OnWindows ? c.windows : c.posix;
    EXPECT_EQ(Batch(), "FBP AREA.DAT " + name + " \n") << c.tag;
    EXPECT_NE(Log().find("New Files in Area: " + c.tag + " - " + name + "\n"), std::string::npos)
        << c.tag;
  }
}

TEST_F(Loading, TwoEchoesOnOneDirectoryAndTwoRecordsOnOnePath) {
  Write("TIC.CFG", "AREA /bbs/shared ONE\r\nAREA /bbs/shared TWO\r\n");
  WriteAreaDat({{"NoPath", ""}, {"Shared", "/bbs/shared"}, {"Later", "/bbs/shared"}});
  Incoming({"ONE", "TWO"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT Shared Shared \n");
  EXPECT_EQ(Log().find("New Files in Area: ONE - Shared\n") != std::string::npos &&
                Log().find("New Files in Area: TWO - Shared\n") != std::string::npos,
            true);
}

// A record without a name gives an echo no area, so it never pairs, as one
// without a path does not: a later record of the same path, or of the same
// directory on disk, gives the echo its area.
TEST_F(Loading, RecordWithoutANameNeverPairs) {
  MakeDir("files/games");
  struct Case {
    std::string echo;
    std::vector<tools::AreaDatRecordText> records;
    std::string batch;
  };
  const std::vector<Case> cases = {
      {"/bbs/games", {{"", "/bbs/games"}, {"Games", "/bbs/games"}}, "FBP AREA.DAT Games \n"},
      {"/bbs/games", {{"", "/bbs/games"}, {"Games", "/BBS/GAMES/"}}, "FBP AREA.DAT Games \n"},
      {"files/games", {{"", "files/games"}, {"Games", "files/./games"}}, "FBP AREA.DAT Games \n"},
      {"files/./games", {{"", "files/games"}, {"Games", "files/games/"}}, "FBP AREA.DAT Games \n"},
      {"/bbs/games", {{"", "/bbs/games"}}, ""},
  };
  Incoming({"GAMES"});
  for (const Case& c : cases) {
    Write("TIC.CFG", "AREA " + c.echo + " GAMES\r\n");
    WriteAreaDat(c.records);
    std::filesystem::remove(Path("VELDRO.LOG"));
    EXPECT_EQ(Batch(), c.batch) << c.echo << " " << c.records.back().path;
  }
}

// A file area without a name pairs with no echo: its echo is no area of the
// run, so no .TIC file marks it and the program never gets an empty word.
TEST_F(Loading, AreaWithoutANameIsLeftOut) {
  Write("TIC.CFG", "AREA /bbs/blank BLANK\r\nAREA /bbs/home HOME\r\n");
  WriteAreaDat({{"", "/bbs/blank"}, {"Home", "/bbs/home"}});
  Incoming({"BLANK", "HOME"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT Home \n");
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n# <time> VLDR Search for in" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR New Files in Area: HOME - Home\n"
                       "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

TEST_F(Loading, EveryRecordIsVisitedWhateverTheRecordLength) {
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  std::vector<std::string> tags;
  for (int i = 0; i < 520; ++i) {
    cfg += i < 498 ? "AREA /bbs/r" + std::to_string(i) + " R" + std::to_string(i) + "\r\n" : "";
    records.push_back({"Rec" + std::to_string(i), "/bbs/r" + std::to_string(i)});
  }
  // Only the echoes on the first, a middle and the last paired records get files.
  cfg += "AREA /bbs/r519 LAST\r\n";
  Write("TIC.CFG", cfg);
  Incoming({"R0", "R250", "LAST"});
  for (const std::uint16_t length : std::vector<std::uint16_t>{600, 1120, 1500}) {
    WriteAreaDat(records, length);
    EXPECT_EQ(Batch(), "FBP AREA.DAT Rec0 Rec250 Rec519 \n") << length;
  }
}

TEST_F(Loading, TruncatedLastRecordStillReadsItsFields) {
  Write("TIC.CFG", "AREA /bbs/a A\r\nAREA /bbs/b B\r\n");
  auto image = tools::BuildAreaDat({{"First", "/bbs/a"}, {"Second", "/bbs/b"}}, 600);
  image.resize(600 + 500);  // the second record stops after its path
  WriteFile(Path("AREA.DAT"), image);
  Incoming({"A", "B"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT First Second \n");
}

TEST_F(Loading, LongTagsDirectoriesAndNamesAreKeptWhole) {
  const std::string longTag = "A_VERY_LONG_ECHO_TAG";
  const std::string longDir = "/srv/fidonet/files/" + std::string(60, 'x');
  const std::string longName = "Utilities_For_Every_Operating_System_01";  // 39 characters
  Write("TIC.CFG", "AREA " + longDir + " " + longTag + "\r\nAREA /bbs/short SHORT\r\n");
  WriteAreaDat({{longName + "tail beyond the field", longDir}, {"Short", "/bbs/short"}});
  Incoming({"a_very_long_echo_tag", "A_VERY_LONG"});
  EXPECT_EQ(Batch(), "FBP AREA.DAT " + longName + " \n");
}

// Where no spelling pairs an echo, the directory itself does: the echo pairs
// with the lowest record whose path is the same directory on disk. A
// spelling match still wins, and a directory that exists nowhere pairs only
// by its spelling. The log names the TIC.CFG tag and the AREA.DAT name.
TEST_F(Loading, DirectoryPairsHoweverItIsWritten) {
  MakeDir("files/games");
  MakeDir("files/other");
  // mingw's C++ library cannot make a link; wine could not follow one.
  if (!OnWindows) std::filesystem::create_directory_symlink("files", Path("linked"));
  struct Case {
    std::string echo;
    std::vector<tools::AreaDatRecordText> records;
    std::string batch;
  };
  const std::string sep = OnWindows ? "\\" : "/";
  const std::vector<Case> cases = {
      {"files" + sep + "games" + sep + sep, {{"Games", "files/games"}}, "FBP AREA.DAT Games \n"},
      {"files" + sep + "." + sep + "games", {{"Games", "files/games"}}, "FBP AREA.DAT Games \n"},
      {"files" + sep + sep + "games", {{"Games", "files/games"}}, "FBP AREA.DAT Games \n"},
      {OnWindows ? "files\\games\\\\" : "linked/games",
       {{"Games", "files/games"}},
       "FBP AREA.DAT Games \n"},
      // The lowest record of the directory, as by spelling.
      {"files//games",
       {{"Other", "files/other"}, {"First", "./files/games"}, {"Second", "files/games/"}},
       "FBP AREA.DAT First \n"},
      // A spelling match beats a record before it that is the same on disk.
      {"files/games",
       {{"Same", "files//games"}, {"Spelled", "files/games"}},
       "FBP AREA.DAT Spelled \n"},
      // Nothing on disk: only the spelling could pair, and it does not.
      {"nowhere//games", {{"Games", "nowhere/games"}}, ""},
  };
  Incoming({"GAMES"});
  for (const Case& c : cases) {
    Write("TIC.CFG", "AREA " + c.echo + " GAMES\r\n");
    WriteAreaDat(c.records);
    std::filesystem::remove(Path("VELDRO.LOG"));
    EXPECT_EQ(Batch(), c.batch) << c.echo;
  }
  // The log names the echo's tag and the area's name, as for a spelling.
  Write("TIC.CFG", "AREA files//games GAMES\r\n");
  WriteAreaDat({{"Games", "files/games"}});
  std::filesystem::remove(Path("VELDRO.LOG"));
  EXPECT_EQ(Batch(), "FBP AREA.DAT Games \n");
  EXPECT_NE(Log().find("VLDR New Files in Area: GAMES - Games\n"), std::string::npos) << Log();
}

}  // namespace
}  // namespace veldro::testing
