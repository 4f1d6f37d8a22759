// veldro-check where file names keep their case and permissions are bits:
// spellings in another case, links, and folders others may write.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CheckAsNobody.h"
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
    return CheckAsNobody(dir.path(), arguments);
  }
};

// ------------------------------------------------------------ one run each

class CheckPosixSetup;

// A text the report must hold; made when the case runs where it holds a
// path of the case's scratch directory, or a name this machine gives.
struct Expected {
  // Not explicit, so that a row writes its texts as they are.
  Expected(const char* fixed) : text(fixed) {}
  Expected(std::string fixed) : text(std::move(fixed)) {}
  explicit Expected(std::function<std::string(const CheckPosixSetup&)> maker)
      : make(std::move(maker)) {}
  std::string For(const CheckPosixSetup& run) const { return make ? make(run) : text; }

  std::string text;
  std::function<std::string(const CheckPosixSetup&)> make;
};

// A part of the report by its title, compared whole, or from the first
// `from` in it up to the first `before` after that.
struct ExpectedPart {
  std::string title;
  Expected text;
  std::string from{};
  std::string before{};
  // Debian's names of users and groups in `text`, each with this machine's:
  // see ExpectNamed.
  std::vector<std::pair<std::string, Expected>> names{};
};

// A text found somewhere in the part of the report with this title.
struct PartHolds {
  std::string title;
  Expected text;
};

// A file of the scratch directory after the run: its bytes, or none when
// the check must not have made it.
struct FileAfter {
  std::string name;
  std::optional<std::string> text{};
};

// One setup, the switches veldro-check is given, as whom it runs, and what
// the report says. Every member has its default, so that a row names only
// what it checks.
struct PosixSetup {
  std::string name{};
  std::function<void(CheckPosixSetup&)> setup{};
  std::vector<std::string> arguments{};
  // Run through CheckAsUser: as a user who is not root, where the test runs
  // as root; the test skips with `skipReason` where that cannot be done.
  bool asUser = false;
  std::string skipReason{};
  // The reason the case is skipped for a user who is not root; empty where
  // any user meets it.
  std::string onlyAsRoot{};
  // After the run, the bits the setup took away given back, so that the
  // scratch directory can be removed.
  std::function<void(CheckPosixSetup&)> restore{};
  int exitCode = 0;
  std::vector<ExpectedPart> parts{};
  std::vector<PartHolds> holds{};
  std::vector<std::string> absent{};  // found nowhere in the report
  std::vector<FileAfter> files{};
};

// Shown in the case's name in ctest's list: the switches, stable from run to run.
void PrintTo(const PosixSetup& c, std::ostream* out) {
  *out << "veldro-check";
  for (const std::string& argument : c.arguments) *out << ' ' << argument;
}

class CheckPosixSetup : public CheckPosix, public ::testing::WithParamInterface<PosixSetup> {
 public:
  // What the setups and the expected texts use.
  using CheckPosix::UserNamed;
  using CheckRun::FixedFolder;
  using CheckRun::OffHost;
  using CheckRun::OneEcho;
  using VeldroRun::MakeDir;
  using VeldroRun::Path;
  using VeldroRun::Write;
  using VeldroRun::WriteAreaDat;

  // The folder of the scratch directory that is first on PATH for the run;
  // empty for the scratch directory itself.
  void SearchIn(const std::string& folder) { searchFolder_ = folder; }
  const std::string& SearchFolder() const { return searchFolder_; }

 private:
  std::string searchFolder_;
};

