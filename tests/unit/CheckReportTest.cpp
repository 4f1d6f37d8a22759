// The report built from facts made by hand: the choices the end-to-end
// tests cannot reach on one system, and the counting of problems.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "check/Render.h"
#include "check/Report.h"

namespace veldro {
namespace {

class ReportOf : public ::testing::Test {
 protected:
  SetupFacts facts;

  void SetUp() override {
    facts.reached = SetupFacts::Reached::All;
    facts.arguments = ReadArguments({"-iin"}, {});
    facts.run.settings = facts.arguments.outcome.settings;
    ApplyDefaults(facts.run.settings);
    facts.ticCfg.path = "TIC.CFG";
    facts.areaDat.path = "AREA.DAT";
    facts.areaDat.read = true;
    facts.areaDat.recordLength = 1120;
    facts.inbound.directory = "in/";
    facts.inbound.pattern = "in/*.TIC";
    facts.inbound.onDisk.kind = PathKind::Directory;
    facts.inbound.readable = true;
    facts.run.program.path = "/bbs/FBP";
  }

  EchoFacts& Echo(const std::string& tag, const std::string& dir) {
    EchoFacts echo;
    echo.tag = tag;
    echo.dir = dir;
    echo.place.line = static_cast<int>(facts.ticCfg.echoes.size()) + 1;
    echo.place.chunk = echo.place.line;
    echo.onDisk.kind = PathKind::Directory;
    facts.ticCfg.echoes.push_back(echo);
    facts.ticCfg.result.echoes = facts.ticCfg.echoes.size();
    return facts.ticCfg.echoes.back();
  }

  RecordFacts& Record(const std::string& name, const std::string& path) {
    RecordFacts record;
    record.number = facts.areaDat.records.size();
    record.name = name;
    record.path = path;
    record.hasPath = !path.empty();
    record.onDisk.kind = PathKind::Directory;
    facts.areaDat.records.push_back(record);
    if (record.hasPath) ++facts.areaDat.withPath;
    return facts.areaDat.records.back();
  }

  void Waiting(const std::string& tag, std::optional<std::string> updates = std::nullopt) {
    facts.inbound.searched = true;
    TicFileFacts file;
    file.name = tag + ".TIC";
    file.opened = true;
    file.tags = {tag};
    facts.inbound.files.push_back(file);
    facts.inbound.tags.push_back({tag, 1, std::move(updates)});
  }

  std::string Part(const std::string& title) const {
    const std::string text = RenderReport(BuildReport(facts), false);
    const std::size_t start = text.find("\n" + title);
    if (start == std::string::npos) return "<no part " + title + ">";
    return text.substr(start + 1, text.find("\n\n", start + 1) - start);
  }
};

TEST_F(ReportOf, NearestIsTheSameSpellingBeforeTheDeepestParent) {
  Echo("NEW", "/bbs/files/games/new");
  Record("Files", "/bbs");
  Record("Games", "/bbs/files/games");
  Record("Other", "/bbs/files/other");
  EXPECT_NE(Part("Pairing").find("nearest AREA.DAT path: /bbs/files/games (record 1, Games)\n"
                                 "            the echo's directory is inside that area's"),
            std::string::npos)
      << Part("Pairing");
  Record("New", "/bbs/files//games/new");
  EXPECT_NE(Part("Pairing").find("nearest AREA.DAT path: /bbs/files//games/new (record 3, New)\n"
                                 "            the same directory written another way: AREA.DAT"),
            std::string::npos)
      << Part("Pairing");
}

TEST_F(ReportOf, NearestChildIsTheShallowestAndTheLowerRecordBreaksATie) {
  Echo("FILES", "/bbs/files");
  Record("Deep", "/bbs/files/games/new");
  Record("Games", "/bbs/files/games");
  Record("Util", "/bbs/files/util");
  EXPECT_NE(Part("Pairing").find("nearest AREA.DAT path: /bbs/files/games (record 1, Games)"),
            std::string::npos)
      << Part("Pairing");
}

TEST_F(ReportOf, FarSiblingIsNoNearMiss) {
  Echo("NODES", "/bbs/files/nodelist");
  Record("Games", "/bbs/files/games");
  EXPECT_NE(Part("Pairing").find("no AREA.DAT path is near it."), std::string::npos)
      << Part("Pairing");
}

TEST_F(ReportOf, WhereNamesIgnoreCaseTwoSpellingsAreOne) {
  facts.fileNamesIgnoreCase = true;
  EchoFacts& echo = Echo("UTIL", "C:\\FILES\\UTIL");
  echo.record = 0;
  Record("Utilities", "c:\\files\\util").onDisk.kind = PathKind::Missing;
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTIL      C:\\FILES\\UTIL\n"
            "            -> Utilities (record 0)\n"
            "            AREA.DAT writes it c:\\files\\util: the same, as names here ignore\n"
            "              letter case.\n");
  EXPECT_EQ(BuildReport(facts).exitCode, 0);
}

TEST_F(ReportOf, CaseOnlySpellingsOfOneDirectoryOnDiskAreFine) {
  EchoFacts& echo = Echo("UTIL", "/bbs/util");
  echo.record = 0;
  echo.onDisk.known = true;
  echo.onDisk.identity = {1, 42};
  RecordFacts& record = Record("Utilities", "/BBS/UTIL");
  record.onDisk.known = true;
  record.onDisk.identity = {1, 42};  // a file system that ignores case
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTIL      /bbs/util\n"
            "            -> Utilities (record 0)\n");
}

