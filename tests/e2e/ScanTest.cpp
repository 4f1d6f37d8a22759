// The search of the incoming directory and the reading of .TIC files.
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "VeldroRun.h"

#if !defined(_WIN32)
#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

#if !defined(_WIN32)
// Runs VELDRO as an unprivileged user, so that a file or directory without
// read permission cannot be read; none when that is not possible here.
std::optional<ProgramResult> RunUnprivileged(ScratchDir& dir, std::vector<std::string> arguments) {
  if (::geteuid() != 0) {
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    return RunProgram(VELDRO_BINARY, arguments, options);
  }
  // Root reads everything: run as nobody, in a directory nobody may write.
  if (::access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  // A copy of its own: the build's is out of reach below a 0700 folder.
  const ProgramCopy veldro(BuildPath(VELDRO_BINARY));
  arguments.insert(arguments.begin(),
                   {"--reuid=65534", "--regid=65534", "--clear-groups", veldro.path()});
  return RunProgram("/usr/bin/setpriv", arguments, InDirectory(dir.path().string()));
}
#endif

// The log of a run over an inbound without a .TIC file to read.
std::string NothingFoundLog(const std::string& pattern, bool unsearchable) {
  return "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n# <time> VLDR Search for " + pattern +
         ".\n" + (unsearchable ? "# <time> VLDR Unable to search " + pattern + "!\n" : "") +
         "# <time> VLDR Nothing found to process.\n"
         "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n";
}

class Scan : public VeldroRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "AREA /bbs/util UTIL\r\nAREA /bbs/games GAMES\r\nAREA /bbs/text TEXT\r\n");
    WriteAreaDat({{"Utilities", "/bbs/util"}, {"Games", "/bbs/games"}, {"Text", "/bbs/text"}});
    MakeDir("in");
  }
  // The areas named in the batch file after a run over `in`.
  std::string Marked() {
    const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
    if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode);
    const std::string batch = ReadText("UPDATE.BAT");
    const std::string prefix = "FBP AREA.DAT ";
    return batch.rfind(prefix, 0) == 0 ? batch.substr(prefix.size()) : batch;
  }
};

TEST_F(Scan, AreaLinesAsTheRulesSayThem) {
  struct Case {
    std::string text;
    std::string marked;
  };
  const std::vector<Case> cases = {
      {"Area UTIL\r\nFile x.zip\r\n", "Utilities \n"},
      {"Area\r\nArea UTIL\r\n", "Utilities \n"},  // keyword and line end: not an Area line
      {"Area \r\nArea UTIL\r\n", ""},             // keyword, space, line end: stops the file
      {"\r\n\r\nArea GAMES\r\n", "Games \n"},     // empty lines do not stop it
      {"   \r\nArea GAMES\r\n", "Games \n"},      // nor does a line of spaces with its line end
      {"    ", ""},
      {"Area UTIL\r\nArea GAMES\r\nArea NOPE\r\n", "Games Utilities \n"},  // every Area line counts
      {"Desc " + std::string(93, 'x') + "Area TEXT\r\n",
       "Text \n"},                              // the second chunk is an Area line
      {"Area GAMES\rArea UTIL\r", "Games \n"},  // CR alone ends no line
      {std::string("Area UTIL\0\r\nArea GAMES\r\n", 24), "Games Utilities \n"},
  };
  for (const Case& c : cases) {
    Write("in/ONE.TIC", c.text);
    EXPECT_EQ(Marked(), c.marked) << c.text;
  }
}

TEST_F(Scan, ManyFilesForOneAreaGiveOneMark) {
  for (int i = 0; i < 20; ++i)
    Write("in/F" + std::to_string(i) + ".TIC", TicFileText("util", "u.zip"));
  EXPECT_EQ(Marked(), "Utilities \n");
}