TEST_P(CheckPosixSetup, ReportSaysWhatTheSetupMeets) {
  const PosixSetup& c = GetParam();
  if (!c.onlyAsRoot.empty() && ::geteuid() != 0) GTEST_SKIP() << c.onlyAsRoot;
  c.setup(*this);
  if (HasFatalFailure()) return;
  const std::optional<ProgramResult> r =
      c.asUser ? CheckAsUser(c.arguments)
               : Check(c.arguments, SearchFolder().empty() ? "" : Path(SearchFolder()));
  if (c.restore) c.restore(*this);
  if (!r) GTEST_SKIP() << c.skipReason;
  EXPECT_EQ(r->exitCode, c.exitCode);
  for (const ExpectedPart& part : c.parts) {
    std::string text = Part(r->out, part.title);
    if (!part.from.empty()) {
      const std::size_t at = text.find(part.from);
      text = at == std::string::npos ? "<no " + part.from + " in " + part.title + ">"
                                     : text.substr(at);
    }
    if (!part.before.empty()) text = text.substr(0, text.find(part.before));
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [debian, here] : part.names) names.emplace_back(debian, here.For(*this));
    ExpectNamed(text, part.text.For(*this), names, part.title);
  }
  for (const PartHolds& hold : c.holds) {
    EXPECT_NE(Part(r->out, hold.title).find(hold.text.For(*this)), std::string::npos) << r->out;
  }
  for (const std::string& text : c.absent) {
    EXPECT_EQ(r->out.find(text), std::string::npos) << r->out;
  }
  for (const FileAfter& file : c.files) {
    if (file.text) {
      EXPECT_EQ(Read(file.name), *file.text) << file.name;
    } else {
      EXPECT_FALSE(FileExists(Path(file.name))) << file.name;
    }
  }
}

// OneEcho at /bbs/games, off the host: the set-up of the cases whose
// point lies elsewhere than in the pairing.
void GamesOffHost(CheckPosixSetup& t) {
  t.OneEcho(CheckPosixSetup::OffHost("/bbs/games"), CheckPosixSetup::OffHost("/bbs/games"));
}

// real/games, and two links to it: link to real, on the way, and games to
// real/games itself.
void LinksToRealGames(CheckPosixSetup& t) {
  t.MakeDir("real/games");
  std::filesystem::create_directory_symlink("real", t.Path("link"));
  std::filesystem::create_directory_symlink("real/games", t.Path("games"));
}

// The pairing of an echo whose directory, written in full, goes through a
// link to real/games.
std::string PairedThroughALink(const std::string& echoDir) {
  return "Pairing: each echo and the file area with its directory\n"
         "  GAMES     " +
         echoDir +
         "\n"
         "            -> Games (record 0)\n"
         "            AREA.DAT writes it real/games: the same directory, written\n"
         "              differently; VELDRO pairs them by the directory itself.\n";
}

// What VELDRO never writes over: the link LINK.SH to target.sh, AREA.DAT
// and TIC.CFG, the file-base program ./FBP and the .TIC file in/G.TIC.
void PathsVeldroLeavesAlone(CheckPosixSetup& t) {
  GamesOffHost(t);
  t.Write("target.sh", "echo old\n");
  ::symlink("target.sh", t.Path("LINK.SH").c_str());
  WriteScript(t.Path("FBP"), "exit 0\n");
}