TEST_F(ReportOf, OneProblemInTwoPartsCountsOnce) {
  Echo("HOLD", "/bbs/hold");
  Waiting("HOLD");
  const Report report = BuildReport(facts);
  EXPECT_EQ(report.problems, 1u);
  EXPECT_EQ(report.exitCode, 1);
  const std::string text = RenderReport(report, false);
  EXPECT_NE(text.find("! HOLD      /bbs/hold\n"), std::string::npos) << text;
  EXPECT_NE(text.find("! HOLD          1  not updated: the echo has no file area\n"),
            std::string::npos)
      << text;
}

TEST_F(ReportOf, UnpairedEchoWithoutFilesIsNoProblem) {
  Echo("HOLD", "/bbs/hold");
  EXPECT_EQ(BuildReport(facts).exitCode, 0);
}

TEST_F(ReportOf, DuplicateTagOfOneAreaIsInformation) {
  Echo("UTIL", "/bbs/util").record = 0;
  Echo("UTIL", "/bbs/util").record = 0;
  Record("Utilities", "/bbs/util");
  const Report report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 0);
  EXPECT_NE(Part("Pairing").find("  echoes that share a directory (information: each pairs with "
                                 "the area of that\n    directory):\n"
                                 "    UTIL, UTIL: /bbs/util, Utilities\n"),
            std::string::npos)
      << Part("Pairing");
}

// Two echoes whose directories differ in case share one only where names
// ignore case.
TEST_F(ReportOf, DirectoriesInTwoCasesAreSharedOnlyWhereNamesIgnoreCase) {
  Echo("DOSNEW", "/bbs/Dos").record = 1;
  Echo("DOSOLD", "/bbs/dos").record = 0;
  Record("Dos Files", "/bbs/dos");
  Record("Dos New", "/bbs/Dos");
  EXPECT_EQ(Part("Pairing").find("echoes that share a directory"), std::string::npos)
      << Part("Pairing");
  facts.fileNamesIgnoreCase = true;
  EXPECT_NE(Part("Pairing").find("    DOSNEW, DOSOLD: /bbs/Dos"), std::string::npos)
      << Part("Pairing");
}

TEST_F(ReportOf, NamelessAreaAndAreasNoEchoFeeds) {
  Echo("UTIL", "/bbs/util").record = 0;
  Record("", "/bbs/util");
  Record("Twin", "/BBS/UTIL");
  Record("", "");
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTIL      /bbs/util\n"
            "            -> record 0, a file area without a name: VELDRO leaves the echo out\n"
            "  file areas no echo feeds (information):\n"
            "    Twin (record 1): /BBS/UTIL, the path of record 0, which VELDRO takes first\n"
            "    record 2: no file path, so it never pairs\n");
}

