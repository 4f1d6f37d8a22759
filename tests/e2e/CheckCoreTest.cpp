// veldro-check's report where it once told another story than the run:
// each case is a setup on which the report must say what VELDRO does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CheckRun.h"

namespace veldro::testing {
namespace {

class CheckAsTheRun : public CheckRun {
 protected:
  void SetUp() override {
    WriteOneMarkedArea();
    WriteStandIn("FBP");
  }
};

// The log comes before the batch file: a batch file that is the log is
// refused, though neither exists when the check looks.
TEST_F(CheckAsTheRun, BatchFileThatWillBeTheLogIsAProblem) {
  const ProgramResult r = Check({"-q", "-iin", "-lSAME.BAT", "-bSAME.BAT"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(r.out,
            "The run VELDRO would make\n"
            "! SAME.BAT is the log, which VELDRO never overwrites: VELDRO says \"Error:\n"
            "    Unable to write batch file SAME.BAT\" and ends with exit code 1.\n"
            "\n"
            "1 problem\n");
  EXPECT_FALSE(std::filesystem::exists(Path("SAME.BAT"))) << "the check created the log";
}

// A line of exactly 118 characters is one piece, and its line end another.
TEST_F(CheckAsTheRun, LineNumberAfterAFullPieceIsVeldrosAndTheFilesBoth) {
  Write("TIC.CFG", "; " + std::string(116, 'x') + "\nAREA /bbs/games GAMES\nAREA /x\n");
  const ProgramResult r = Check({"-iin"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(Part(r.out, "TIC.CFG"),
            "TIC.CFG: TIC.CFG\n"
            "! line 3 is in error: AREA /x has no tag after the directory. VELDRO says\n"
            "    \"Error in TIC.CFG line 4\", stops reading TIC.CFG there and does not read\n"
            "    AREA.DAT: no echo pairs, and no area is updated.\n"
            "    the line: AREA /x\n"
            "    VELDRO reads TIC.CFG in pieces of at most 118 characters and counts each\n"
            "      piece as a line; lines above this one are longer, so VELDRO's line 4 is\n"
            "      line 3 of the file.\n"
            "    fix: in TIC.CFG line 3, give the AREA line its tag (AREA <directory>\n"
            "      <tag>), or make the line a comment.\n");
}

#if !defined(_WIN32)
// The first FBP on PATH cannot start (its interpreter is missing): the start
// goes on along PATH, and the check names the program it reaches.
TEST_F(CheckAsTheRun, PathWalkNamesTheProgramTheStartReaches) {
  MakeDir("first");
  WriteFile(Path("first/FBP"), "#!/no/such/interpreter\n");
  std::filesystem::permissions(Path("first/FBP"), std::filesystem::perms::owner_all);
  // The program it reaches, in a folder whose path has a length of its own:
  // the line's breaks are written out.
  const std::string second = FixedFolder();
  WriteStandIn(second + "/FBP");
  const ProgramResult r = Check({"-iin"}, Path("first") + ":" + Path(second));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n  the file-base program FBP is found as\n    " + Path(second) +
                       "/FBP, and can be\n    started.\n"),
            std::string::npos)
      << r.out;
}

// Reads that fail are errors, as VELDRO takes them.
TEST_F(CheckAsTheRun, ReadErrorsAreTheRunsErrors) {
  ProgramResult r = Check({"-iin", "-t/proc/self/mem"});
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_EQ(Part(r.out, "TIC.CFG"),
            "TIC.CFG: /proc/self/mem\n"
            "! cannot be opened: Input/output error. VELDRO says \"Error opening\n"
            "    /proc/self/mem!\" and ends with exit code 255.\n");

  std::filesystem::create_symlink("/proc/self/mem", Path("in/BAD.TIC"));
  r = Check({"-iin"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(
      r.out.find("! BAD.TIC cannot be opened: Input/output error. VELDRO says \"Error opening\n"
                 "    in/BAD.TIC!\" and goes on with the next file.\n"),
      std::string::npos)
      << r.out;
}
#endif

}  // namespace
}  // namespace veldro::testing
