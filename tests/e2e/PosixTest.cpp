// What only POSIX does: the program is found along PATH, as a shell finds it.
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class PosixStart : public VeldroRun {
 protected:
  void SetUp() override { WriteOneMarkedArea(); }
};

TEST_F(PosixStart, ProgramWithoutDirectoryIsSearchedAlongPathOnly) {
  MakeDir("bin");
  WriteStandIn("bin/FB");
  WriteStandIn("HERE");  // in the current directory, which is not on PATH
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["PATH"] = Path("bin") + ":/usr/bin:/bin";

  ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-fFB"}, options);
  EXPECT_EQ(r.out, "Spawn Command: FB AREA.DAT Games \nstand-in ran with 2 arguments\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(Path("bin/ARGS")), "AREA.DAT\nGames\n");

  r = RunProgram(VELDRO_BINARY, {"-iin", "-fHERE"}, options);
  EXPECT_EQ(r.out, "Spawn Command: HERE AREA.DAT Games \n\nReturn Code = -1\nErrno = 2");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(PosixStart, ProgramThatIsNotExecutableCannotStartAndTheRunEndsWith1) {
  Write("FBP", "not a program\n");
  const ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \n\nReturn Code = -1\nErrno = 13");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(Log().find("# <time> VLDR Spawn Return Code (-1), errno (13)\n# <time> VLDR End"),
            std::string::npos);
}

// The batch file runs what spawn mode runs: sh gets each word quoted so that
// it is one word again, and no name is read as shell syntax.
TEST_F(PosixStart, BatchFileRunWithShGivesTheProgramSpawnModesWords) {
  const std::vector<std::string> names = {
      "Games&Fun",      "It's | $(touch pwned)", "a;b>c`touch pwned`", "My  Files",
      "Plain_name-1.0", "say \"hi\" $HOME",      "in/*.TIC",           "tail\\"};
  MakeDir("my bbs");
  MarkAreasNamed(names, "my bbs/AREA.DAT");
  WriteStandIn("FBP");
  ProgramResult r = Run({"-iin", "-amy bbs/AREA.DAT"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> spawned = Lines("ARGS");
  Remove("ARGS");

  r = Run({"-iin", "-amy bbs/AREA.DAT", "-bUPDATE.SH"});
  EXPECT_EQ(r.exitCode, 0);
  const std::string quotedWords =
      "'my bbs/AREA.DAT' 'a;b>c`touch pwned`' 'Games&Fun' 'in/*.TIC' "
      "'It'\\''s | $(touch pwned)' 'My  Files' Plain_name-1.0 'say \"hi\" $HOME' 'tail\\' \n";
  EXPECT_EQ(Read("UPDATE.SH"), "FBP " + quotedWords);
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["PATH"] = SearchPathWith(dir.path().string());
  r = RunProgram("/bin/sh", {"UPDATE.SH"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines("ARGS"), spawned);
  EXPECT_EQ(spawned, (std::vector<std::string>{"my bbs/AREA.DAT", "a;b>c`touch pwned`", "Games&Fun",
                                               "in/*.TIC", "It's | $(touch pwned)", "My  Files",
                                               "Plain_name-1.0", "say \"hi\" $HOME", "tail\\"}));
  EXPECT_FALSE(FileExists(Path("pwned")));

  // The program is a word of the line too.
  WriteStandIn("my bbs/fb");
  r = Run({"-iin", "-amy bbs/AREA.DAT", "-bUPDATE.SH", "-f./my bbs/fb"});
  EXPECT_EQ(Read("UPDATE.SH"), "'./my bbs/fb' " + quotedWords);
  r = RunProgram("/bin/sh", {"UPDATE.SH"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines("my bbs/ARGS"), spawned);
}

// The log is open while the program runs; the program must not get it.
TEST_F(PosixStart, ProgramInheritsNoFileOfVeldros) {
  WriteStandIn("FBP");
  const ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(Path("ARGS")), "AREA.DAT\nGames\n");
  EXPECT_EQ(ReadFile(Path("FDS")).find(dir.path().string()), std::string::npos)
      << ReadFile(Path("FDS"));
}

// TIC.CFG from a pipe arrives in pieces: a short read is no end there.
// Names keep their case here: a log spelled as TIC.CFG in another case is
// a file of its own, so with no TIC.CFG the log opens and the run then ends
// as a missing TIC.CFG ends it.
TEST_F(PosixStart, LogSpelledAsTicCfgInAnotherCaseIsAnotherFile) {
  std::filesystem::remove(Path("TIC.CFG"));
  const ProgramResult r = Run({"-ltic.cfg", "-iin"});
  EXPECT_EQ(r.exitCode, 255) << r.out << r.err;
  EXPECT_NE(Read("tic.cfg").find(" VLDR Begin Veldro "), std::string::npos);
}

TEST_F(PosixStart, TicCfgReadFromAPipe) {
  std::filesystem::remove(Path("TIC.CFG"));
  ASSERT_EQ(::mkfifo(Path("TIC.CFG").c_str(), 0600), 0);
  WriteAreaDat({{"Util", "/bbs/util"}, {"Games", "/bbs/games"}});
  Write("in/U.TIC", TicFileText("UTIL", "u.zip"));
  // A reader that stops early must fail the test, not kill it.
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([this] {
    std::ofstream fifo(Path("TIC.CFG"), std::ios::binary);
    fifo << "AREA /bbs/games GAMES\r\nAREA /bbs/" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fifo << "util UTIL\r\n" << std::flush;
  });
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games Util \n");
}

// A pipe says its size is 0: AREA.DAT is read to its end all the same.
TEST_F(PosixStart, AreaDatReadFromAPipe) {
  Write("TIC.CFG", "AREA /bbs/util UTIL\r\nAREA /bbs/games GAMES\r\n");
  std::filesystem::remove(Path("AREA.DAT"));
  ASSERT_EQ(::mkfifo(Path("AREA.DAT").c_str(), 0600), 0);
  Write("in/U.TIC", TicFileText("UTIL", "u.zip"));
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<unsigned char> image =
      tools::BuildAreaDat({{"Games", "/bbs/games"}, {"Util", "/bbs/util"}});
  std::thread writer([this, &image] {
    std::ofstream fifo(Path("AREA.DAT"), std::ios::binary);
    fifo.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
  });
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games Util \n");
}

}  // namespace
}  // namespace veldro::testing
