// What only POSIX does: the program is found along PATH, as a shell finds it.
#include <string>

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

}  // namespace
}  // namespace veldro::testing
