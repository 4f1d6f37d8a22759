// The real veldro-fb-maximus as VELDRO's file-base program (-f), with an
// absolute AREA.DAT in a scratch system folder whose bin/fb is the stand-in
// fb: where fb runs, with which PRM and areas, what is refused before fb is
// started, and fb's exit code as VELDRO's Spawn Return Code. Last, a run
// with Maximus 3's own silt and fb where MAXIMUS_ROOT names its system folder.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

namespace fs = std::filesystem;

const std::string FbMaximus = FB_MAXIMUS_BINARY;

// VELDRO run from `run` with veldro-fb-maximus; PATH has only `path` (no fb
// of the machine's own), and MAXIMUS is set only where a case sets it.
class FbMaximusRun : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Without links: the stand-in records the folder it runs in as the system gives it.
  const fs::path base = fs::canonical(dir.path());
  const fs::path system = base / "max";
  const fs::path run = base / "run";
  const fs::path path = base / "path";
  const std::string areaDat = (system / "area.dat").string();
  const std::string prm = (system / "etc" / "max.prm").string();
  const std::string fb = (system / "bin" / "fb").string();

  void SetUp() override {
    for (const fs::path& folder : {system / "etc", system / "bin", run / "in", path}) {
      fs::create_directories(folder);
    }
    WriteFile(prm, "the test's PRM\n");
    fs::copy_file(FBSTANDIN_BINARY, fb);
  }

  // Areas Games, Utils and Docs; the first two got files.
  void MarkGamesAndUtils(const std::string& games = "Games") {
    WriteFile(areaDat,
              tools::BuildAreaDat(
                  {{games, "/bbs/games"}, {"Utils", "/bbs/utils"}, {"Docs", "/bbs/docs"}}));
    WriteFile((run / "TIC.CFG").string(),
              "AREA /bbs/games GAMES\r\nAREA /bbs/utils UTILS\r\nAREA /bbs/docs DOCS\r\n");
    WriteFile((run / "in" / "G.TIC").string(), TicFileText("GAMES", "g.zip"));
    WriteFile((run / "in" / "U.TIC").string(), TicFileText("UTILS", "u.zip"));
  }

  ProgramResult Veldro(const std::string& areaDatWord,
                       std::map<std::string, std::string> environment = {},
                       const std::string& fileBase = FbMaximus) {
    ProgramOptions options = InDirectory(run.string());
    environment.emplace("PATH", path.string());
    environment.emplace("MAXIMUS", "");
    options.environment = environment;
    return RunProgram(VELDRO_BINARY, {"-iin", "-l", "-f" + fileBase, "-a" + areaDatWord}, options);
  }

  static std::string Spawned(const std::string& areaDatWord, const std::string& names,
                             const std::string& fileBase = FbMaximus) {
    return "Spawn Command: " + fileBase + " " + areaDatWord + " " + names + " \n";
  }

  static std::string Failed(int code) {
    return "\nReturn Code = " + std::to_string(code) + "\nErrno = 0";
  }

  static const std::string& Opening() {
    static const std::string text =
        Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n";
    return text;
  }

  std::string SpawnReturn() const {
    const std::string log = MaskTimeStamps(ReadFile((run / "VELDRO.LOG").string()));
    const std::string mark = "VLDR Spawn Return Code (";
    const std::size_t at = log.find(mark);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  }

  // The stand-in's record: one line per run of it.
  static std::string Call(const fs::path& folder, const std::string& prmFile,
                          const std::vector<std::string>& words) {
    std::string line = folder.string() + "\t" + prmFile;
    for (const std::string& word : words) line += "\t" + word;
    return line + "\n";
  }

  std::string Calls(const fs::path& standInFolder) const {
    const std::string file = (standInFolder / "FB.CALLS").string();
    return FileExists(file) ? ReadFile(file) : std::string("(fb not started)");
  }
};

TEST_F(FbMaximusRun, FbRunsInTheSystemFolderWithItsPrmForTheMarkedAreas) {
  MarkGamesAndUtils();
  const ProgramResult r = Veldro(areaDat);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, Opening());
  EXPECT_EQ(r.out, Spawned(areaDat, "Games Utils"));
  EXPECT_EQ(Calls(system / "bin"), Call(system, prm, {"Games", "Utils"}));
  EXPECT_EQ(SpawnReturn(), "VLDR Spawn Return Code (0), errno (0)");
}

// What the program is for: VELDRO's line given to fb itself makes fb read
// the AREA.DAT path as a switch, show its usage and end with 1.
TEST_F(FbMaximusRun, VeldrosLineStraightToFbIsReadAsASwitch) {
  MarkGamesAndUtils();
  const ProgramResult r = Veldro(areaDat, {}, fb);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Opening());
  const std::string spawned = Spawned(areaDat, "Games Utils", fb);
  EXPECT_TRUE(r.out.starts_with(spawned + "usage: fb switches [area ...]")) << r.out;
  EXPECT_TRUE(r.out.ends_with(Failed(1))) << r.out;
  EXPECT_EQ(Calls(system / "bin"), "(fb not started)");
}

