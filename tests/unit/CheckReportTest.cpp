// The report built from facts made by hand: the choices the end-to-end
// tests cannot reach on one system, and the counting of problems.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "check/NearMiss.h"
#include "check/Render.h"
#include "check/Report.h"

namespace veldro {
namespace {

// Takes text that ends in a newline, as a rendered report does: end is the index of that last
// newline, and the search for the one before it starts at end - 1. For "a\n\n2 problems\n" end is
// 13 and the newline before is at 2, so the ten characters from 3 on come back. With no earlier
// newline, npos + 1 wraps to 0 and the whole line is taken.
std::string LastLineOf(const std::string& text) {
  const std::size_t end = text.size() - 1;
  return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

// A fixture that starts from a setup with nothing wrong in it and lets each test spoil the one
// thing it is about. The helpers fill the lists and the counters beside them together, because
// BuildReport gets both and a test that pushed to a list by hand would leave them at odds. No disk
// is read here, so paths such as /bbs/util need not exist.
class ReportOf : public ::testing::Test {
 protected:
  SetupFacts facts;

  // Every part is marked as read and found, so a problem in a report comes from what the test
  // itself adds. A test that wants a stop or a failure has to undo the matching line.
  void SetUp() override {
    facts.reached = SetupFacts::Reached::All;
    facts.arguments = ReadArguments({"-iin"}, {});
    // The settings come from really reading -iin and then filling in the defaults, so they agree
    // with facts.arguments. The inbound's texts below are written by hand instead, which keeps the
    // expected output the same whatever separator the platform adds to "in".
    facts.run.settings = facts.arguments.outcome.settings;
    ApplyDefaults(facts.run.settings);
    facts.ticCfg.path = "TIC.CFG";
    facts.ticCfg.read = true;
    facts.areaDat.path = "AREA.DAT";
    facts.areaDat.read = true;
    facts.areaDat.recordLength = 1120;
    facts.inbound.directory = "in/";
    facts.inbound.pattern = "in/*.TIC";
    facts.inbound.onDisk.kind = PathKind::Directory;
    facts.inbound.readable = true;
    facts.run.program.path = "/bbs/FBP";
  }

  // Adds an echo that pairs with nothing yet; Paired gives it a record. The reference points into
  // the list, and a later push_back may move the elements, so finish with it before the next Echo
  // call or go back through facts.ticCfg.echoes by index.
  EchoFacts& Echo(const std::string& tag, const std::string& dir) {
    EchoFacts echo;
    echo.tag = tag;
    echo.dir = dir;
    echo.writtenDir = dir;
    echo.place.line = static_cast<int>(facts.ticCfg.echoes.size()) + 1;
    echo.place.chunk = echo.place.line;
    echo.onDisk.kind = PathKind::Directory;
    facts.ticCfg.echoes.push_back(echo);
    // The result carries its own count of echoes, which has to stay in step with the list.
    facts.ticCfg.result.echoes = facts.ticCfg.echoes.size();
    return facts.ticCfg.echoes.back();
  }

  // Builds a record without adding it to the facts, so a near miss can hold a copy of one. An
  // empty path means a record without a path, and hasPath follows from that. The directory counts
  // as there until a test changes onDisk.
  static RecordFacts MakeRecord(std::size_t number, const std::string& name,
                                const std::string& path) {
    RecordFacts record;
    record.number = number;
    record.name = name;
    record.path = path;
    record.storedPath = path;
    record.hasPath = !path.empty();
    record.onDisk.kind = PathKind::Directory;
    return record;
  }

  // The next record of AREA.DAT, one that echo `echo` pairs with.
  RecordFacts& Paired(EchoFacts& echo, const std::string& name, const std::string& path) {
    // Record numbers start at 0 and are shared with Unfed through the one counter, so a Paired
    // call followed by an Unfed call makes records 0 and 1. Expected texts such as "(record 0)"
    // therefore depend on the order of the calls.
    const std::size_t number = facts.areaDat.records++;
    if (!path.empty()) ++facts.areaDat.withPath;
    // The echo keeps the record's number, not a pointer to it, so two echoes can share one record
    // by holding the same number.
    echo.record = number;
    return facts.areaDat.paired[number] = MakeRecord(number, name, path);
  }

  // The next record of AREA.DAT, one that no echo feeds.
  RecordFacts& Unfed(const std::string& name, const std::string& path) {
    const std::size_t number = facts.areaDat.records++;
    if (!path.empty()) ++facts.areaDat.withPath;
    // The count is kept apart from the list because the list may hold fewer records than there
    // are; the test of areas no echo feeds raises the count alone to get the "more records" line.
    ++facts.areaDat.unpairedRecordCount;
    facts.areaDat.unpairedRecords.push_back(MakeRecord(number, name, path));
    return facts.areaDat.unpairedRecords.back();
  }

  // One TIC file waits for the tag. An area name in updates says which file area it will update;
  // without one the file updates nothing. Each call adds a row of its own, so a second call with
  // the same tag makes two rows of one file, not one row of two.
  void Waiting(const std::string& tag, std::optional<std::string> updates = std::nullopt) {
    facts.inbound.searched = true;
    ++facts.inbound.ticFiles;
    facts.inbound.tags.push_back({tag, 1, std::move(updates), 0});
    // Reaches just the echoes that exist at this moment, so call Echo first. A tag that matches
    // none of them stands for files whose tag is not in TIC.CFG, which some tests want.
    for (EchoFacts& echo : facts.ticCfg.echoes) {
      if (echo.tag == tag) ++echo.filesWaiting;
    }
  }

  std::string Text() const { return RenderReport(BuildReport(facts), false); }

  // Cuts one section out of the full report, from its title to the newline before the next blank
  // line. The title is matched at the start of a line and may be just its first words: "The run"
  // finds "The run VELDRO would make".
  std::string Part(const std::string& title) const {
    const std::string text = Text();
    const std::size_t start = text.find("\n" + title);
    if (start == std::string::npos) return "<no part " + title + ">";
    // The match begins at the newline before the title, hence start + 1. If that newline is at 2
    // and the blank line's first newline at 9, seven characters from 3 on are taken, the closing
    // newline among them. For the last section the search gives npos, and substr stops at the end
    // of the text.
    return text.substr(start + 1, text.find("\n\n", start + 1) - start);
  }
};

// The near misses of one echo, as the finder keeps them from records offered in order.
std::vector<std::string> NearestNames(const std::string& dir,
                                      const std::vector<std::string>& paths) {
  // The finder takes a list of directories and answers by position in it, so with a single
  // directory the answer is at index 0.
  NearMissFinder finder({dir});
  for (std::size_t i = 0; i < paths.size(); ++i) {
    RecordFacts record;
    record.number = i;
    // The name carries the position, so "r2" in an expected list is the third path offered, and
    // the list shows the ranking apart from the order of offering.
    record.name = "r" + std::to_string(i);
    record.path = paths[i];
    record.hasPath = true;
    finder.Offer(record);
  }
  std::vector<std::string> names;
  for (const NearMiss& miss : finder.Of(0)) names.push_back(miss.record.name);
  return names;
}

// The paths are offered in an order that differs from the expected one wherever ranking matters,
// so a finder that just kept them as they came would fail. In the last case four parents qualify
// and the shallowest, r0, is dropped, while /x is no parent at all.
TEST(NearMissFinder, RanksAndKeepsTheBestFew) {
  struct Case {
    const char* what;
    std::string dir;
    std::vector<std::string> paths;
    std::vector<std::string> nearest;
  };
  const std::vector<Case> cases = {
      {"the deepest parent before a shallower one",
       "/bbs/files/games/new",
       {"/bbs", "/bbs/files/games", "/bbs/files/other"},
       {"r1", "r0"}},
      {"the same spelling before any parent",
       "/bbs/files/games/new",
       {"/bbs", "/bbs/files/games", "/bbs/files//games/new"},
       {"r2", "r1", "r0"}},
      {"the shallowest child, the lower record breaking a tie",
       "/bbs/files",
       {"/bbs/files/games/new", "/bbs/files/games", "/bbs/files/util"},
       {"r1", "r2", "r0"}},
      {"a sibling a few edits away", "/bbs/files/gmaes", {"/bbs/files/games"}, {"r0"}},
      {"a far sibling is none", "/bbs/files/nodelist", {"/bbs/files/games"}, {}},
      {"at most three",
       "/a/b/c/d/e",
       {"/a", "/a/b", "/a/b/c", "/a/b/c/d", "/x"},
       {"r3", "r2", "r1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestNames(c.dir, c.paths), c.nearest) << c.what;
}

#if !defined(_WIN32)
// Where names keep their case, only a record of another directory that is
// there, spelled as the echo's in another letter case, is the one it is
// kept apart from: not a link to the echo's own, nor a path not there.
TEST(FirstOtherDirectory, CaseOnlyRecordIsOfAnotherDirectory) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir / "games");
  std::filesystem::create_directories(dir / "GAMES");
  // The target is relative to the folder that holds the link, so Games leads to the games
  // directory beside it.
  std::filesystem::create_directory_symlink("games", dir / "Games");
  // Each call makes a new finder and new lookups, so the answer rests on the single record offered
  // and not on one from an earlier call.
  const auto found = [&dir](const std::string& path) {
    PathLookups lookups;
    NearMissFinder finder({dir / "games"});
    RecordFacts record;
    record.name = "Area";
    record.path = dir / path;
    record.hasPath = true;
    finder.Offer(record);
    return FirstOtherDirectory(finder.OtherCasesOf(0), InspectPath(dir / "games"), lookups)
        .has_value();
  };
  EXPECT_TRUE(found("GAMES"));
  EXPECT_FALSE(found("Games")) << "a link to the echo's own directory";
  EXPECT_FALSE(found("gAMES")) << "not there";
  EXPECT_FALSE(found("games")) << "the same spelling";
}
#endif

TEST_F(ReportOf, WhereNamesIgnoreCaseTwoSpellingsAreOne) {
  // The letter-case rule is a fact handed to the report, not asked of the system, so the Windows
  // behaviour is tested wherever the tests run.
  facts.fileNamesIgnoreCase = true;
  EchoFacts& echo = Echo("UTIL", "C:\\FILES\\UTIL");
  // With the record's directory marked missing, the disk cannot show that the two paths are one
  // place; the letter-case rule has to do it.
  Paired(echo, "Utilities", "c:\\files\\util").onDisk.kind = PathKind::Missing;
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
  echo.onDisk.known = true;
  // Equal identities on both sides are what say that this is one directory; the values have no
  // other meaning. The ignore-case fact stays unset here, unlike in the test before, so without
  // these lines the spellings would count as two directories.
  echo.onDisk.identity = {1, 42};
  RecordFacts& record = Paired(echo, "Utilities", "/BBS/UTIL");
  record.onDisk.known = true;
  record.onDisk.identity = {1, 42};  // a file system that ignores case
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTIL      /bbs/util\n"
            "            -> Utilities (record 0)\n");
}

// A pair VELDRO made by the directory itself, its spellings apart. (On
// Windows a path without its drive depends on the current one: C:/b there.)
TEST_F(ReportOf, PairByTheDirectoryItselfIsInformation) {
  const std::string bbs = testing::OnWindows ? "C:/b" : "/bbs";
  // The same pair of spellings, a doubled slash against a single one, is a problem in
  // OnlyAFixThatPairsIsOffered. The difference is that here the echo has a record, so the spelling
  // is merely mentioned.
  Paired(Echo("GAMES", bbs + "/files//games"), "Games", bbs + "/files/games");
  Waiting("GAMES", "Games");
  const Report report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 0);
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  GAMES     " +
                bbs +
                "/files//games\n"
                "            -> Games (record 0)\n"
                "            AREA.DAT writes it " +
                bbs +
                "/files/games: the same directory, written\n"
                "              differently; VELDRO pairs them by the directory itself.\n");
}

// The three levels: a near miss is a problem whether files wait or not;
// with no near miss, an echo with files waiting is a pass-through echo (a
// note), one without is information.
TEST_F(ReportOf, ThreeLevels) {
  EchoFacts& typo = Echo("GAMES", "/bbs/files/gmaes");
  // The near miss and the fix are put in by hand because BuildReport is given such findings and
  // the finder is not run here. Its record is number 0, the number the Unfed call below gives to
  // the same area.
  NearMiss miss;
  miss.record = MakeRecord(0, "Games", "/bbs/files/games");
  miss.closeness = CompareSpellings(typo.dir, miss.record.path);
  miss.rank = 2;
  typo.nearMisses.push_back(miss);
  typo.fixes.push_back({TriedFix::Where::TicCfg, 0, "/bbs/files/games", 0, "Games"});
  Unfed("Games", "/bbs/files/games");
  Echo("HOLD", "/bbs/hold");
  Echo("QUIET", "/bbs/quiet");
  Waiting("HOLD");
  const Report report = BuildReport(facts);
  EXPECT_EQ(report.problems, 1u);
  EXPECT_EQ(report.notes, 1u);
  EXPECT_EQ(report.exitCode, 1);
  const std::string text = RenderReport(report, false);
  // The first two columns carry the level: "! " for a problem, "* " for a note and two blanks for
  // information.
  EXPECT_NE(text.find("! GAMES     /bbs/files/gmaes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("* HOLD      /bbs/hold\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  QUIET     /bbs/quiet\n"), std::string::npos) << text;
  // The files of an echo that pairs with nothing are shown where they wait,
  // but the problem is counted once, where it is.
  EXPECT_NE(text.find("\n  HOLD          1  not updated: the echo has no file area\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(LastLineOf(text), "1 problem, 1 note");
  // Quiet output drops the note in the Pairing part and the row under the inbound too, so the tag
  // must not occur at all.
  EXPECT_EQ(RenderReport(report, true).find("HOLD"), std::string::npos);
}

// Only the fixes that were tried and then paired are offered.
TEST_F(ReportOf, OnlyAFixThatPairsIsOffered) {
  EchoFacts& echo = Echo("GAMES", "/bbs/files//games");
  NearMiss miss;
  miss.record = MakeRecord(0, "Games", "/bbs/files/games");
  miss.closeness = CompareSpellings(echo.dir, miss.record.path);
  echo.nearMisses.push_back(miss);
  Unfed("Games", "/bbs/files/games");
  // The fourth value is the record the echo paired with when the change was tried. Empty means
  // that the change was tried and did not help, so this one must not be offered, while the
  // AREA.DAT change after it is.
  echo.fixes.push_back({TriedFix::Where::TicCfg, 0, "/bbs/files/games", std::nullopt, ""});
  echo.fixes.push_back({TriedFix::Where::AreaDat, 0, "/bbs/files//games", 0, "Games"});
  EXPECT_NE(Part("Pairing").find(
                "            fix: give the file area Games (record 0) the path /bbs/files//games\n"
                "              in AREA.DAT.\n"),
            std::string::npos)
      << Part("Pairing");
  // Now neither change pairs, and the report has to say so outright instead of offering a fix.
  echo.fixes[1].pairsWith.reset();
  EXPECT_NE(Part("Pairing").find("            no change of one path in TIC.CFG or AREA.DAT makes "
                                 "it pair with\n              that area.\n"),
            std::string::npos)
      << Part("Pairing");
  EXPECT_EQ(Part("Pairing").find("fix:"), std::string::npos) << Part("Pairing");
}

// However many problems there are, and in however many parts, the count is
// the number of lines marked '!'.
TEST_F(ReportOf, CountIsTheNumberOfMarkedLines) {
  // No echo has been added, so both tags are missing from TIC.CFG and make one problem each. With
  // the unreadable file, the stopped one and the program that is not found, that comes to the five
  // expected below.
  Waiting("NEW");
  Waiting("OTHER");
  facts.inbound.unreadable.Add({"A.TIC", EACCES, 0, "", {}});
  facts.inbound.stopped.Add({"B.TIC", 0, 1, "Area ", {{"X", 2}}});
  facts.run.program.error = ENOENT;
  facts.run.program.path.clear();
  facts.run.settings.batchFileName = "UP.BAT";
  // The batch file's folder is there and writable, so batch mode adds no sixth problem.
  facts.run.batchFile.folderOnDisk.kind = PathKind::Directory;
  facts.run.batchFile.folderWritable = true;
  const Report report = BuildReport(facts);
  const std::string text = RenderReport(report, false);
  std::size_t marked = 0;
  // A '!' counts only right after a newline, so one inside a message or a wrapped line's text is
  // not taken for a mark.
  for (std::size_t at = text.find("\n!"); at != std::string::npos; at = text.find("\n!", at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 5u) << text;
  EXPECT_EQ(report.problems, marked);
  EXPECT_EQ(LastLineOf(text), "5 problems");
}

// Where cmd.exe reads the batch file in another code page than the program
// gets its words in, a word with a byte above 127 is a problem that names
// both; not in spawn mode, not for ASCII words, not where the pages agree.
TEST_F(ReportOf, BatchWordAbove127WhereTheCodePagesDiffer) {
  struct Case {
    std::string program;
    std::string name;
    bool batch;
    bool pagesDiffer;
    std::string subject;  // of the problem; empty: none
  };
  // The bytes \x80 and \x7F stand on the two sides of the limit: 128 is a problem, 127 is not.
  // Either the program or the area's name can hold the byte, and the subject is then that word
  // alone.
  const std::vector<Case> cases = {
      {"FBP", "Men\x81", true, true, "Men\x81"},   {"F\xDC", "Games", true, true, "F\xDC"},
      {"FBP", "Euro\x80", true, true, "Euro\x80"}, {"FBP", "Games", true, true, ""},
      {"FBP", "Del\x7F", true, true, ""},          {"FBP", "Men\x81", false, true, ""},
      {"FBP", "Men\x81", true, false, ""},
  };
  for (const Case& c : cases) {
    facts.run.settings.batchFileName = c.batch ? "UP.BAT" : "";
    facts.run.command = {c.program, "AREA.DAT " + c.name + " ", {"AREA.DAT", c.name}};
    // The facts outlive each round of the loop, so the pages of the case before must be cleared,
    // or a case whose pages agree would still see them differ.
    facts.run.batchCodePages.reset();
    if (c.pagesDiffer) facts.run.batchCodePages = BatchCodePages{850, 1252};
    const Report report = BuildReport(facts);
    const ReportEntry* found = nullptr;
    for (const ReportSection& section : report.sections) {
      for (const ReportEntry& entry : section.entries) {
        if (entry.code == FindingCode::BatchCodePage) found = &entry;
      }
    }
    const std::string where = c.program + " " + c.name;
    if (c.subject.empty()) {
      EXPECT_EQ(found, nullptr) << where;
      continue;
    }
    // Ends the test when nothing was found, because the lines after it read through the pointer.
    ASSERT_NE(found, nullptr) << where;
    EXPECT_EQ(found->level, Level::Problem) << where;
    EXPECT_EQ(found->subject, c.subject) << where;
    EXPECT_NE(found->text.find("(GetOEMCP: 850)"), std::string::npos) << found->text;
    EXPECT_NE(found->text.find("(GetACP: 1252)"), std::string::npos) << found->text;
    // Searching backwards from position 0 can match only at the start, so this checks how the fix
    // begins and leaves the rest of its wording free.
    EXPECT_EQ(found->fix.rfind("run VELDRO in spawn mode (without -b)", 0), 0u) << found->fix;
  }
}

// The HOLD echo of ThreeLevels without its Waiting call: with no file waiting, the note goes away
// as well.
TEST_F(ReportOf, UnpairedEchoWithoutFilesIsNoProblem) {
  Echo("HOLD", "/bbs/hold");
  const Report report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 0);
  EXPECT_EQ(report.notes, 0u);
}

TEST_F(ReportOf, DuplicateTagOfOneAreaIsInformation) {
  Paired(Echo("UTIL", "/bbs/util"), "Utilities", "/bbs/util");
  // Points the second echo at the record the first one made. Calling Paired again would have added
  // a record 1 with the same path, which is a different setup.
  Echo("UTIL", "/bbs/util").record = 0;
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
  Echo("DOSNEW", "/bbs/Dos");
  Paired(Echo("DOSOLD", "/bbs/dos"), "Dos Files", "/bbs/dos");
  // The first echo is reached by index, since adding DOSOLD may have moved it. Each echo has a
  // record spelled just as it is, so nothing but the sharing can differ between the two halves of
  // this test.
  Paired(facts.ticCfg.echoes[0], "Dos New", "/bbs/Dos");
  EXPECT_EQ(Part("Pairing").find("echoes that share a directory"), std::string::npos)
      << Part("Pairing");
  // The same facts under the other rule: the echoes are now listed together, under the directory
  // as the first of them spells it.
  facts.fileNamesIgnoreCase = true;
  EXPECT_NE(Part("Pairing").find("    DOSNEW, DOSOLD: /bbs/Dos"), std::string::npos)
      << Part("Pairing");
}

TEST_F(ReportOf, NamelessAreaAndAreasNoEchoFeeds) {
  Paired(Echo("UTIL", "/bbs/util"), "", "/bbs/util");
  RecordFacts& twin = Unfed("Twin", "/BBS/UTIL");
  // Marks record 1 as hidden behind record 0, whose number goes into sameAs. This is done before
  // the next Unfed call, which may move the record that twin refers to.
  twin.shadowed = true;
  twin.sameAs = 0;
  Unfed("", "");
  EXPECT_EQ(Part("Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTIL      /bbs/util\n"
            "            -> record 0, a file area without a name: VELDRO leaves the echo out\n"
            "  file areas no echo feeds (information):\n"
            "    Twin (record 1): /BBS/UTIL, the path of record 0, which VELDRO takes first\n"
            "    record 2: no file path, so it never pairs\n");
  // Raises the count but not the list: 60 records with two of them named leaves the 58 expected
  // below.
  facts.areaDat.unpairedRecordCount = 60;
  EXPECT_NE(Part("Pairing").find("    and 58 more records (veldro-check names at most 50)\n"),
            std::string::npos)
      << Part("Pairing");
}

struct ProgramCase {
  bool batch;
  ProgramLookup lookup;
  std::string nearest;
  std::string text;  // the program's lines of the run part
  int exitCode;
};

// Goes through the ways a program can be found or missed. An empty path means not found, and an
// error beside a path that was found means that its interpreter is missing. The carriage return in
// "/bin/sh\r" must come out as \x0D, so the reader can see what spoils the name.
TEST_F(ReportOf, WhatIsSaidOfTheProgram) {
  const std::vector<ProgramCase> cases = {
      {false,
       {"C:\\BBS\\FBP.bat", "C:\\WINDOWS\\cmd.exe", 0, "", "", {}, false},
       "",
       "  the file-base program FBP is found as C:\\BBS\\FBP.bat, run through\n"
       "    C:\\WINDOWS\\cmd.exe, and can be started.\n",
       0},
      {false,
       {"C:\\BBS\\FBP.bat", "", ENOENT, "", "", {}, false},
       "",
       "! the file-base program FBP is found as C:\\BBS\\FBP.bat, but the command\n"
       "    interpreter that runs it (COMSPEC, else cmd.exe along PATH) is not. VELDRO\n"
       "    prints \"Return Code = -1\" and \"Errno = 2\", and no area is updated.\n",
       1},
      // In batch mode the script runs the line: a program it cannot find is
      // as much a problem.
      {true,
       {"", "", ENOENT, "", "", {}, false},
       "",
       "! the file-base program FBP is not found. In batch mode VELDRO does not start\n"
       "    it, but the script that runs the batch file must find it, and there it\n"
       "    fails the same way.\n"
       "    fix: give its full path with -f, or put its folder on PATH.\n",
       1},
      {false,
       {"", "", ENOENT, "./FBP", "/bin/sh\r", {}, false},
       "",
       "! the file-base program FBP is found as ./FBP, a script whose '#!' line names\n"
       "    the interpreter /bin/sh\\x0D, which is not there: the line ends in a\n"
       "    carriage return (CR LF line ends), and the start takes it as part of the\n"
       "    name. VELDRO prints \"Return Code = -1\" and \"Errno = 2\", and no area is\n"
       "    updated.\n"
       "    fix: give the script LF line ends (sed -i 's/\\r$//' -- ./FBP).\n",
       1},
      {false,
       {"", "", ENOENT, "", "", {}, false},
       "C:\\BBS\\MAX\\FBP.EXE",
       "! the file-base program FBP is not found. VELDRO prints \"Return Code = -1\" and\n"
       "    \"Errno = 2\", and no area is updated.\n"
       "    beside where it should be is C:\\BBS\\MAX\\FBP.EXE: a typing error in the\n"
       "      name?\n"
       "    fix: if that is the program, give -fC:\\BBS\\MAX\\FBP.EXE.\n",
       1},
  };
  for (const ProgramCase& c : cases) {
    facts.run.program = c.lookup;
    facts.run.nearestProgram = c.nearest;
    facts.run.settings.batchFileName = c.batch ? "UP.BAT" : "";
    facts.run.batchFile.folderOnDisk.kind = PathKind::Directory;
    facts.run.batchFile.folderWritable = true;
    const std::string run = Part("The run");
    // Steps back over the two columns of the level mark, so that "! " or two blanks is compared
    // along with the text.
    const std::size_t start = run.find("the file-base program") - 2;
    // In batch mode a line about the batch file follows and is cut off, keeping the newline before
    // it; otherwise the search finds nothing and the text runs to the end of the part.
    const std::size_t end = run.find("\n  the batch file");
    EXPECT_EQ(run.substr(start, end == std::string::npos ? end : end + 1 - start), c.text) << run;
    EXPECT_EQ(BuildReport(facts).exitCode, c.exitCode) << run;
  }
}

// The Pairing part disappears with its title because it holds no problem. HOLD, with a file
// waiting and no file area, is a note, and quiet output leaves it out of the closing count too: "2
// problems" with no word of a note.
TEST_F(ReportOf, QuietKeepsOnlyProblemsUnderTheirTitles) {
  Paired(Echo("UTIL", "/bbs/util"), "Utilities", "/bbs/util");
  Echo("HOLD", "/bbs/hold");
  Waiting("UTIL", "Utilities");
  Waiting("NEW");
  Waiting("HOLD");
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

TEST_F(ReportOf, StopsAndTheirExitCodes) {
  // The reading stopped after the arguments, because TIC.CFG could not be opened. The sections for
  // what was reached are still built, and the exit code is 2, not 1, since the check could not be
  // finished.
  facts.reached = SetupFacts::Reached::Arguments;
  facts.ticCfg.result.outcome = TicCfgResult::Outcome::CannotOpen;
  facts.ticCfg.result.error = ENOENT;
  Report report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 2);
  EXPECT_EQ(report.stop, "TIC.CFG cannot be read");
  EXPECT_EQ(report.sections.size(), 2u);

  EXPECT_EQ(report.stopCode, StopCode::TicCfgNotRead);

  // Throws away the fixture's good setup as well, so that nothing after the arguments looks as if
  // it had been read.
  facts = SetupFacts{};
  facts.arguments = ReadArguments({}, {});
  report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 2);
  EXPECT_EQ(report.stop,
            "usage error: no arguments: VELDRO shows its usage text and does nothing else");
  EXPECT_EQ(report.stopCode, StopCode::UsageError);

  // VELDRO refuses a switch and reads nothing further: the prediction is
  // whole, and its problem makes the exit code.
  facts = SetupFacts{};
  facts.arguments = ReadArguments({"-x", "-a"}, {});
  report = BuildReport(facts);
  EXPECT_EQ(report.exitCode, 1);
  EXPECT_EQ(report.problems, 2u);
  EXPECT_EQ(report.stop, "VELDRO's run ends at its switches: -a has no value");
  EXPECT_EQ(report.stopCode, StopCode::RunEndsAtSwitches);
  EXPECT_EQ(report.sections.size(), 1u);
}

// A value from outside is shown with its control bytes as \xHH, and cut
// when long, with its length.
TEST(EscapedAndCut, EscapesControlBytesAndCutsLongValues) {
  EXPECT_EQ(EscapedAndCut("evil\x1b]0;HACKED\x07\x1b[2J.zip"),
            "evil\\x1B]0;HACKED\\x07\\x1B[2J.zip");
  // 200 characters is the longest value shown whole. One more is cut back to 200, and the length
  // given is that of the full value, 201.
  EXPECT_EQ(EscapedAndCut(std::string(200, 'x')), std::string(200, 'x'));
  EXPECT_EQ(EscapedAndCut(std::string(201, 'x')),
            std::string(200, 'x') + "[... cut: 201 characters in all]");
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown = EscapedAndCut(std::string(1, static_cast<char>(byte)));
    for (const char c : shown) {
      // Plain char may be signed, and a byte such as 0x81 would then be negative and fail the test
      // against 0x20. As unsigned, the bytes from 0x80 up pass, whether they are shown as they are
      // or escaped.
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << byte;
    }
  }
}

// The first line is indented by 2 and the following ones by 4, and the width includes the indent.
// At width 14 "  one two" has 9 characters and " three" would make 15, so the line breaks; "
// three four" is exactly 14 and fits. A word longer than the width gets a line to itself and is
// not split, and an empty text still gives one line, the bare indent.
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
