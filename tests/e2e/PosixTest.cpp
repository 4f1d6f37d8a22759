// What only POSIX does: the program is found along PATH, as a shell finds it.
#include <string>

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

}  // namespace
}  // namespace veldro::testing