TEST_F(FbMaximusRun, MaximusSetWinsOverTheSystemFoldersPrm) {
  MarkGamesAndUtils();
  const std::string own = (base / "sysop" / "own.prm").string();
  const ProgramResult r = Veldro(areaDat, {{"MAXIMUS", own}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, Opening());
  EXPECT_EQ(Calls(system / "bin"), Call(system, own, {"Games", "Utils"}));
}

TEST_F(FbMaximusRun, WithoutBinFbAndEtcPrmFbAlongPathAndMaxPrmOfTheSystemFolder) {
  MarkGamesAndUtils();
  fs::remove(fb);
  fs::remove(prm);
  const std::string beside = (system / "max.prm").string();
  WriteFile(beside, "the test's PRM\n");
  fs::copy_file(FBSTANDIN_BINARY, path / "fb");
  const ProgramResult r = Veldro(areaDat);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, Opening());
  EXPECT_EQ(Calls(path), Call(system, beside, {"Games", "Utils"}));
}

TEST_F(FbMaximusRun, ARelativeAreaDatIsRefusedAndFbNotStarted) {
  MarkGamesAndUtils();
  const ProgramResult r = Veldro("../max/area.dat");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Opening() +
                       "veldro-fb-maximus: ../max/area.dat is a relative path\n"
                       "veldro-fb-maximus: name AREA.DAT with its folder from the root (VELDRO "
                       "-a/bbs/max/area.dat): fb runs in the system folder that holds it, not "
                       "where VELDRO started\n");
  EXPECT_EQ(r.out, Spawned("../max/area.dat", "Games Utils") + Failed(2));
  EXPECT_EQ(Calls(system / "bin"), "(fb not started)");
  EXPECT_EQ(SpawnReturn(), "VLDR Spawn Return Code (2), errno (0)");
}

struct Unfit {
  std::string name;
  std::string why;
};

TEST_F(FbMaximusRun, AnAreaFbWouldReadAsASwitchOrAWildcardIsRefusedAndNothingStarted) {
  const Unfit cases[] = {
      {"-x", "the area -x begins with '-': fb would read it as a switch"},
      {"DOS.*",
       "the area DOS.* holds a wildcard ('*' or '?'): fb would update every area it matches"},
  };
  for (const Unfit& c : cases) {
    MarkGamesAndUtils(c.name);
    const ProgramResult r = Veldro(areaDat);
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.err, Opening() + "veldro-fb-maximus: " + c.why +
                         "\nveldro-fb-maximus: nothing is started\n");
    EXPECT_EQ(r.out, Spawned(areaDat, c.name + " Utils") + Failed(2));
    EXPECT_EQ(Calls(system / "bin"), "(fb not started)") << c.name;
  }
}

TEST_F(FbMaximusRun, FbsExitCodeIsVeldrosSpawnReturnCode) {
  MarkGamesAndUtils();
  WriteFile((system / "bin" / "EXIT").string(), "3");
  const ProgramResult r = Veldro(areaDat);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Opening());
  EXPECT_EQ(r.out, Spawned(areaDat, "Games Utils") + Failed(3));
  EXPECT_EQ(SpawnReturn(), "VLDR Spawn Return Code (3), errno (0)");
  EXPECT_EQ(Calls(system / "bin"), Call(system, prm, {"Games", "Utils"}));
}

TEST_F(FbMaximusRun, NoFbIs127AndAnFbThatMayNotRunIs126) {
  MarkGamesAndUtils();
  fs::remove(fb);
  ProgramResult r = Veldro(areaDat);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Opening() + "veldro-fb-maximus: cannot start fb: " + fb +
                       " is not there, nor is fb along PATH: No such file or directory\n");
  EXPECT_EQ(r.out, Spawned(areaDat, "Games Utils") + Failed(127));
  EXPECT_EQ(SpawnReturn(), "VLDR Spawn Return Code (127), errno (0)");

  // No execute bit: not even root may start it.
  WriteFile(fb, "not a program\n");
  fs::permissions(fb, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(run / "VELDRO.LOG");
  r = Veldro(areaDat);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Opening() + "veldro-fb-maximus: cannot start " + fb + ": Permission denied\n");
  EXPECT_EQ(r.out, Spawned(areaDat, "Games Utils") + Failed(126));
  EXPECT_EQ(SpawnReturn(), "VLDR Spawn Return Code (126), errno (0)");
}

struct Alone {
  std::vector<std::string> arguments;
  int exitCode;
  std::string out;
  std::string err;
};