TEST_F(Scan, OnlyFilesWhoseOwnNameMatchesThePattern) {
  Write("in/lower.tic", TicFileText("UTIL", "a.zip"));
  Write("in/notes.ticket", TicFileText("GAMES", "c.zip"));  // its 8.3 name matches on Windows
  Write("in/x.TIC.bak", TicFileText("GAMES", "c.zip"));
  MakeDir("in/dir.TIC");
  Write("in/dir.TIC/INNER.TIC", TicFileText("GAMES", "c.zip"));
  EXPECT_EQ(Marked(), "Utilities \n");
}

#if !defined(_WIN32)
TEST_F(Scan, HiddenFilesFifosAndBrokenLinksArePassedOver) {
  Write("in/.hidden.TIC", TicFileText("GAMES", "b.zip"));
  ASSERT_EQ(::mkfifo(Path("in/pipe.TIC").c_str(), 0644), 0);
  Write("real.txt", TicFileText("TEXT", "d.zip"));
  ASSERT_EQ(::symlink("../real.txt", Path("in/link.TIC").c_str()), 0);
  ASSERT_EQ(::symlink("../gone.txt", Path("in/broken.TIC").c_str()), 0);
  EXPECT_EQ(Marked(), "Text \n");
}
#endif

// A script may remove the .TIC files after a good run: an inbound that
// could not be searched must not pass for one that held nothing.
TEST_F(Scan, EmptyInboundIsNoErrorButOneThatCannotBeSearchedEndsWith1) {
  Write("notadir", "");
  struct Case {
    std::string directory;
    int exitCode;
  };
  const std::vector<Case> cases = {{"in", 0}, {"nowhere", 1}, {"notadir", 1}, {"in/deeper", 1}};
  for (const Case& c : cases) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run({"-i" + c.directory, "-l"});
    const std::string pattern = c.directory + Sep + "*.TIC";
    EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for " + pattern + " . . .\n" +
                         "\nNo files found.\nThere wasn't anything to do...\n")
        << c.directory;
    EXPECT_EQ(r.out, "") << c.directory;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.directory;
    EXPECT_EQ(Log(), NothingFoundLog(pattern, c.exitCode != 0)) << c.directory;
  }
}

