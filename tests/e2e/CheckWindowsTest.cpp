// veldro-check where names ignore case and a program is found the DOS way.
#include <windows.h>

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

// A program named by its drive and no separator (C:FBP: FBP in drive C's
// current folder) is not looked up along PATH: the advice is its path.
TEST_F(CheckWindows, ProgramNamedByItsDriveIsNotLookedUpAlongPath) {
  const ProgramResult r = Check({"-iin", "-fC:QQZXJW"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ProgramLines(r),
            "! the file-base program C:QQZXJW is not found. VELDRO prints \"Return Code = -1\"\n"
            "    and \"Errno = 2\", and no area is updated.\n"
            "    fix: give -f the path of the program as it is on disk.\n");
}

// Maximus's fb reads a word that begins with '-' or '/' as a switch; there a path
// with its drive letter is the fix, as no go-between is installed.
TEST_F(CheckWindows, FbGivenAPathWithoutItsDriveIsToldToTakeTheDrive) {
  // An AREA.DAT whose name begins with '-', which fb reads as a switch too.
  WriteAreaDat({{"Games", "c:\\files\\games"}}, tools::DefaultRecordLength, "-AREA.DAT");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT", "-ffb.exe", "-a-AREA.DAT"});
  std::vector<std::string> fb;
  for (const std::string& fix : Fixes(r.out)) {
    if (fix.find("fb takes") != std::string::npos) fb.push_back(fix);
  }
  EXPECT_EQ(fb,
            std::vector<std::string>{
                "give -a the AREA.DAT path with its drive letter (C:\\MAX\\AREA.DAT, say), "
                "which fb takes as a path."})
      << r.out;
}

// A read-only log is mended by its attribute: the fix, pasted into cmd.exe
// (a batch file, which reads a line as the prompt does where it holds no
// %), clears it for a folder whose name holds a blank, ; & ' ^ ( and a
// leading '-', and runs nothing else. A % cmd.exe would expand: no command.
TEST_F(CheckWindows, ReadOnlyLogFixPastedIntoCmdClearsTheAttribute) {
  WriteStandIn("FBP");
  struct Case {
    std::string folder;
    bool command;
  };
  for (const Case& c : {Case{"-x y;&mkdir PWNED&'^(", true}, Case{"50%PATH%", false}}) {
    MakeDir(c.folder);
    const std::string log = c.folder + "\\V.LOG";
    Write(log, "");
    ASSERT_TRUE(::SetFileAttributesA(Path(log).c_str(), FILE_ATTRIBUTE_READONLY));
    const ProgramResult r = Check({"-iin", "-l" + log});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    std::string command;
    for (const std::string& fix : Fixes(r.out)) {
      if (fix.find(", or give -l a file VELDRO's user may write.") == std::string::npos) continue;
      command = fix.substr(0, fix.find(", or give -l"));
    }
    if (!c.command) {
      EXPECT_EQ(command, "clear its read-only attribute") << r.out;
      ::SetFileAttributesA(Path(log).c_str(), FILE_ATTRIBUTE_NORMAL);
      continue;
    }
    EXPECT_EQ(command, "attrib -r \".\\" + log + "\"") << r.out;
    Write("FIX.BAT", "@" + command + "\r\n");
    const ProgramResult pasted = RunProgram("C:\\windows\\system32\\cmd.exe", {"/c", "FIX.BAT"},
                                            InDirectory(dir.path().string()));
    EXPECT_EQ(pasted.exitCode, 0) << pasted.out << pasted.err;
    EXPECT_EQ(::GetFileAttributesA(Path(log).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(FileExists(Path("PWNED"))) << command;
    ::SetFileAttributesA(Path(log).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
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

// A .TIC file whose name the ANSI code page cannot write (Omega with a
// Greek capital omega) is read as VELDRO reads it, and named by the short
// name VELDRO opens it by, not by a look-alike that is no file; one that the
// page can write (Maenner with a-umlaut) by its own name.
TEST_F(CheckWindows, TicFileNamedOutsideTheAnsiCodePageIsReadByItsShortName) {
  Remove("in\\G.TIC");
  const auto narrow = [](const std::wstring& wide) {
    char name[MAX_PATH] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, name, MAX_PATH, nullptr, nullptr);
    return std::string(name);
  };
  std::vector<std::string> shown;
  for (const std::wstring name : {L"\u03A9mega.TIC", L"M\u00E4nner.TIC"}) {
    const std::wstring path = dir.path().wstring() + L"\\in\\" + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // "Area" without a tag ends the file for VELDRO: the tag after it is listed with the file's
    // name.
    const std::string text = "Area GAMES\r\nArea \r\nArea LATE\r\n";
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ::CloseHandle(file);
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH), 0u);
    const std::wstring shortName(shortPath);
    shown.push_back(narrow(shown.empty() ? shortName.substr(shortName.rfind(L'\\') + 1) : name));
  }
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  const std::string inbound = Part(r.out, "Inbound");
  EXPECT_EQ(inbound.substr(0, inbound.find("\n!")),
            "Inbound: in\\ (VELDRO searches in\\*.TIC)\n"
            "  2 .TIC files.\n"
            "  tag       files  what VELDRO does\n"
            "  GAMES         2  the area it updates: Games")
      << r.out;
  for (const std::string& name : shown) {
    EXPECT_NE(inbound.find("\n! " + name + ": VELDRO stops reading it at line 2, where 'Area' has"),
              std::string::npos)
        << name << "\n"
        << inbound;
  }
}

// cmd.exe reads a batch file in the OEM code page and hands its words on in
// the ANSI one: a byte above 127 in a word of the batch line is a problem
// with both pages named; spawn mode, which passes the bytes unchanged, and
// names of ASCII alone are not.
TEST_F(CheckWindows, BytesAbove127InTheBatchLineNameTheCodePages) {
  const unsigned oem = ::GetOEMCP();
  const unsigned ansi = ::GetACP();
  if (oem == ansi) GTEST_SKIP() << "the OEM and ANSI code pages are both " << oem;
  const std::string pages = "OEM code page (GetOEMCP: " + std::to_string(oem) +
                            ") and hands on to the file-base program in the ANSI code page "
                            "(GetACP: " +
                            std::to_string(ansi) + ")";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string subject;  // as JSON writes it; empty: no such problem
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"Men\x81", {"-iin", "-bUPDATE.BAT"}, "Men\\u0081", 1},
      {"M\xE4nner", {"-iin", "-bUPDATE.BAT", "-fFBP"}, "M\\u00e4nner", 1},
      // Not found either: a problem of its own.
      {"Games", {"-iin", "-bUPDATE.BAT", "-fF\xDC.EXE"}, "F\\u00dc.EXE", 1},
      {"Men\x81", {"-iin"}, "", 0},
      {"Games", {"-iin", "-bUPDATE.BAT"}, "", 0},
  };
  WriteStandIn("FBP");
  for (const Case& c : cases) {
    WriteAreaDat({{c.name, "c:\\files\\games"}});
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--json");
    const ProgramResult r = Check(arguments);
    const std::string where = c.name + " " + c.arguments.back();
    const std::size_t code = r.out.find("\"code\": \"batch-code-page\"");
    EXPECT_EQ(r.exitCode, c.exitCode) << where << r.out;
    if (c.subject.empty()) {
      EXPECT_EQ(code, std::string::npos) << where << r.out;
      continue;
    }
    ASSERT_NE(code, std::string::npos) << where << r.out;
    const std::string finding = r.out.substr(code, r.out.find('}', code) - code);
    EXPECT_NE(finding.find("\"subject\": \"" + c.subject + "\""), std::string::npos)
        << where << finding;
    EXPECT_NE(finding.find(pages), std::string::npos) << where << finding;
    EXPECT_NE(finding.find("\"fix\": \"run VELDRO in spawn mode (without -b)"), std::string::npos)
        << where << finding;
  }
}

}  // namespace
}  // namespace veldro::testing
