// Pairing where file names keep their case: an echo keeps a record for a
// path in another letter case until one with its exact spelling comes, so
// more records are kept than there are echoes.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class PairingPosix : public VeldroRun {
 protected:
  // The batch file's line after a run in batch mode with one .TIC file for
  // GAMES, or the failure.
  std::string Batch(const std::string& echo, const std::vector<tools::AreaDatRecordText>& records) {
    Write("TIC.CFG", "AREA " + echo + " GAMES\r\n");
    WriteAreaDat(records);
    MakeDir("in");
    Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
    const ProgramResult r = Run({"-iin", "-bUPDATE.SH"});
    if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.err;
    return ReadText("UPDATE.SH");
  }
};

// A spelling in another case pairs only when the two are not two
// directories on disk: else the directory itself decides, and a record of
// another case that is not there, or is the same directory, still pairs.
TEST_F(PairingPosix, CaseOnlySpellingOfAnotherDirectoryDoesNotPair) {
  MakeDir("files/games");
  MakeDir("files/GAMES");
  MakeDir("linked/games");
  std::filesystem::create_directory_symlink("games", Path("linked/GAMES"));
  struct Case {
    std::string echo;
    std::vector<tools::AreaDatRecordText> records;
    std::string batch;
  };
  const std::vector<Case> cases = {
      {"files/games", {{"Upper", "files/GAMES"}}, ""},
      {"files/games", {{"Upper", "files/GAMES"}, {"Dotted", "files/./games"}}, "Dotted"},
      {"files/games", {{"Upper", "files/GAMES/"}, {"Lower", "files/games"}}, "Lower"},
      {"files/games", {{"Upper", "files/GAMES"}, {"Mixed", "files/Games"}}, "Mixed"},
      {"files/games", {{"Mixed", "files/gAmes"}, {"Lower", "files/games"}}, "Lower"},
      {"files/games/", {{"Mixed", "files/gAmes"}}, "Mixed"},
      {"files/Games", {{"Upper", "files/GAMES"}}, "Upper"},
      {"linked/games", {{"Upper", "linked/GAMES"}}, "Upper"},
      // The same directory in another case is a spelling, which wins over
      // an earlier record that is that directory only on disk.
      {"linked/games", {{"Dotted", "linked/./games"}, {"Upper", "linked/GAMES"}}, "Upper"},
      {"linked/GAMES", {{"Lower", "linked/games"}}, "Lower"},
  };
  for (const Case& c : cases) {
    std::string records;
    for (const tools::AreaDatRecordText& record : c.records) records += " " + record.path;
    EXPECT_EQ(Batch(c.echo, c.records), c.batch.empty() ? "" : "FBP AREA.DAT " + c.batch + " \n")
        << c.echo << " against" << records;
  }
}

// Each path is looked at on disk once in a run, whichever pass asks and
// however many records hold it: a mount that does not answer holds the run
// once, not once a record.
TEST_F(PairingPosix, EachPathIsLookedUpOnce) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  if (RunProgram("/usr/bin/strace", {"-o", Path("probe"), "/bin/true"}, options).exitCode != 0) {
    GTEST_SKIP() << "strace cannot trace here (ptrace not allowed)";
  }
  MakeDir("files/games");
  MakeDir("files/GAMES");
  MakeDir("files/other");
  MakeDir("in");
  // The echo pairs by no spelling: its directory is there, so every record
  // is looked at, the one of another case by both passes.
  Write("TIC.CFG", "AREA files/games GAMES\r\n");
  WriteAreaDat({{"Upper", "files/GAMES"},
                {"Other", "files/other"},
                {"Again", "files/other/"},
                {"Gone", "files/gone"},
                {"Gone2", "files/gone"}});
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  const ProgramResult r = RunProgram("/usr/bin/strace",
                                     {"-f", "-qq", "-o", Path("trace"), "-e", "trace=%stat,%file",
                                      VELDRO_BINARY, "-iin", "-bUPDATE.SH"},
                                     options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText("UPDATE.SH"), "");
  std::map<std::string, int> looks;
  const std::string trace = Read("trace");
  for (const std::string path : {"files/games", "files/GAMES", "files/other", "files/gone"}) {
    const std::string quoted = "\"" + path + "\"";
    for (std::size_t at = trace.find(quoted); at != std::string::npos;
         at = trace.find(quoted, at + 1)) {
      ++looks[path];
    }
    EXPECT_EQ(looks[path], 1) << path << "\n" << trace;
  }
}

// 499 echoes, most with a record in another case before their exact one:
// 831 records are kept, past the 500 the table starts with. Every third
// echo has its exact record only, so the exact records that pair lie at
// even and odd places of the table alike.
TEST_F(PairingPosix, TableOfKeptRecordsGrowsPastFiveHundred) {
  const int echoes = 499;
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  std::string line = "FBP AREA.DAT ";
  MakeDir("in");
  int kept = 0;
  for (int i = 0; i < echoes; ++i) {
    const std::string n = std::to_string(1000 + i);
    cfg += "AREA /bbs/echo" + n + " E" + n + "\r\n";
    if (i % 3 != 0) {
      records.push_back({"Variant" + n, "/BBS/ECHO" + n});
      ++kept;
    }
    records.push_back({"Exact" + n, "/bbs/echo" + n});
    ++kept;
    Write("in/E" + n + ".TIC", TicFileText("E" + n, n + ".zip"));
    line += "Exact" + n + " ";
  }
  ASSERT_EQ(kept, 831);
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);

  const ProgramResult r = Run({"-iin", "-bUPDATE.SH"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.SH"), line + "\n");
}

}  // namespace
}  // namespace veldro::testing