#if !defined(_WIN32)
TEST_F(Scan, UnreadableInboundEndsWith1) {
  Write("in/A.TIC", TicFileText("UTIL", "a.zip"));
  std::filesystem::permissions(Path("in"), std::filesystem::perms::none);
  const std::optional<ProgramResult> r = RunUnprivileged(dir, {"-iin", "-l", "-bUPDATE.BAT"});
  std::filesystem::permissions(Path("in"), std::filesystem::perms::owner_all);
  if (!r) GTEST_SKIP() << "root without setpriv reads every directory";
  EXPECT_EQ(r->err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n" +
                        "\nNo files found.\n");
  EXPECT_EQ(r->exitCode, 1);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "");
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in/*.TIC.\n"
                   "# <time> VLDR Unable to search in/*.TIC!\n"
                   "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                   "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}
#endif

TEST_F(Scan, CurrentDirectoryByDefault) {
  Write("HERE.TIC", TicFileText("GAMES", "g.zip"));
  const ProgramResult r = Run({"-bUPDATE.BAT"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for *.TIC . . .\n");
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
}

#if !defined(_WIN32)
TEST_F(Scan, UnreadableFileIsReportedTheNextOneReadAndTheRunEndsWith1) {
  Write("in/LOCKED.TIC", TicFileText("UTIL", "a.zip"));
  ::chmod(Path("in/LOCKED.TIC").c_str(), 0);
  Write("in/OPEN.TIC", TicFileText("GAMES", "b.zip"));
  const std::optional<ProgramResult> r = RunUnprivileged(dir, {"-iin", "-bUPDATE.BAT", "-l"});
  if (!r) GTEST_SKIP() << "root without setpriv reads every file";
  // The message has no line end of its own, and the run goes on past it.
  EXPECT_EQ(r->err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n" +
                        "Error opening in/LOCKED.TIC!");
  EXPECT_EQ(r->exitCode, 1);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in/*.TIC.\n"
                   "# <time> VLDR Error opening in/LOCKED.TIC!\n"
                   "# <time> VLDR New Files in Area: GAMES - Games\n"
                   "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                   "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}
#endif

#if !defined(_WIN32)
// A message longer than the first buffer its text is made in comes whole,
// its last character too: a .TIC file of a long name that fails its read.
TEST_F(Scan, LongMessageComesWhole) {
  const std::string name = "in/" + std::string(240, 'L') + ".TIC";
  std::filesystem::create_symlink("/proc/self/mem", Path(name));
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n" +
                       "Error opening " + name + "!");
  EXPECT_EQ(r.exitCode, 1);
}
#endif

TEST_F(Scan, TicFilesAreLeftAsTheyWere) {
  const std::string text = TicFileText("UTIL", "a.zip");
  Write("in/A.TIC", text);
  const auto before = std::filesystem::last_write_time(Path("in/A.TIC"));
  EXPECT_EQ(Marked(), "Utilities \n");
  EXPECT_EQ(Read("in/A.TIC"), text);
  EXPECT_EQ(std::filesystem::last_write_time(Path("in/A.TIC")), before);
}

}  // namespace
}  // namespace veldro::testing

namespace veldro::testing {
namespace {

// .TIC files come from other systems: whatever they hold, a run reads them
// in bounded memory and marks what the rules say.
// Measured against the same run on a file of 1 MiB, so that what a build
// costs of its own (the sanitizers' shadow memory) does not count.
TEST_F(Scan, HugeFileWithoutLineEndsIsReadInBoundedMemory) {
  Write("in/SMALL.TIC", TicFileText("GAMES", "g.zip"));
  const auto runWith = [this](int mebibytes) {
    {
      // Written piecewise: the forked child must not start out holding the file.
      std::ofstream out(Path("in/HUGE.TIC"), std::ios::binary | std::ios::trunc);
      const std::string block(std::size_t{1} << 20, 'x');
      for (int i = 0; i < mebibytes; ++i) out << block;
      out << " Area UTIL\r\n";  // the tail is mid-chunk: not an Area line
    }
    const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
    return r.peakResidentKiB;
  };
  const long small = runWith(1);
  const long huge = runWith(100);
  if (!OnWindows) {  // under wine the figure is wine's own
    EXPECT_LT(huge, small + 8L * 1024)
        << "memory grew with the file: " << small << " KiB for 1 MiB";
  }
}

TEST_F(Scan, BinaryBytesNulsAndBareCarriageReturns) {
  std::string binary;
  unsigned state = 12345;
  for (int i = 0; i < 1 << 20; ++i) {
    state = state * 1103515245u + 12345u;
    char c = static_cast<char>(state >> 24);
    binary += (c == '\0' || c == '\n' || c == ' ') ? 'z' : c;  // no chunk starts empty or blank
  }
  Write("in/BINARY.TIC", binary + "\nArea GAMES\r\n");
  Write("in/NUL.TIC", std::string("\0Area UTIL\r\n", 12));   // a chunk with no text stops the file
  Write("in/CR.TIC", "File t.zip\rArea UTIL\rArea TEXT\r");  // one chunk: its first word is 'File'
  EXPECT_EQ(Marked(), "Games \n");
}

#if !defined(_WIN32)
TEST_F(Scan, FifoNamedLikeATicFileIsNotOpened) {
  ASSERT_EQ(::mkfifo(Path("in/x.TIC").c_str(), 0644), 0);
  Write("in/y.TIC", TicFileText("TEXT", "t.zip"));
  EXPECT_EQ(Marked(), "Text \n");  // a hang here would be a FIFO opened for reading
}
#endif

}  // namespace
}  // namespace veldro::testing
