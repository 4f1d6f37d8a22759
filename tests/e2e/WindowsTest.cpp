// What only Windows does: the DOS order of extensions, batch files through
// the command interpreter, and files hidden by their attributes.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class WindowsStart : public VeldroRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "AREA C:\\FILES\\GAMES\\ GAMES\r\nAREA C:\\FILES\\UTIL UTIL\r\n");
    WriteAreaDat({{"Games", "c:\\files\\games"}, {"Utilities", "C:\\FILES\\UTIL\\"}});
    MakeDir("in");
    Write("in\\G.TIC", TicFileText("GAMES", "g.zip"));
  }
  std::string Ran() const { return Read("RAN"); }
  // The batch file run as a script runs it: cmd.exe /c, in the scratch
  // directory, with it first on PATH.
  ProgramResult RunBatchFile(const std::string& name) {
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    const char* comspec = std::getenv("COMSPEC");
    if (comspec == nullptr) return {"", "no COMSPEC", -1};
    return RunProgram(comspec, {"/c", name}, options);
  }
  void CopyStandIn(const std::string& name) {
    std::filesystem::copy_file(BuildPath(STANDIN_BINARY), dir.path() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(WindowsStart, ExtensionsAreTriedComThenExeThenBat) {
  Write("FBP.bat", "@echo batch> RAN\r\n");
  CopyStandIn("FBP.exe");
  CopyStandIn("FBP.com");
  ProgramResult r = Run({"-iin"});
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \nstand-in ran with 2 arguments\n");
  EXPECT_EQ(Ran(), "FBP.com\n");

  Remove("FBP.com");
  r = Run({"-iin"});
  EXPECT_EQ(Ran(), "FBP.exe\n");
  EXPECT_EQ(Read("ARGS"), "AREA.DAT\nGames\n");

  Remove("FBP.exe");
  r = Run({"-iin"});
  EXPECT_EQ(r.out.rfind("Spawn Command: FBP AREA.DAT Games \n", 0), 0u) << r.out;
  EXPECT_EQ(Read("RAN"), "batch\r\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(WindowsStart, BatchAndCommandFilesRunThroughTheInterpreter) {
  for (const std::string name : {"FB.BAT", "FB.cmd"}) {
    Remove("FB.BAT");
    Remove("FB.cmd");
    Write(name, "@echo off\r\necho %1 %2> ARGS.TXT\r\nexit /b 4\r\n");
    const ProgramResult r = Run({"-iin", "-fFB"});
    EXPECT_EQ(r.out, "Spawn Command: FB AREA.DAT Games \n\nReturn Code = 4\nErrno = 0") << name;
    EXPECT_EQ(Read("ARGS.TXT"), "AREA.DAT Games\r\n") << name;
  }
}

TEST_F(WindowsStart, BatchFileGoesToTheInterpreterThatComspecNames) {
  Write("FB.bat", "@echo not run through cmd\r\n");
  MakeDir("shell");
  CopyStandIn("shell\\MYSHELL.exe");
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["PATH"] = SearchPathWith(dir.path().string());
  options.environment["COMSPEC"] = Path("shell\\MYSHELL.exe");
  const ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-fFB"}, options);
  EXPECT_EQ(r.out, "Spawn Command: FB AREA.DAT Games \nstand-in ran with 4 arguments\n");
  EXPECT_EQ(Read("shell\\ARGS"), "/c\nFB.bat\nAREA.DAT\nGames\n");
}

TEST_F(WindowsStart, ProgramInAFolderWithSpacesAndAlongPath) {
  MakeDir("my bbs");
  CopyStandIn("my bbs\\fb.exe");
  ProgramResult r = Run({"-iin", "-f" + Path("my bbs\\fb")});
  EXPECT_EQ(r.out, "Spawn Command: " + Path("my bbs\\fb") +
                       " AREA.DAT Games \nstand-in ran with 2 arguments\n");
  EXPECT_EQ(Read("my bbs\\ARGS"), "AREA.DAT\nGames\n");

  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["PATH"] = Path("my bbs") + ";" + std::getenv("PATH");
  r = RunProgram(VELDRO_BINARY, {"-iin", "-ffb"}, options);
  EXPECT_EQ(r.out, "Spawn Command: fb AREA.DAT Games \nstand-in ran with 2 arguments\n");
}

TEST_F(WindowsStart, FilesHiddenOrSystemByAttributeArePassedOver) {
  Write("in\\HIDDEN.TIC", TicFileText("UTIL", "u.zip"));
  Write("in\\SYSTEM.TIC", TicFileText("UTIL", "u.zip"));
  ASSERT_TRUE(::SetFileAttributesA(Path("in\\HIDDEN.TIC").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesA(Path("in\\SYSTEM.TIC").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");

  ASSERT_TRUE(::SetFileAttributesA(Path("in\\HIDDEN.TIC").c_str(), FILE_ATTRIBUTE_ARCHIVE));
  r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games Utilities \n");
}

// A .TIC file's name that the ANSI code page cannot write (Omega with a
// Greek capital omega, U+03A9) is read by the name the listing gave, not by
// the look-alike "Omega.TIC", which is no file; one that the page can write
// (Maenner with a-umlaut) by its own.
TEST_F(WindowsStart, TicFilesNamedOutsideTheAnsiCodePageAreRead) {
  Remove("in\\G.TIC");
  const auto writeWide = [this](const std::wstring& name, const std::string& bytes) {
    const std::wstring path = dir.path().wstring() + L"\\in\\" + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
  };
  writeWide(L"\u03A9mega.TIC", TicFileText("UTIL", "u.zip"));
  writeWide(L"M\u00E4nner.TIC", TicFileText("GAMES", "g.zip"));
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT", "-l"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in\\*.TIC . . .\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games Utilities \n");
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_F(WindowsStart, LogAndBatchFileHaveCarriageReturnLineFeeds) {
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT", "-l"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("UPDATE.BAT"), "FBP AREA.DAT Games \r\n");
  const std::string log = Read("VELDRO.LOG");
  EXPECT_NE(log.find(" VLDR End Veldro " VELDRO_VERSION "\r\n\r\n"), std::string::npos) << log;
}

// The batch file runs what spawn mode runs: cmd.exe reads each word as the
// one word it is, and no name is read as cmd.exe's syntax.
TEST_F(WindowsStart, BatchFileRunWithCmdGivesTheProgramSpawnModesWords) {
  const std::vector<std::string> names = {
      "%TEMP%", "(x)",      "100%",      "50% off",  "^caret", "a;b>c", "Games&echo x>PWN.txt",
      "Hey!",   "It's | x", "My  Files", "My Dir\\", "tail\\", "x^&y|z"};
  MarkAreasNamed(names);
  WriteStandIn("FBP");
  ProgramResult r = Run({"-iin"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> spawned = Lines("ARGS");
  std::vector<std::string> expected = {"AREA.DAT"};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(spawned, expected);
  Remove("ARGS");

  r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("UPDATE.BAT"),
            "FBP AREA.DAT %%TEMP%% \"(x)\" 100%% \"50%% off\" \"^caret\" \"a;b>c\" "
            "\"Games&echo x>PWN.txt\" \"Hey!\" \"It's | x\" \"My  Files\" \"My Dir\\\\\" tail\\ "
            "\"x^&y|z\" \r\n");
  r = RunBatchFile("UPDATE.BAT");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Lines("ARGS"), spawned);
  EXPECT_FALSE(FileExists(Path("PWN.txt")));
}

// cmd.exe splits a batch program's parameters at , ; and = as at a blank:
// such names reach a .cmd program whole, started and from a batch file.
TEST_F(WindowsStart, SeparatorsOfCmdReachABatchProgramWhole) {
  MarkAreasNamed({"Com,ma", "Eq=ual", "Semi;colon"});
  Write("FB.cmd",
        "@echo off\r\n"
        "echo [%~1]> ARGS.TXT\r\necho [%~2]>> ARGS.TXT\r\necho [%~3]>> ARGS.TXT\r\n"
        "echo [%~4]>> ARGS.TXT\r\necho [%~5]>> ARGS.TXT\r\necho [%~6]>> ARGS.TXT\r\n"
        "echo [%~7]>> ARGS.TXT\r\necho [%~8]>> ARGS.TXT\r\necho [%~9]>> ARGS.TXT\r\n");
  const std::vector<std::string> expected = {
      "[AREA.DAT]", "[Com,ma]", "[Eq=ual]", "[Semi;colon]", "[]", "[]", "[]", "[]", "[]"};
  std::string lines;
  for (const std::string& line : expected) lines += line + "\n";
  ProgramResult r = Run({"-iin", "-fFB"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(TextLines(Read("ARGS.TXT"), "\r\n"), lines);
  Remove("ARGS.TXT");

  r = Run({"-iin", "-fFB", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("UPDATE.BAT"), "FB AREA.DAT \"Com,ma\" \"Eq=ual\" \"Semi;colon\" \r\n");
  r = RunBatchFile("UPDATE.BAT");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(TextLines(Read("ARGS.TXT"), "\r\n"), lines);
}

// cmd.exe has no quoting that holds a quote or a line end: the batch file
// is not written, and the run says so and fails.
TEST_F(WindowsStart, NameThatCmdCannotBeGivenLeavesTheBatchFileUnwritten) {
  for (const std::string name : {"say \"hi\"", "tab\there"}) {
    // The log shows the tab as \x09.
    const std::string shown = name == "tab\there" ? "tab\\x09here" : name;
    MarkAreasNamed({"Games", name});
    Write("UPDATE.BAT", "old line\r\n");
    Remove("VELDRO.LOG");
    const ProgramResult r = Run({"-iin", "-bUPDATE.BAT", "-l"});
    EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in\\*.TIC . . .\n" +
                         "Error: Unable to write batch file UPDATE.BAT\n")
        << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_EQ(Read("UPDATE.BAT"), "old line\r\n") << name;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Search for in\\*.TIC.\n"
                     "# <time> VLDR New Files in Area: A0 - Games\n"
                     "# <time> VLDR New Files in Area: A1 - " +
                         shown +
                         "\n"
                         "# <time> VLDR Unable to write UPDATE.BAT!\n"
                         "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << name;
  }
}

// A .bat file-base program runs through cmd.exe, which would take these
// characters as its own syntax: the start is refused, nothing runs.
TEST_F(WindowsStart, BatchFileProgramIsNotGivenWhatCmdWouldRun) {
  Write("FB.bat", "@echo ran> RAN\r\n");
  const std::string words = "& | < > ^ % ! \" ( ) \t";
  std::vector<std::string> names = {"Games&echo x>PWN.txt"};
  for (const char c : words) {
    if (c != ' ') names.push_back(std::string("a") + c + "b");
  }
  for (const std::string& name : names) {
    MarkAreasNamed({name});
    Remove("VELDRO.LOG");
    const ProgramResult r = Run({"-iin", "-fFB", "-l"});
    // The console shows the tab as \x09.
    const std::string shown = name == "a\tb" ? "a\\x09b" : name;
    EXPECT_EQ(r.out, "Spawn Command: FB AREA.DAT " + shown + " \n\nReturn Code = -1\nErrno = 22")
        << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_NE(Log().find("# <time> VLDR Spawn Return Code (-1), errno (22)\n"), std::string::npos)
        << name;
    EXPECT_FALSE(FileExists(Path("RAN"))) << name;
    EXPECT_FALSE(FileExists(Path("PWN.txt"))) << name;
  }
  // A blank is no syntax of cmd.exe's: the quoted name reaches the file whole.
  Write("FB.bat", "@echo off\r\necho %2> ARGS.TXT\r\n");
  MarkAreasNamed({"My  Files"});
  const ProgramResult r = Run({"-iin", "-fFB"});
  EXPECT_EQ(r.out, "Spawn Command: FB AREA.DAT My  Files \n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("ARGS.TXT"), "\"My  Files\"\r\n");
}

}  // namespace
}  // namespace veldro::testing