struct ProgramCase {
  bool batch;
  ProgramLookup lookup;
  std::string text;  // the program's lines of the run part
  int exitCode;
};

TEST_F(ReportOf, WhatIsSaidOfTheProgram) {
  const std::vector<ProgramCase> cases = {
      {false,
       {"C:\\BBS\\FBP.bat", "C:\\WINDOWS\\cmd.exe", 0},
       "  the file-base program FBP is found as C:\\BBS\\FBP.bat, run through\n"
       "    C:\\WINDOWS\\cmd.exe, and can be started.\n",
       0},
      {false,
       {"C:\\BBS\\FBP.bat", "", ENOENT},
       "! the file-base program FBP is found as C:\\BBS\\FBP.bat, but the command\n"
       "    interpreter that runs it (COMSPEC, else cmd.exe along PATH) is not. VELDRO\n"
       "    prints \"Return Code = -1\" and \"Errno = 2\", and no area is updated.\n",
       1},
      {true,
       {"", "", ENOENT},
       "  the file-base program FBP is not found. (In batch mode VELDRO does not start\n"
       "    it; the script that runs the batch file must find it.)\n"
       "    fix: give its full path with -f, or put its folder on PATH.\n",
       0},
  };
  for (const ProgramCase& c : cases) {
    facts.run.program = c.lookup;
    facts.run.settings.batchFileName = c.batch ? "UP.BAT" : "";
    facts.run.batchFolderOnDisk.kind = PathKind::Directory;
    facts.run.batchFolderWritable = true;
    const std::string run = Part("The run");
    const std::size_t start = run.find("the file-base program") - 2;
    const std::size_t end = run.find("\n  the batch file");
    EXPECT_EQ(run.substr(start, end == std::string::npos ? end : end + 1 - start), c.text) << run;
    EXPECT_EQ(BuildReport(facts).exitCode, c.exitCode) << run;
  }
}

TEST_F(ReportOf, QuietKeepsOnlyProblemsUnderTheirTitles) {
  Echo("UTIL", "/bbs/util").record = 0;
  Record("Utilities", "/bbs/util");
  Waiting("UTIL", "Utilities");
  Waiting("NEW");
  facts.run.program.error = ENOENT;
  facts.run.program.path.clear();
  EXPECT_EQ(RenderReport(BuildReport(facts), true),
            "Inbound: in/ (VELDRO searches in/*.TIC)\n"
            "! NEW           1  not updated: the tag is not in TIC.CFG\n"
            "                   fix: to have VELDRO update a file area for it, add an AREA\n"
            "                     line with its directory and the tag NEW to TIC.CFG.\n"
            "\n"
            "The run VELDRO would make\n"
            "! the file-base program FBP is not found. VELDRO prints \"Return Code = -1\" and\n"
            "    \"Errno = 2\", and no area is updated.\n"
            "    fix: give its full path with -f, or put its folder on PATH.\n"
            "\n"
            "2 problems\n");
}

TEST_F(ReportOf, StopsAreExitCode2) {
  facts.reached = SetupFacts::Reached::Arguments;
  facts.ticCfg.result.outcome = TicCfgResult::Outcome::CannotOpen;
  facts.ticCfg.result.error = ENOENT;
  Report report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 2);
  EXPECT_EQ(report.stop, "TIC.CFG cannot be read");
  EXPECT_EQ(report.sections.size(), 2u);

  facts = SetupFacts{};
  facts.arguments = ReadArguments({"-q"}, {});
  report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 2);
  EXPECT_EQ(report.stop, "usage error: unknown switch -q");
}

TEST(WrapText, Table) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", 20, {"  "}},
      {"one two three", 20, {"  one two three"}},
      {"one two three four", 14, {"  one two", "    three four"}},
      {"exactly fourteen", 16, {"  exactly", "    fourteen"}},
      {"a verylongwordthatdoesnotfit b", 10, {"  a", "    verylongwordthatdoesnotfit", "    b"}},
      // a run of blanks inside a message stays, and is never a place to break
      {"reached!  Aborting... now", 12, {"  reached!  Aborting...", "    now"}},
      {"  leading and trailing  ", 30, {"  leading and trailing"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, 2, 4, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace veldro
