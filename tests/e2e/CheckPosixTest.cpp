// veldro-check where file names keep their case and permissions are bits:
// spellings in another case, links, and folders others may write.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckRun.h"
#include "OwnNodes.h"
#include "platform/Inspect.h"

namespace veldro::testing {
namespace {

class CheckPosix : public CheckRun {
 protected:
  // veldro-check run as a user who is not root, when the test runs as root
  // (root may read and write everything): the scratch directory is opened to
  // all first. Empty when that cannot be done.
  // As the report names users and groups: by the system's name, and number.
  static std::string UserNamed(unsigned long user) {
    const std::string name = UserName(user);
    return name.empty() ? "user " + std::to_string(user)
                        : "user " + name + " (" + std::to_string(user) + ")";
  }
  static std::string GroupNamed(unsigned long group) {
    const std::string name = GroupName(group);
    return name.empty() ? "group " + std::to_string(group)
                        : "group " + name + " (" + std::to_string(group) + ")";
  }
  static std::string ChownWord(unsigned long user, unsigned long group) {
    const std::string u = UserName(user);
    const std::string g = GroupName(group);
    return (u.empty() ? std::to_string(user) : u) + ":" + (g.empty() ? std::to_string(group) : g);
  }
  unsigned long GroupOf(const std::string& name) const {
    struct stat info {};
    ::stat(Path(name).c_str(), &info);
    return static_cast<unsigned long>(info.st_gid);
  }

