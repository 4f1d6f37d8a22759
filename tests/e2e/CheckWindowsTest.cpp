// veldro-check where names ignore case and a program is found the DOS way.
#include <string>
#include <vector>

#include "CheckRun.h"

namespace veldro::testing {
namespace {

class CheckWindows : public CheckRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "AREA C:\\FILES\\GAMES\\ GAMES\r\n");
    WriteAreaDat({{"Games", "c:\\files\\games"}});
    MakeDir("in");
    Write("in\\G.TIC", TicFileText("GAMES", "g.zip"));
  }
  ProgramResult CheckWith(const std::vector<std::string>& arguments, const std::string& comspec) {
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    options.environment["COMSPEC"] = comspec;
    return RunProgram(VELDRO_CHECK_BINARY, arguments, options);
  }
  // The file-base program's lines, up to the line of what the prediction assumes.
  static std::string ProgramLines(const ProgramResult& r) {
    const std::string run = Part(r.out, "The run");
    const std::size_t start = run.find("  the file-base program") == std::string::npos
                                  ? run.find("! the file-base program")
                                  : run.find("  the file-base program");
    const std::size_t end = run.find("  this prediction assumes", start);
    return run.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
};

TEST_F(CheckWindows, SpellingsInAnotherCaseAreOneDirectory) {
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(Part(r.out, "Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  GAMES     C:\\FILES\\GAMES\\\n"
            "            -> Games (record 0)\n"
            "            AREA.DAT writes it c:\\files\\games: the same, as names here ignore\n"
            "              letter case.\n"
            "  echo directories that are not on disk:\n"
            "    GAMES: C:\\FILES\\GAMES\\\n");
}

TEST_F(CheckWindows, ExtensionsAreTriedComThenExeThenBat) {
  WriteStandIn("FBP");  // FBP.exe
  Write("FBP.bat", "@echo batch\r\n");
  ProgramResult r = Check({"-iin"});
  EXPECT_EQ(ProgramLines(r),
            "  the file-base program FBP is found as FBP.exe, and can be started.\n");
  EXPECT_EQ(r.exitCode, 0);
  Write("FBP.com", "");
  r = Check({"-iin"});
  EXPECT_EQ(ProgramLines(r),
            "  the file-base program FBP is found as FBP.com, and can be started.\n");
  Remove("FBP.com");
  Remove("FBP.exe");
  r = CheckWith({"-iin"}, "C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(ProgramLines(r),
            "  the file-base program FBP is found as FBP.bat, run through\n"
            "    C:\\windows\\system32\\cmd.exe, and can be started.\n");
  EXPECT_EQ(r.exitCode, 0);
  r = CheckWith({"-iin"}, "C:\\no\\such\\cmd.exe");
  EXPECT_EQ(ProgramLines(r),
            "! the file-base program FBP is found as FBP.bat, but the command interpreter\n"
            "    that runs it (COMSPEC, else cmd.exe along PATH) is not. VELDRO prints\n"
            "    \"Return Code = -1\" and \"Errno = 2\", and no area is updated.\n");
  EXPECT_EQ(r.exitCode, 1);
}

// The words VELDRO could not hand on: a name that cmd.exe would read as its
// own syntax, for a .bat program or in a batch file.
TEST_F(CheckWindows, NamesTheCommandInterpreterCannotTake) {
  Write("TIC.CFG", "AREA C:\\FILES\\GAMES GAMES\r\n");
  WriteAreaDat({{"Games&echo x>PWN.txt", "c:\\files\\games"}});
  Write("FBP.bat", "@echo batch\r\n");
  ProgramResult r = CheckWith({"-iin"}, "C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(r.exitCode, 1);
  const std::string run = Part(r.out, "The run");
  EXPECT_NE(run.find("! the file-base program runs through C:\\windows\\system32\\cmd.exe,"),
            std::string::npos)
      << run;
  EXPECT_NE(run.find("\"Errno = 22\""), std::string::npos) << run;
  EXPECT_FALSE(FileExists(Path("PWN.txt")));

  // In a batch file the same name is quoted; a quote mark cannot be written.
  r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_NE(Part(r.out, "The run").find("    FBP AREA.DAT \"Games&echo x>PWN.txt\" \n"),
            std::string::npos)
      << r.out;
  WriteAreaDat({{"say \"hi\"", "c:\\files\\games"}});
  r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(
      Part(r.out, "The run").find("! batch mode: a word of the command cannot be written safely"),
      std::string::npos)
      << r.out;
  EXPECT_FALSE(FileExists(Path("UPDATE.BAT")));
}

}  // namespace
}  // namespace veldro::testing