// A file-base program ./FBP this user may not execute, and NOHASH, an
// executable without '#!', in a folder whose path has a length of its own,
// so that the line's breaks are written out. That folder's name.
std::string ProgramsThatCannotBeStarted(CheckPosixSetup& t) {
  GamesOffHost(t);
  t.Write("FBP", "#!/bin/sh\n");
  std::filesystem::permissions(
      t.Path("FBP"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string fixed = t.FixedFolder();
  t.Write(fixed + "/NOHASH", "echo no first line\n");
  std::filesystem::permissions(t.Path(fixed + "/NOHASH"), std::filesystem::perms::owner_all);
  return fixed;
}

// The problem with NOHASH where the start finds it as `found`: the path of
// a folder of FixedLength characters and its name, so the breaks are fixed.
std::string NeitherAProgramNorAScript(const std::string& found) {
  return "! the file-base program NOHASH is found as\n    " + found +
         ", but is\n"
         "    neither a program nor a script with a '#!' first line: the start fails.\n"
         "    VELDRO prints \"Return Code = -1\" and \"Errno = 8\", and no area is updated.\n"
         "    fix: begin the script with a line such as #!/bin/sh.\n";
}

// A script with CR LF line ends names "/bin/sh\r" as its interpreter, which
// the start does not find: for the log's run as for the batch file's.
void CrLfScript(CheckPosixSetup& t) {
  GamesOffHost(t);
  t.Write("CRLF", "#!/bin/sh\r\nexit 0\r\n");
  std::filesystem::permissions(t.Path("CRLF"), std::filesystem::perms::owner_all);
}
const std::vector<PartHolds> CrLfProblem = {
    {"The run",
     "! the file-base program ./CRLF is found as ./CRLF, a script whose '#!' line\n"
     "    names the interpreter /bin/sh\\x0D, which is not there: the line ends in a\n"
     "    carriage return (CR LF line ends), and the start takes it as part of the\n"
     "    name."},
    {"The run", "    fix: give the script LF line ends (sed -i 's/\\r$//' -- ./CRLF).\n"},
};

const std::vector<PosixSetup> PosixSetups = {
    // ---------------------------------------------------- pairing
    {.name = "CaseOnlyPairingWithAnAreaPathThatIsNotThere",
     .setup =
         [](CheckPosixSetup& t) {
           t.MakeDir("files/games");
           t.OneEcho("files/games", "FILES/GAMES");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"Pairing",
                "Pairing: each echo and the file area with its directory\n"
                "! GAMES     files/games\n"
                "            -> Games (record 0)\n"
                "            AREA.DAT writes it FILES/GAMES: VELDRO pairs them ignoring letter\n"
                "              case, but on this system names keep their case, and FILES/GAMES\n"
                "              does not exist: the file-base program looks for the files of\n"
                "              Games in a directory that is not there.\n"
                "            fix: write the directory the same way in both files: in TIC.CFG\n"
                "              line 1, FILES/GAMES, or in AREA.DAT, files/games.\n"}}},
    // The TIC processor hatches into Files/Games, which is not there.
    {.name = "MissingEchoDirectoryNamesTheSpellingThatExists",
     .setup =
         [](CheckPosixSetup& t) {
           t.MakeDir("files/games");
           t.OneEcho("Files/Games", "files/games");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"Pairing",
                "Pairing: each echo and the file area with its directory\n"
                "! GAMES     Files/Games\n"
                "            -> Games (record 0)\n"
                "            AREA.DAT writes it files/games: VELDRO pairs them ignoring letter\n"
                "              case, but on this system names keep their case: only files/games\n"
                "              exists, not Files/Games, so the echo's files do not land where\n"
                "              the file-base program looks for them.\n"
                "            fix: in TIC.CFG line 1, write the directory files/games.\n"
                "  echo directories that are not on disk:\n"
                "    GAMES: Files/Games (in another letter case it exists: files/games)\n"}}},
    // A link on the way, or as the echo's directory itself: the directory it
    // leads to is the one on disk.
    {.name = "LinkOnTheWayIsTheSameDirectoryOnDisk",
     .setup =
         [](CheckPosixSetup& t) {
           LinksToRealGames(t);
           t.OneEcho(t.Path("link/games"), "real/games");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Pairing", Expected([](const CheckPosixSetup& t) {
                  return PairedThroughALink(t.Path("link/games"));
                })}}},
    {.name = "LinkAsTheEchoDirectoryIsTheSameOnDisk",
     .setup =
         [](CheckPosixSetup& t) {
           LinksToRealGames(t);
           t.OneEcho(t.Path("games"), "real/games");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Pairing", Expected([](const CheckPosixSetup& t) {
                  return PairedThroughALink(t.Path("games"));
                })}}},

    // ---------------------------------------------------- the run
    // The line shown is the line VELDRO writes: each word quoted for sh.
    {.name = "BatchLineIsWrittenForSh",
     .setup =
         [](CheckPosixSetup& t) {
           GamesOffHost(t);
           t.WriteAreaDat({{"It's | $(touch pwned)", CheckPosixSetup::OffHost("/bbs/games")}});
         },
     .arguments = {"-iin", "-bUPDATE.SH", "-f/bin/sh"},
     .exitCode = 0,
     .parts = {{.title = "The run",
                .text = "The run VELDRO would make\n"
                        "  batch mode: VELDRO writes this line to UPDATE.SH:\n"
                        "    /bin/sh AREA.DAT 'It'\\''s | $(touch pwned)' \n",
                .before = "  the file-base program"}},
     .files = {{"UPDATE.SH"}, {"pwned"}}},
    // Paths VELDRO refuses to write: for the batch file a link, one of its
    // inputs, the program the start would find, a .TIC file of the inbound;
    // for the log, a link.
    {.name = "BatchFileThatIsALink",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-bLINK.SH"},
     .exitCode = 1,
     .holds = {{"The run",
                "! LINK.SH is not a plain file of its own (a link, FIFO or device), which"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "BatchFileThatIsAreaDat",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-b./AREA.DAT"},
     .exitCode = 1,
     .holds = {{"The run", "! ./AREA.DAT is AREA.DAT, which VELDRO never overwrites: VELDRO says"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "BatchFileThatIsTicCfg",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-bTIC.CFG"},
     .exitCode = 1,
     .holds = {{"The run", "! TIC.CFG is TIC.CFG, which VELDRO never overwrites: VELDRO says"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "BatchFileThatIsATicFileOfTheInbound",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-bin/G.TIC"},
     .exitCode = 1,
     .holds = {{"The run",
                "! in/G.TIC is a .TIC file of the inbound, which VELDRO never overwrites:"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "BatchFileThatIsTheFileBaseProgram",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-b./FBP"},
     .exitCode = 1,
     .holds = {{"The run",
                "! ./FBP is the file-base program, which VELDRO never overwrites: VELDRO says"}},
     .files = {{"target.sh", "echo old\n"}}},
    // A run that ends at the log before the batch file: the check asks the
    // batch file's question all the same.
    {.name = "BatchFileBehindALogThatEndsTheRun",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-lAREA.DAT", "-bin/G.TIC"},
     .exitCode = 1,
     .holds = {{"The run",
                "! in/G.TIC is a .TIC file of the inbound, which VELDRO never overwrites:"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "LogThatIsALink",
     .setup = PathsVeldroLeavesAlone,
     .arguments = {"-iin", "-f./FBP", "-lLINK.SH"},
     .exitCode = 1,
     .holds = {{"The run",
                "! the log LINK.SH is a symbolic link, which VELDRO never follows for its log:"}},
     .files = {{"target.sh", "echo old\n"}}},
    {.name = "ProgramThatMayNotBeExecuted",
     .setup = [](CheckPosixSetup& t) { ProgramsThatCannotBeStarted(t); },
     .arguments = {"-iin", "-f./FBP"},
     .exitCode = 1,
     .parts =
         {{.title = "The run",
           .text = "! the file-base program ./FBP is found as ./FBP, but cannot be started: it is\n"
                   "    not a file this user may execute. VELDRO prints \"Return Code = -1\" and\n"
                   "    \"Errno = 13\", and no area is updated.\n"
                   "    fix: make it executable (chmod +x -- ./FBP), or name another with -f.\n",
           .from = "! "}}},
    {.name = "ProgramThatIsNeitherAProgramNorAScript",
     .setup = [](CheckPosixSetup& t) { t.SearchIn(ProgramsThatCannotBeStarted(t)); },
     .arguments = {"-iin", "-fNOHASH"},
     .exitCode = 1,
     .parts = {{.title = "The run",
                .text = Expected([](const CheckPosixSetup& t) {
                  return NeitherAProgramNorAScript(t.Path(t.SearchFolder() + "/NOHASH"));
                }),
                .from = "! "}}},
    {.name = "ScriptWithCrLfLineEndsIsAProblemForTheLog",
     .setup = CrLfScript,
     .arguments = {"-iin", "-f./CRLF", "-l"},
     .exitCode = 1,
     .holds = CrLfProblem},
    {.name = "ScriptWithCrLfLineEndsIsAProblemForTheBatchFile",
     .setup = CrLfScript,
     .arguments = {"-iin", "-f./CRLF", "-bUPDATE.SH"},
     .exitCode = 1,
     .holds = CrLfProblem},
    // A folder its user may write but not search (no x bit): no log can be
    // made in it. Only a user who is not root meets that: as root the run is
    // another user's, for whom the bits of others count, else the test's own,
    // the owner's.
    {.name = "LogFolderWithoutTheSearchBit",
     .setup =
         [](CheckPosixSetup& t) {
           GamesOffHost(t);
           t.MakeDir("logs");
           ::chmod(t.Path("logs").c_str(), ::geteuid() == 0 ? 0776 : 0676);
         },
     .arguments = {"-iin", "-f/bin/sh", "-llogs/V.LOG"},
     .asUser = true,
     .skipReason = "root without setpriv writes into every folder",
     .restore = [](CheckPosixSetup& t) { ::chmod(t.Path("logs").c_str(), 0755); },
     .exitCode = 1,
     .holds = {{"The run",
                "! the log's folder logs cannot be written by this user: VELDRO says \"Error\n"
                "    opening logfile logs/V.LOG\" and ends with exit code 1 before it reads\n"
                "    anything.\n"}}},
    // Run as root, the check warns of a folder that belongs to another user:
    // that user may change its mode, and so replace the batch file.
    {.name = "FolderOfAnotherUser",
     .setup =
         [](CheckPosixSetup& t) {
           GamesOffHost(t);
           t.MakeDir("spool");
           ::chmod(t.Path("spool").c_str(), 0755);
           ASSERT_EQ(::chown(t.Path("spool").c_str(), 65534, 65534), 0);
         },
     .arguments = {"-iin", "-bspool/UPDATE.SH", "-f/bin/sh"},
     .onlyAsRoot = "only root can give a folder to another user",
     .exitCode = 1,
     .parts =
         {{.title = "The run",
           .text =
               "! the folder spool on the way to the batch file belongs to another user, user\n"
               "    nobody (65534), who may change it at will: that user can put a command of\n"
               "    their own into spool/UPDATE.SH before the script runs it.\n"
               "    fix: run VELDRO and this check as user nobody (65534), who owns the folder,\n"
               "      or keep the batch file in a folder of VELDRO's user's own.\n",
           .from = "! ",
           .names = {{"user nobody (65534)", Expected([](const CheckPosixSetup&) {
                        return CheckPosixSetup::UserNamed(65534);
                      })}}}}},

    // ---------------------------------------------------- inbound
    {.name = "TicFileThatCannotBeOpened",
     .setup =
         [](CheckPosixSetup& t) {
           GamesOffHost(t);
           t.Write("in/LOCKED.TIC", TicFileText("GAMES", "l.zip"));
           ::chmod(t.Path("in/LOCKED.TIC").c_str(), 0);
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .asUser = true,
     .skipReason = "root without setpriv reads every file",
     .exitCode = 1,
     .parts = {{"Inbound",
                "Inbound: in/ (VELDRO searches in/*.TIC)\n"
                "  2 .TIC files.\n"
                "  tag       files  what VELDRO does\n"
                "  GAMES         1  the area it updates: Games\n"
                "! LOCKED.TIC cannot be opened: Permission denied. VELDRO says \"Error opening\n"
                "    in/LOCKED.TIC!\" and goes on with the next file.\n"}}},
    // An inbound that may be listed but not searched (r without x): VELDRO
    // finds the .TIC file and cannot open it, so it is no "No files found.".
    {.name = "InboundThatMayBeReadButNotSearched",
     .setup =
         [](CheckPosixSetup& t) {
           GamesOffHost(t);
           t.Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
           ::chmod(t.Path("in").c_str(), 0644);
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .asUser = true,
     .skipReason = "root without setpriv searches every folder",
     .restore = [](CheckPosixSetup& t) { ::chmod(t.Path("in").c_str(), 0755); },
     .exitCode = 1,
     .parts = {{"Inbound",
                "Inbound: in/ (VELDRO searches in/*.TIC)\n"
                "  1 .TIC file.\n"
                "! G.TIC cannot be opened: Permission denied. VELDRO says \"Error opening\n"
                "    in/G.TIC!\" and goes on with the next file.\n"}},
     .absent = {"No files found"}},
};
INSTANTIATE_TEST_SUITE_P(PosixSetupsAndTheirReports, CheckPosixSetup,
                         ::testing::ValuesIn(PosixSetups),
                         [](const ::testing::TestParamInfo<PosixSetup>& row) {
                           return row.param.name;
                         });

// ------------------------------------------------------------ more than one run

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
  // The report's lines joined again where it wrapped them, so that a long
  // scratch path may end a line anywhere.
  const auto unwrapped = [](std::string text) {
    for (std::size_t at = text.find("\n    "); at != std::string::npos;
         at = text.find("\n    ", at)) {
      text.replace(at, 5, " ");
    }
    return text;
  };
  const ProgramResult r = Check({"-iin", "-bopen/link/UPDATE.SH", "-f/bin/sh"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::string run = unwrapped(Part(r.out, "The run"));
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
      unwrapped(Part(Check({"-iin", "-bsafe/link/UPDATE.SH", "-f/bin/sh"}).out, "The run"));
  EXPECT_NE(into.find("\n! the folder " + Path("open") + " on the way to the batch file"),
            std::string::npos)
      << into;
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