  std::optional<ProgramResult> CheckAsUser(const std::vector<std::string>& arguments) {
    if (::geteuid() != 0) return Check(arguments);
    if (::access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // A copy of its own: the build's is out of reach below a 0700 folder.
    const ProgramCopy check(BuildPath(VELDRO_CHECK_BINARY));
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                        check.path()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", command, InDirectory(dir.path().string()));
  }
};

// A case-only spelling of another directory that exists pairs with nothing,
// as in VELDRO's run: the echo is left to the directory itself, which no
// record has, and the area is one that no echo feeds. The fix gives the
// echo's directory an area and leaves the other area as it is.
TEST_F(CheckPosix, CaseOnlySpellingOfAnotherDirectoryDoesNotPair) {
  MakeDir("files/games");
  MakeDir("files/GAMES");
  OneEcho("files/games", "files/GAMES");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Part(r.out, "Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "! GAMES     files/games\n"
            "            -> no file area\n"
            "            AREA.DAT's record 0, Games, has the path files/GAMES: the echo's\n"
            "              directory in another letter case, but a different directory on\n"
            "              disk, so VELDRO does not pair them and updates no file area for\n"
            "              the echo.\n"
            "            fix: give the echo's own directory a file area: give a file area\n"
            "              the path files/games in AREA.DAT, and leave Games as it is.\n"
            "  file areas no echo feeds (information):\n"
            "    Games (record 0): files/GAMES\n");
  EXPECT_EQ(r.out.find("the area it updates: Games"), std::string::npos) << r.out;

  // A record of the echo's own directory, written otherwise, is its area by
  // the directory itself; the other area stays apart.
  WriteAreaDat({{"Games", "files/GAMES"}, {"Own", "files/./games"}});
  const ProgramResult own = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_NE(
      Part(own.out, "Pairing")
          .find("* GAMES     files/games\n"
                "            -> Own (record 1)\n"
                "            AREA.DAT writes it files/./games: the same directory, written\n"),
      std::string::npos)
      << own.out;
  EXPECT_EQ(own.out.find("case-only"), std::string::npos) << own.out;
  EXPECT_EQ(own.out.find("another letter case"), std::string::npos) << own.out;

  // The other area fed by an echo of its own, and a nameless record of the
  // echo's directory (which never pairs): the fed record is named.
  Write("TIC.CFG", "AREA files/GAMES BIG\r\nAREA files/games GAMES\r\n");
  WriteAreaDat({{"", "files/games"}, {"Games", "files/GAMES"}});
  const ProgramResult fed = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_NE(
      Part(fed.out, "Pairing")
          .find("! GAMES     files/games\n"
                "            -> no file area\n"
                "            AREA.DAT's record 1, Games, has the path files/GAMES: the echo's\n"),
      std::string::npos)
      << fed.out;
}

TEST_F(CheckPosix, CaseOnlyPairingWithAnAreaPathThatIsNotThere) {
  MakeDir("files/games");
  OneEcho("files/games", "FILES/GAMES");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Part(r.out, "Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "! GAMES     files/games\n"
            "            -> Games (record 0)\n"
            "            AREA.DAT writes it FILES/GAMES: VELDRO pairs them ignoring letter\n"
            "              case, but on this system names keep their case, and FILES/GAMES\n"
            "              does not exist: the file-base program looks for the files of\n"
            "              Games in a directory that is not there.\n"
            "            fix: write the directory the same way in both files: in TIC.CFG\n"
            "              line 1, FILES/GAMES, or in AREA.DAT, files/games.\n");
}

TEST_F(CheckPosix, MissingEchoDirectoryNamesTheSpellingThatExists) {
  MakeDir("files/games");
  OneEcho("Files/Games", "files/games");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  // The TIC processor hatches into Files/Games, which is not there.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Part(r.out, "Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "! GAMES     Files/Games\n"
            "            -> Games (record 0)\n"
            "            AREA.DAT writes it files/games: VELDRO pairs them ignoring letter\n"
            "              case, but on this system names keep their case: only files/games\n"
            "              exists, not Files/Games, so the echo's files do not land where\n"
            "              the file-base program looks for them.\n"
            "            fix: in TIC.CFG line 1, write the directory files/games.\n"
            "  echo directories that are not on disk:\n"
            "    GAMES: Files/Games (in another letter case it exists: files/games)\n");
}

// The JSON's echoes say how each paired, as the text does.
TEST_F(CheckPosix, JsonSaysHowEachEchoPaired) {
  MakeDir("real/games");
  std::filesystem::create_directory_symlink("real", Path("link"));
  for (const auto& [echoDir, areaPath, how] :
       std::vector<std::array<std::string, 3>>{{"real/games", "real/games", "spelling"},
                                               {"real/Games", "real/games", "letter-case"},
                                               {"link/games", "real/games", "directory"},
                                               {"real/gmaes", "real/games", "none"}}) {
    OneEcho(echoDir, areaPath);
    const ProgramResult r = Check({"--json", "-iin", "-bUPDATE.BAT"});
    EXPECT_EQ(nlohmann::json::parse(r.out)["echoes"][0]["paired"], how) << echoDir;
  }
}

// A link on the way, or as the echo's directory itself: the directory it
// leads to is the one on disk.
TEST_F(CheckPosix, LinkToTheSameDirectoryIsTheSameOnDisk) {
  MakeDir("real/games");
  std::filesystem::create_directory_symlink("real", Path("link"));
  std::filesystem::create_directory_symlink("real/games", Path("games"));
  for (const std::string& echoDir : {Path("link/games"), Path("games")}) {
    OneEcho(echoDir, "real/games");
    const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
    EXPECT_EQ(r.exitCode, 0) << echoDir;
    EXPECT_EQ(Part(r.out, "Pairing"),
              "Pairing: each echo and the file area with its directory\n"
              "  GAMES     " +
                  echoDir +
                  "\n"
                  "            -> Games (record 0)\n"
                  "            AREA.DAT writes it real/games: the same directory, written\n"
                  "              differently; VELDRO pairs them by the directory itself.\n");
  }
}

// A pair by the directory itself of a TIC.CFG directory found by the
// current folder holds only from that folder: a note, and its fix writes
// the directory in full, after which the pair holds from anywhere.
TEST_F(CheckPosix, RelativeDirectoryPairedByTheDirectoryItself) {
  MakeDir("real/games");
  std::filesystem::create_directory_symlink("real", Path("link"));
  OneEcho("link/games", "real/games");
  const ProgramResult r = Check({"--json", "-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  const nlohmann::json json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["findings"].size(), 1u) << r.out;
  const nlohmann::json& note = json["findings"][0];
  EXPECT_EQ(note["code"], "relative-directory");
  EXPECT_EQ(note["level"], "note");
  const nlohmann::json expected = {
      {{"file", "TIC.CFG"}, {"line", 1}, {"path", Path("link/games")}}};
  ASSERT_EQ(note["changes"], expected);
  EXPECT_EQ(note["fix"],
            "in TIC.CFG line 1, write the directory in full, " + Path("link/games") + ".");
  // The fix applied: the echo still pairs, and nothing is said of it.
  OneEcho(note["changes"][0]["path"], "real/games");
  const ProgramResult after = Check({"--json", "-iin", "-bUPDATE.BAT"});
  const nlohmann::json again = nlohmann::json::parse(after.out);
  EXPECT_EQ(again["findings"], nlohmann::json::array()) << after.out;
  EXPECT_EQ(again["echoes"][0]["paired"], "directory");
  EXPECT_EQ(Run({"-iin", "-bUPDATE.BAT"}).exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
}

// A folder on the way to the batch file or the log that another user may
// write is a problem; a shared folder with the sticky bit only as the file's
// own folder, and the advice for it never touches that folder.
TEST_F(CheckPosix, FoldersOthersMayWrite) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  struct Case {
    const char* what;
    ::mode_t mode;
    std::string problem;  // the lines after the batch file's, in the run part
  };
  const std::string batch =
      "  the batch file spool/UPDATE.SH can be written (VELDRO creates it).\n";
  MakeDir("spool");
  const std::vector<Case> cases = {
      {"shared and sticky, as /tmp", 01777,
       "! the folder spool on the way to the batch file may be written by every user (a\n"
       "    shared folder, as /tmp is: its sticky bit keeps others from replacing a\n"
       "    file, not from making it first): another user can put a command of their\n"
       "    own into spool/UPDATE.SH before the script runs it.\n"
       "    fix: keep the batch file in a folder of its own that only VELDRO's user may\n"
       "      write, such as /var/lib/veldro for the batch file and /var/log/veldro for\n"
       "      the log (see veldro-after-session(1)); leave spool as it is.\n"},
      {"every user", 0777,
       "! the folder spool on the way to the batch file may be written by every user:\n"
       "    another user can put a command of their own into spool/UPDATE.SH before the\n"
       "    script runs it.\n"
       "    fix: chmod o-w -- spool, or keep the batch file in a folder only VELDRO's\n"
       "      user may write.\n"},
      {"its group", 0775,
       "! the folder spool on the way to the batch file may be written by the members\n"
       "    of its group, group root (0): another user can put a command of their own\n"
       "    into spool/UPDATE.SH before the script runs it.\n"
       "    fix: chmod g-w -- spool, or keep the batch file in a folder only VELDRO's\n"
       "      user may write.\n"},
      {"its owner alone", 0755, ""},
  };
  for (const Case& c : cases) {
    ::chmod(Path("spool").c_str(), c.mode);
    const ProgramResult r = Check({"-iin", "-bspool/UPDATE.SH", "-f/bin/sh"});
    EXPECT_EQ(r.exitCode, c.problem.empty() ? 0 : 1) << c.what;
    const std::string run = Part(r.out, "The run");
    ExpectNamed(run.substr(run.find("  the batch file")), batch + c.problem,
                {{"group root (0)", GroupNamed(GroupOf("spool"))}}, c.what);
  }

  // A folder of one's own inside a shared sticky one is safe: another user
  // can neither rename nor remove it.
  MakeDir("tmp/own");
  ::chmod(Path("tmp").c_str(), 01777);
  ::chmod(Path("tmp/own").c_str(), 0700);
  ProgramResult r = Check({"-iin", "-btmp/own/UPDATE.SH", "-f/bin/sh", "-ltmp/own/V.LOG"});
  EXPECT_EQ(r.exitCode, 0) << r.out;

  // The log's folder, the same way.
  ::chmod(Path("tmp/own").c_str(), 0777);
  r = Check({"-iin", "-f/bin/sh", "-ltmp/own/V.LOG"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string run = Part(r.out, "The run");
  EXPECT_EQ(run.substr(run.find("  the log")),
            "  the log tmp/own/V.LOG can be created.\n"
            "! the folder tmp/own on the way to the log may be written by every user:\n"
            "    another user can put another file, or a link, in the log's place.\n"
            "    fix: chmod o-w -- tmp/own, or keep the log in a folder only VELDRO's user\n"
            "      may write.\n");

  // A batch file every user, or its group, may write is the same danger.
  ::chmod(Path("spool").c_str(), 0755);
  Write("spool/UPDATE.SH", "");
  ::chmod(Path("spool/UPDATE.SH").c_str(), 0666);
  r = Check({"-iin", "-bspool/UPDATE.SH", "-f/bin/sh"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string again = Part(r.out, "The run");
  EXPECT_EQ(again.substr(again.find("  the batch file")),
            "  the batch file spool/UPDATE.SH can be written (VELDRO replaces it).\n"
            "! spool/UPDATE.SH may be written by every user: another user can put a line of\n"
            "    their own into it before the script runs it.\n"
            "    fix: chmod o-w -- spool/UPDATE.SH, or keep the batch file in a folder only\n"
            "      VELDRO's user may write.\n");
  ::chmod(Path("spool/UPDATE.SH").c_str(), 0664);
  r = Check({"-iin", "-bspool/UPDATE.SH", "-f/bin/sh"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string group = Part(r.out, "The run");
  EXPECT_EQ(group.substr(group.find("  the batch file")),
            "  the batch file spool/UPDATE.SH can be written (VELDRO replaces it).\n"
            "! spool/UPDATE.SH may be written by the members of its group: another user can\n"
            "    put a line of their own into it before the script runs it.\n"
            "    fix: chmod g-w -- spool/UPDATE.SH, or keep the batch file in a folder only\n"
            "      VELDRO's user may write.\n");
}

// Run as root, the check warns of a folder that belongs to another user:
// that user may change its mode, and so replace the batch file.
TEST_F(CheckPosix, FolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  MakeDir("spool");
  ::chmod(Path("spool").c_str(), 0755);
  ASSERT_EQ(::chown(Path("spool").c_str(), 65534, 65534), 0);
  const ProgramResult r = Check({"-iin", "-bspool/UPDATE.SH", "-f/bin/sh"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string run = Part(r.out, "The run");
  const std::string user = UserNamed(65534);
  ExpectNamed(run.substr(run.find("! ")),
              "! the folder spool on the way to the batch file belongs to another user, user\n"
              "    nobody (65534), who may change it at will: that user can put a command of\n"
              "    their own into spool/UPDATE.SH before the script runs it.\n"
              "    fix: run VELDRO and this check as user nobody (65534), who owns the folder,\n"
              "      or keep the batch file in a folder of VELDRO's user's own.\n",
              {{"user nobody (65534)", user}});
}

// The walk goes where the path really goes: the folder that holds a link
// on the way counts, though the link's target lies elsewhere.
TEST_F(CheckPosix, FolderThatHoldsALinkOnTheWay) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  MakeDir("safe/spool");
  MakeDir("open");
  ::chmod(Path("safe").c_str(), 0755);
  ::chmod(Path("safe/spool").c_str(), 0755);
  ::chmod(Path("open").c_str(), 0777);
  std::filesystem::create_directory_symlink("../safe/spool", Path("open/link"));
  const ProgramResult r = Check({"-iin", "-bopen/link/UPDATE.SH", "-f/bin/sh"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::string run = Part(r.out, "The run");
  EXPECT_NE(run.find("\n! the folder " + Path("open") + " on the way to the batch file"),
            std::string::npos)
      << run;
  // Straight to the target, the way is safe.
  EXPECT_EQ(Check({"-iin", "-bsafe/spool/UPDATE.SH", "-f/bin/sh"}).exitCode, 0);
  // A link in a safe folder into an open one: the target's folders count.
  MakeDir("open/spool");
  ::chmod(Path("open/spool").c_str(), 0755);
  std::filesystem::create_directory_symlink("../open/spool", Path("safe/link"));
  const std::string into =
      Part(Check({"-iin", "-bsafe/link/UPDATE.SH", "-f/bin/sh"}).out, "The run");
  EXPECT_NE(into.find("\n! the folder " + Path("open") + " on the way to the batch file"),
            std::string::npos)
      << into;
}

// The line shown is the line VELDRO writes: each word quoted for sh.
TEST_F(CheckPosix, BatchLineIsWrittenForSh) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  WriteAreaDat({{"It's | $(touch pwned)", OffHost("/bbs/games")}});
  const ProgramResult r = Check({"-iin", "-bUPDATE.SH", "-f/bin/sh"});
  const std::string run = Part(r.out, "The run");
  EXPECT_EQ(run.substr(0, run.find("  the file-base program")),
            "The run VELDRO would make\n"
            "  batch mode: VELDRO writes this line to UPDATE.SH:\n"
            "    /bin/sh AREA.DAT 'It'\\''s | $(touch pwned)' \n");
  EXPECT_FALSE(FileExists(Path("UPDATE.SH")));
  EXPECT_FALSE(FileExists(Path("pwned")));
}

// The paths VELDRO refuses to write: a link, one of its inputs, the
// program the start would find, a .TIC file of the inbound; for the log, a
// link. A run that ends at the log before the batch file: the check asks
// the batch file's question all the same.
TEST_F(CheckPosix, PathsVeldroLeavesAlone) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  Write("target.sh", "echo old\n");
  ::symlink("target.sh", Path("LINK.SH").c_str());
  WriteScript(Path("FBP"), "exit 0\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-bLINK.SH"}, "! LINK.SH is not a plain file of its own (a link, FIFO or device), which"},
      {{"-b./AREA.DAT"}, "! ./AREA.DAT is AREA.DAT, which VELDRO never overwrites: VELDRO says"},
      {{"-bTIC.CFG"}, "! TIC.CFG is TIC.CFG, which VELDRO never overwrites: VELDRO says"},
      {{"-bin/G.TIC"}, "! in/G.TIC is a .TIC file of the inbound, which VELDRO never overwrites:"},
      {{"-b./FBP"}, "! ./FBP is the file-base program, which VELDRO never overwrites: VELDRO says"},
      {{"-lAREA.DAT", "-bin/G.TIC"},
       "! in/G.TIC is a .TIC file of the inbound, which VELDRO never overwrites:"},
      {{"-lLINK.SH"},
       "! the log LINK.SH is a symbolic link, which VELDRO never follows for its log:"},
  };
  for (const auto& [more, problem] : cases) {
    std::vector<std::string> arguments = {"-iin", "-f./FBP"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ProgramResult r = Check(arguments);
    EXPECT_EQ(r.exitCode, 1) << more.back();
    EXPECT_NE(Part(r.out, "The run").find(problem), std::string::npos) << r.out;
  }
  EXPECT_EQ(Read("target.sh"), "echo old\n");
}

TEST_F(CheckPosix, ProgramThatCannotBeStarted) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  Write("FBP", "#!/bin/sh\n");
  std::filesystem::permissions(
      Path("FBP"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Executable, but no '#!': in a folder whose path has a length of its own,
  // so that the line's breaks are written out.
  const std::string fixed = FixedFolder();
  Write(fixed + "/NOHASH", "echo no first line\n");
  std::filesystem::permissions(Path(fixed + "/NOHASH"), std::filesystem::perms::owner_all);
  ProgramResult r = Check({"-iin", "-f./FBP"});
  EXPECT_EQ(r.exitCode, 1);
  std::string run = Part(r.out, "The run");
  EXPECT_EQ(run.substr(run.find("! ")),
            "! the file-base program ./FBP is found as ./FBP, but cannot be started: it is\n"
            "    not a file this user may execute. VELDRO prints \"Return Code = -1\" and\n"
            "    \"Errno = 13\", and no area is updated.\n"
            "    fix: make it executable (chmod +x -- ./FBP), or name another with -f.\n");
  r = Check({"-iin", "-fNOHASH"}, Path(fixed));
  EXPECT_EQ(r.exitCode, 1);
  run = Part(r.out, "The run");
  EXPECT_EQ(
      run.substr(run.find("! ")),
      "! the file-base program NOHASH is found as\n    " + Path(fixed + "/NOHASH") +
          ", but is\n"
          "    neither a program nor a script with a '#!' first line: the start fails.\n"
          "    VELDRO prints \"Return Code = -1\" and \"Errno = 8\", and no area is updated.\n"
          "    fix: begin the script with a line such as #!/bin/sh.\n");
}

// A script with CR LF line ends names "/bin/sh\r" as its interpreter, which
// the start does not find.
TEST_F(CheckPosix, ScriptWithCrLfLineEndsIsAProblem) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  Write("CRLF", "#!/bin/sh\r\nexit 0\r\n");
  std::filesystem::permissions(Path("CRLF"), std::filesystem::perms::owner_all);
  for (const char* mode : {"-l", "-bUPDATE.SH"}) {
    const ProgramResult r = Check({"-iin", "-f./CRLF", mode});
    EXPECT_EQ(r.exitCode, 1) << mode;
    const std::string run = Part(r.out, "The run");
    const std::string start =
        "! the file-base program ./CRLF is found as ./CRLF, a script whose '#!' line\n"
        "    names the interpreter /bin/sh\\x0D, which is not there: the line ends in a\n"
        "    carriage return (CR LF line ends), and the start takes it as part of the\n"
        "    name.";
    EXPECT_NE(run.find(start), std::string::npos) << run;
    EXPECT_NE(run.find("    fix: give the script LF line ends (sed -i 's/\\r$//' -- ./CRLF).\n"),
              std::string::npos)
        << run;
  }
}

TEST_F(CheckPosix, TicFileThatCannotBeOpened) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  Write("in/LOCKED.TIC", TicFileText("GAMES", "l.zip"));
  ::chmod(Path("in/LOCKED.TIC").c_str(), 0);
  const std::optional<ProgramResult> r = CheckAsUser({"-iin", "-bUPDATE.BAT"});
  if (!r) GTEST_SKIP() << "root without setpriv reads every file";
  EXPECT_EQ(r->exitCode, 1);
  EXPECT_EQ(Part(r->out, "Inbound"),
            "Inbound: in/ (VELDRO searches in/*.TIC)\n"
            "  2 .TIC files.\n"
            "  tag       files  what VELDRO does\n"
            "  GAMES         1  the area it updates: Games\n"
            "! LOCKED.TIC cannot be opened: Permission denied. VELDRO says \"Error opening\n"
            "    in/LOCKED.TIC!\" and goes on with the next file.\n");
}

TEST_F(CheckPosix, InboundAndLogThatCannotBeUsed) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  // The run is made as nobody where the test runs as root: the log is then another's.
  Write("V.LOG", "");
  ::chmod(Path("V.LOG").c_str(), 0444);
  ::chmod(Path("in").c_str(), 0);
  const std::optional<ProgramResult> r = CheckAsUser({"-iin", "-f/bin/sh", "-lV.LOG"});
  ::chmod(Path("in").c_str(), 0755);
  if (!r) GTEST_SKIP() << "root without setpriv reads every file";
  EXPECT_EQ(r->exitCode, 1);
  EXPECT_EQ(Part(r->out, "Inbound"),
            "Inbound: in/ (VELDRO searches in/*.TIC)\n"
            "! cannot be read by this user: VELDRO says \"No files found.\" and updates\n"
            "    nothing.\n");
  const std::string run = Part(r->out, "The run");
  // For the run as another user the scratch folder was opened to every user,
  // which is a problem of its own; a user who is not root runs it as itself.
  const bool opened = ::geteuid() == 0;
  ExpectNamed(
      run.substr(run.find("! ")),
      std::string("! the log V.LOG cannot be written by this user: VELDRO says \"Error opening\n"
                  "    logfile V.LOG\" and ends with exit code 1 before it reads anything.\n") +
          (opened
               ? "    fix: chown nobody:nogroup -- V.LOG && chmod u+w -- V.LOG (as root), or give\n"
                 "      -l a file VELDRO's user may write.\n"
                 "! the folder . on the way to the log may be written by every user: another user\n"
                 "    can put another file, or a link, in the log's place.\n"
                 "    fix: chmod o-w -- ., or keep the log in a folder only VELDRO's user may\n"
                 "      write.\n"
               : "    fix: chmod u+w -- V.LOG, or give -l a file VELDRO's user may write.\n"),
      {{"nobody:nogroup", ChownWord(65534, 65534)}});
  EXPECT_EQ(LastLine(r->out), opened ? "3 problems\n" : "2 problems\n");

  // The fix, applied, makes the log one VELDRO's user may write.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Path("V.LOG").c_str(), 65534, 65534), 0);
  }
  ::chmod(Path("V.LOG").c_str(), 0644);
  const std::optional<ProgramResult> after = CheckAsUser({"-iin", "-f/bin/sh", "-lV.LOG"});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->out.find("log-unwritable"), std::string::npos);
  EXPECT_EQ(after->out.find("the log V.LOG cannot be written"), std::string::npos) << after->out;
  EXPECT_NE(after->out.find("the log V.LOG can be appended to."), std::string::npos) << after->out;
}

// A folder its user may write but not search (no x bit): no log can be
// made in it. Only a user who is not root meets that: as root the run is
// another user's, for whom the bits of others count, else the test's own,
// the owner's.
TEST_F(CheckPosix, LogFolderWithoutTheSearchBit) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  MakeDir("logs");
  ::chmod(Path("logs").c_str(), ::geteuid() == 0 ? 0776 : 0676);
  const std::optional<ProgramResult> r = CheckAsUser({"-iin", "-f/bin/sh", "-llogs/V.LOG"});
  ::chmod(Path("logs").c_str(), 0755);
  if (!r) GTEST_SKIP() << "root without setpriv writes into every folder";
  EXPECT_EQ(r->exitCode, 1);
  const std::string run = Part(r->out, "The run");
  EXPECT_NE(run.find("! the log's folder logs cannot be written by this user: VELDRO says \"Error\n"
                     "    opening logfile logs/V.LOG\" and ends with exit code 1 before it reads\n"
                     "    anything.\n"),
            std::string::npos)
      << run;
}

// An inbound that may be listed but not searched (r without x): VELDRO
// finds the .TIC file and cannot open it, so it is no "No files found.".
TEST_F(CheckPosix, InboundThatMayBeReadButNotSearched) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  ::chmod(Path("in").c_str(), 0644);
  const std::optional<ProgramResult> r = CheckAsUser({"-iin", "-bUPDATE.BAT"});
  ::chmod(Path("in").c_str(), 0755);
  if (!r) GTEST_SKIP() << "root without setpriv searches every folder";
  EXPECT_EQ(r->exitCode, 1);
  EXPECT_EQ(Part(r->out, "Inbound"),
            "Inbound: in/ (VELDRO searches in/*.TIC)\n"
            "  1 .TIC file.\n"
            "! G.TIC cannot be opened: Permission denied. VELDRO says \"Error opening\n"
            "    in/G.TIC!\" and goes on with the next file.\n");
  EXPECT_EQ(r->out.find("No files found"), std::string::npos) << r->out;
}

// The guide's page on checking shows the report of the demo setup with GAMES's directory
// mistyped: it is the report the program gives.
TEST_F(CheckPosix, ReadmeShowsTheDemoReport) {
  CopyDemo();
  std::string config = Read("TIC.CFG");
  const std::size_t games = config.find(OffHost("/bbs/files/games "));
  ASSERT_NE(games, std::string::npos);
  Write("TIC.CFG", config.replace(games, 16, OffHost("/bbs/files//games")));
  Write("VELDRO.LOG", "");  // as make demo leaves it
  const ProgramResult r = Check({"-l", "-iinbound", "-f./FBP"});
  EXPECT_EQ(r.exitCode, 1);

  const std::string readme = ReadFile(VELDRO_SOURCE_DIR "/docs/guide/checking.md");
  const std::size_t intro = readme.find("the report of `veldro-check -l -iinbound -f./FBP` is:");
  ASSERT_NE(intro, std::string::npos);
  const std::size_t start = readme.find("```\n", intro) + 4;
  const std::size_t end = readme.find("```\n", start);
  EXPECT_EQ(readme.substr(start, end - start), OnHost(r.out));
}

// Maximus's fb reads a word that begins with '/' as a switch: the AREA.DAT
// path written in full, VELDRO's first word, is a problem for fb alone,
// with veldro-fb-maximus as the fix; a relative one, or another program,
// is none.
TEST_F(CheckPosix, FbReadsAWholeAreaDatPathAsASwitch) {
  WriteOneMarkedArea();
  const std::string whole = "-a" + Path("AREA.DAT");
  const auto findings = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"--json", "-iin", "-bUPDATE.SH"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ProgramResult r = Check(words);
    const nlohmann::json json = nlohmann::json::parse(r.out);
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& finding : json["findings"]) {
      if (finding["code"] == "fb-reads-switch") found.push_back(finding);
    }
    return found;
  };
  const std::vector<nlohmann::json> fb = findings({"-f/bbs/max/bin/fb", whole});
  ASSERT_EQ(fb.size(), 1u);
  EXPECT_EQ(fb[0]["subject"], "/bbs/max/bin/fb");
  EXPECT_NE(fb[0]["fix"].get<std::string>().find("veldro-fb-maximus"), std::string::npos);
  EXPECT_EQ(findings({"-fFB", whole}).size(), 1u);
  EXPECT_EQ(findings({"-ffb"}).size(), 0u);
  EXPECT_EQ(findings({"-f/bbs/max/bin/fbp", whole}).size(), 0u);
  EXPECT_EQ(findings({"-f/usr/bin/veldro-fb-maximus", whole}).size(), 0u);
}

}  // namespace
}  // namespace veldro::testing
