// What only POSIX does: the program is found along PATH, as a shell finds it.
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class PosixStart : public VeldroRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
    WriteAreaDat({{"Games", "/bbs/games"}});
    MakeDir("in");
    Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  }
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
  EXPECT_EQ(ReadFile(Path("bin/ARGS")), "AREA.DAT\nGames\n");

  r = RunProgram(VELDRO_BINARY, {"-iin", "-fHERE"}, options);
  EXPECT_EQ(r.out, "Spawn Command: HERE AREA.DAT Games \n\nReturn Code = -1\nErrno = 2");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(PosixStart, ProgramThatIsNotExecutableCannotStart) {
  Write("FBP", "not a program\n");
  const ProgramResult r = Run({"-iin"});
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \n\nReturn Code = -1\nErrno = 13");
  EXPECT_EQ(r.exitCode, 0);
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

}  // namespace
}  // namespace veldro::testing