TEST_F(FbMaximusRun, AloneItsVersionUsageAndNoArea) {
  const Alone cases[] = {
      {{"--version"}, 0, "veldro-fb-maximus " VELDRO_VERSION "\n", ""},
      {{}, 2, "", "usage: veldro-fb-maximus AREA.DAT [AREA...]\n"},
      {{areaDat}, 0, "veldro-fb-maximus: no area to update: fb is not started\n", ""},
  };
  for (const Alone& c : cases) {
    const ProgramResult r = RunProgram(FbMaximus, c.arguments, InDirectory(run.string()));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.out << c.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(Calls(system / "bin"), "(fb not started)");
}

// --- Maximus 3 itself ---------------------------------------------------------

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every `from` in `text` made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A file area of filearea.ctl whose files are in `folder`.
std::string FileArea(const std::string& name, const std::string& description,
                     const fs::path& folder) {
  return "FileArea " + name + "\n        ACS      Demoted\n        Desc     " + description +
         "\n        Download " + folder.string() + "/\nEnd FileArea\n";
}

// A copy of the installed system in a scratch folder, its control files
// made to name the copy, and two file areas of the test's own in place of
// the system's: Games, which gets a file by TIC, and Utils. silt compiles
// it (area.dat too, with -2a), VELDRO runs veldro-fb-maximus, and fb builds
// the file base of Games, and only of Games.
TEST(FbMaximusWithMaximus, FbBuildsTheFileBaseOfTheAreaThatGotAFile) {
  const char* given = std::getenv("MAXIMUS_ROOT");
  if (given == nullptr || *given == '\0') {
    GTEST_SKIP() << "MAXIMUS_ROOT is not set: it names the system folder of an installed "
                    "Maximus 3 (with bin/silt, bin/fb and etc/max.ctl)";
  }
  ScratchDir dir;
  const fs::path base = fs::canonical(dir.path());
  const fs::path root = fs::canonical(given);
  const fs::path system = base / "max";
  fs::copy(root, system, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // The control files name the system folder as MAXIMUS_ROOT gives it, or as
  // it is without links.
  std::string spelled = given;
  while (spelled.size() > 1 && spelled.back() == '/') spelled.pop_back();
  for (const auto& entry : fs::recursive_directory_iterator(system / "etc")) {
    if (!entry.is_regular_file() || Lower(entry.path().extension().string()) != ".ctl") continue;
    const std::string file = entry.path().string();
    std::string text = Replaced(ReadFile(file), spelled, system.string());
    if (root.string() != spelled) text = Replaced(text, root.string(), system.string());
    WriteFile(file, text);
  }
  const fs::path games = system / "files" / "games";
  const fs::path utils = system / "files" / "utils";
  fs::create_directories(games);
  fs::create_directories(utils);
  ASSERT_TRUE(FileExists((system / "etc" / "filearea.ctl").string()))
      << root << " has no etc/filearea.ctl, where its file areas are set";
  WriteFile((system / "etc" / "filearea.ctl").string(),
            FileArea("Games", "Games of the test", games) + "\n" +
                FileArea("Utils", "Utilities of the test", utils));
  // Upper-case names: fb on Linux looks a listed name up upper-cased.
  WriteFile((games / "GAME.ZIP").string(), "a game\n");
  WriteFile((games / "files.bbs").string(), "GAME.ZIP  A game that came by TIC\n");
  WriteFile((utils / "UTIL.ZIP").string(), "a utility\n");
  WriteFile((utils / "files.bbs").string(), "UTIL.ZIP  A utility that was there\n");
  fs::remove(system / "area.dat");

  ProgramOptions inSystem = InDirectory(system.string());
  inSystem.environment["MAXIMUS"] = "";
  const ProgramResult silt =
      RunProgram((system / "bin" / "silt").string(), {"etc/max", "-2a"}, inSystem);
  ASSERT_EQ(silt.exitCode, 0) << silt.out << silt.err;
  const std::string areaDat = (system / "area.dat").string();
  ASSERT_TRUE(FileExists(areaDat)) << "silt -2a wrote no area.dat:\n" << silt.out;

  const fs::path run = base / "run";
  fs::create_directories(run / "in");
  WriteFile((run / "TIC.CFG").string(),
            "AREA " + games.string() + " GAMES\r\nAREA " + utils.string() + " UTILS\r\n");
  WriteFile((run / "in" / "G.TIC").string(), TicFileText("GAMES", "GAME.ZIP"));
  ProgramOptions inRun = InDirectory(run.string());
  inRun.environment["MAXIMUS"] = "";
  const ProgramResult r =
      RunProgram(VELDRO_BINARY, {"-iin", "-f" + FbMaximus, "-a" + areaDat}, inRun);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // silt may store the area's name in another letter case; fb takes any.
  const std::string spawned = "Spawn Command: " + FbMaximus + " " + areaDat + " Games \n";
  EXPECT_TRUE(Lower(r.out).starts_with(Lower(spawned))) << r.out;
  ASSERT_TRUE(FileExists((games / "files.dat").string())) << r.out << r.err;
  EXPECT_NE(Lower(ReadFile((games / "files.dat").string())).find("game.zip"), std::string::npos);
  EXPECT_FALSE(FileExists((utils / "files.dat").string()));
}

}  // namespace
}  // namespace veldro::testing
