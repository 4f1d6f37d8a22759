// veldro-check's verdict and advice end to end: what counts as a problem,
// that each printed fix makes the echo pair when applied, and that hostile
// data neither stops the check nor reaches the terminal raw.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckRun.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

using Json = nlohmann::json;

class CheckVerdict : public CheckRun {
 protected:
  Json CheckJson(const std::vector<std::string>& arguments) {
    std::vector<std::string> withJson = {"--json"};
    withJson.insert(withJson.end(), arguments.begin(), arguments.end());
    const ProgramResult r = Check(withJson);
    EXPECT_EQ(r.err, "");
    Json json = Json::parse(r.out);
    EXPECT_EQ(json["exitCode"], r.exitCode);
    return json;
  }

  // The findings of one code.
  static std::vector<Json> Findings(const Json& json, const std::string& code) {
    std::vector<Json> found;
    for (const Json& finding : json["findings"]) {
      if (finding["code"] == code) found.push_back(finding);
    }
    return found;
  }

  // TIC.CFG with line `line` (from 1) having its directory replaced.
  void ChangeTicCfgDirectory(int line, const std::string& written) {
    std::string text = Read("TIC.CFG");
    std::size_t start = 0;
    for (int n = 1; n < line; ++n) start = text.find('\n', start) + 1;
    const std::size_t dirStart = text.find_first_not_of(" \t", text.find(' ', start));
    const std::size_t dirEnd = text.find_first_of(" \t", dirStart);
    Write("TIC.CFG", text.replace(dirStart, dirEnd - dirStart, written));
  }
};

// A hub passes most echoes on: files wait for echoes that pair with no area
// and have no near miss. Those are notes, and the check exits 0.
TEST_F(CheckVerdict, HubWithPassThroughEchoesExitsZeroWithNotes) {
  Write("TIC.CFG",
        "AREA /bbs/files/games GAMES\r\n"
        "AREA /hub/pass/nodediff NODEDIFF\r\n"
        "AREA /hub/pass/fidonews FIDONEWS\r\n");
  WriteAreaDat({{"Games", "/bbs/files/games"}});
  MakeDir("in");
  Write("in/A.TIC", TicFileText("GAMES", "a.zip"));
  Write("in/B.TIC", TicFileText("NODEDIFF", "b.zip"));
  Write("in/C.TIC", TicFileText("FIDONEWS", "c.zip"));
  WriteStandIn("FBP");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(LastLine(r.out), "no problems, 2 notes\n");
  EXPECT_NE(r.out.find("\n* NODEDIFF  /hub/pass/nodediff\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n* FIDONEWS  /hub/pass/fidonews\n"), std::string::npos) << r.out;
  const ProgramResult quiet = Check({"-q", "-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(quiet.out, "no problems\n");
  EXPECT_EQ(quiet.exitCode, 0);
  // The man page's -q ... && VELDRO ... then runs VELDRO.
  const Json json = CheckJson({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(json["problems"], 0);
  EXPECT_EQ(json["notes"], 2);
  EXPECT_EQ(Findings(json, "pass-through").size(), 2u);
  // The change a pass-through echo's fix offers is a new area: no record of
  // AREA.DAT to edit.
  for (const Json& finding : Findings(json, "pass-through")) {
    ASSERT_EQ(finding["changes"].size(), 1u) << finding.dump();
    EXPECT_EQ(finding["changes"][0]["file"], "AREA.DAT");
    EXPECT_EQ(finding["changes"][0]["record"], nullptr) << finding.dump();
  }

  // A near miss makes such an echo a problem.
  WriteAreaDat({{"Games", "/bbs/files/games"}, {"Diffs", "/hub/pass/nodedif"}});
  const ProgramResult near = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(near.exitCode, 1);
  EXPECT_NE(near.out.find("\n! NODEDIFF  /hub/pass/nodediff\n"), std::string::npos) << near.out;
  EXPECT_EQ(LastLine(near.out), "1 problem, 1 note\n");
}

// In batch mode the script that runs the batch file must find the program.
TEST_F(CheckVerdict, BatchModeProgramNotFoundIsCounted) {
  WriteOneMarkedArea();
  const ProgramResult r = Check({"-q", "-iin", "-bUPDATE.BAT", "-fNOSUCH"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "The run VELDRO would make\n"
            "! the file-base program NOSUCH is not found. In batch mode VELDRO does not\n"
            "    start it, but the script that runs the batch file must find it, and there\n"
            "    it fails the same way.\n"
            "    fix: give its full path with -f, or put its folder on PATH.\n"
            "\n"
            "1 problem\n");
  EXPECT_EQ(Findings(CheckJson({"-iin", "-bUPDATE.BAT", "-fNOSUCH"}), "program-not-found").size(),
            1u);
}

// Each change a printed fix offers, made to the files, makes VELDRO update
// the area; and the check then has nothing more to say of it.
TEST_F(CheckVerdict, EachPrintedFixPairsOnceApplied) {
  struct Case {
    const char* what;
    std::string echoDir;
    std::string areaPath;
    std::size_t fixes;
    std::string code = "near-miss";
    std::string onDisk = {};  // a directory made first
  };
  // Below a folder of the case's own that is not there: where the machine
  // has the two spellings as one directory, they are no near miss.
  const std::string bbs = std::filesystem::path(Path("absent")).generic_string() + "/bbs";
  std::vector<Case> cases = {
      {"doubled separator", bbs + "/files//games", bbs + "/files/games", 2},
      {"'.' component", bbs + "/./files/games", bbs + "/files/games", 2},
      {"second trailing separator", bbs + "/files/games//", bbs + "/files/games", 2},
      {"a case slip with it", bbs + "/Files/games//", bbs + "/files/games/", 2},
      {"a typing error", bbs + "/files/gmaes", bbs + "/files/games", 1},
      {"a typing error on the way", bbs + "/file/games", bbs + "/files/games", 1},
      {"a typing error in the first part", "bsb/files/games", "bbs/files/games", 1},
  };
  if (!OnWindows) {
    // Only AREA.DAT's spelling is there: TIC.CFG takes it.
    cases.push_back({"case only, TIC.CFG's spelling missing", "files/Games", "files/games", 1,
                     "case-only-pair", "files/games"});
  }
  for (const Case& c : cases) {
    if (!c.onDisk.empty()) MakeDir(c.onDisk);
    OneEcho(c.echoDir, c.areaPath);
    const Json json = CheckJson({"-iin", "-bUPDATE.BAT"});
    const std::vector<Json> misses = Findings(json, c.code);
    ASSERT_EQ(misses.size(), 1u) << c.what;
    const Json& changes = misses.front()["changes"];
    EXPECT_EQ(changes.size(), c.fixes) << c.what;
    for (const Json& change : changes) {
      OneEcho(c.echoDir, c.areaPath);
      const std::string path = change["path"];
      if (change["file"] == "TIC.CFG") {
        ChangeTicCfgDirectory(change["line"], path);
      } else {
        ASSERT_EQ(change["record"], 0) << c.what;
        WriteAreaDat({{"Games", path}});
      }
      const ProgramResult run = Run({"-iin", "-bUPDATE.BAT"});
      EXPECT_EQ(run.exitCode, 0) << c.what << ": " << change.dump();
      EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n") << c.what << ": " << change.dump();
      const Json after = CheckJson({"-iin", "-bUPDATE.BAT"});
      EXPECT_EQ(after["problems"], 0) << c.what << ": " << change.dump() << after.dump(2);
    }
  }
}

#if !defined(_WIN32)
// Where names keep their case, a record of the echo's directory in another
// letter case that is another directory does not pair. The printed fix, a
// file area for the echo's own directory, applied, pairs the echo there and
// leaves the other area fed by nothing but as it was.
TEST_F(CheckVerdict, CaseOnlyOtherDirectoryFixGivesTheEchoItsOwnArea) {
  OneEcho("files/games", "files/GAMES");
  MakeDir("files/games");
  MakeDir("files/GAMES");
  const Json json = CheckJson({"-iin", "-bUPDATE.BAT"});
  const std::vector<Json> found = Findings(json, "case-only-other-directory");
  ASSERT_EQ(found.size(), 1u) << json.dump(2);
  EXPECT_EQ(found.front()["level"], "problem");
  ASSERT_EQ(found.front()["changes"],
            Json::parse(R"([{"file":"AREA.DAT","record":null,"path":"files/games"}])"))
      << found.front().dump();
  WriteAreaDat({{"Games", "files/GAMES"}, {"Own", found.front()["changes"][0]["path"]}});
  const ProgramResult run = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Own \n");
  const Json after = CheckJson({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(after["problems"], 0) << after.dump(2);
  EXPECT_TRUE(Findings(after, "case-only-other-directory").empty());

  // A record without a name never pairs, whatever its path: it is no area
  // the echo is kept apart from.
  WriteAreaDat({{"", "files/GAMES"}});
  EXPECT_TRUE(Findings(CheckJson({"-iin", "-bUPDATE.BAT"}), "case-only-other-directory").empty());
}
#endif

// A tag mistyped in TIC.CFG is mended in its own line, not by a new one; a
// tag that TIC.CFG's echo still gets files for is left, and a line added.
TEST_F(CheckVerdict, MistypedTagIsMendedWhereItStands) {
  OneEcho("/bbs/files/games", "/bbs/files/games");
  Write("TIC.CFG", "AREA /bbs/files/games GMAES Games and patches\r\n");
  const Json json = CheckJson({"-iin", "-bUPDATE.BAT"});
  const std::vector<Json> unknown = Findings(json, "unknown-tag");
  ASSERT_EQ(unknown.size(), 1u) << json.dump(2);
  EXPECT_EQ(unknown.front()["fix"],
            "if the tag is mistyped in TIC.CFG, in TIC.CFG line 1 write the tag GAMES in place "
            "of GMAES.");
  ASSERT_EQ(unknown.front()["changes"],
            Json::parse(R"([{"file":"TIC.CFG","line":1,"tag":"GAMES"}])"));
  std::string config = Read("TIC.CFG");
  config.replace(config.find("GMAES"), 5, unknown.front()["changes"][0]["tag"]);
  Write("TIC.CFG", config);
  const ProgramResult run = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
  EXPECT_EQ(CheckJson({"-iin", "-bUPDATE.BAT"})["problems"], 0);

  // GMAES has files of its own: the other tag is a second echo.
  OneEcho("/bbs/files/games", "/bbs/files/games");
  Write("TIC.CFG", "AREA /bbs/files/games GMAES Games and patches\r\n");
  Write("in/M.TIC", TicFileText("GMAES", "m.zip"));
  const Json both = CheckJson({"-iin", "-bUPDATE.BAT"});
  const std::vector<Json> other = Findings(both, "unknown-tag");
  ASSERT_EQ(other.size(), 1u) << both.dump(2);
  EXPECT_EQ(other.front()["changes"], Json::array());
  EXPECT_NE(other.front()["fix"].get<std::string>().find("add an AREA line"), std::string::npos);
}

// A fix is tried as VELDRO reads the changed line: a path with a blank would
// make TIC.CFG's line another directory and another tag, so it is not offered.
TEST_F(CheckVerdict, FixWhoseLineVeldroWouldReadOtherwiseIsNotOffered) {
  Write("TIC.CFG", "AREA /bbs/gamez GAMEZ\r\n");
  WriteAreaDat({{"Game Z", "/bbs/game z"}, {"Game", "/bbs/game"}});
  MakeDir("in");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  const std::string pairing = Part(r.out, "Pairing");
  EXPECT_NE(pairing.find("            nearest AREA.DAT path: /bbs/game (record 1, Game)\n"),
            std::string::npos)
      << pairing;
  EXPECT_NE(pairing.find("fix: if that is a typing error, in TIC.CFG line 1, write the\n"
                         "              directory /bbs/game.\n"),
            std::string::npos)
      << pairing;
  EXPECT_EQ(pairing.find("/bbs/game z."), std::string::npos) << pairing;
}

// Of a long list, the report names the first 50 and counts the others.
TEST_F(CheckVerdict, LongListsAreCut) {
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  for (int i = 0; i < 60; ++i) Write("in/N" + std::to_string(100 + i) + ".TIC", "Desc none\r\n");
  const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  const std::string inbound = Part(r.out, "Inbound");
  EXPECT_NE(inbound.find("    and 10 more files (veldro-check names at most 50)\n"),
            std::string::npos)
      << inbound;
  // the title, the count, the tags' header and GAMES, the list's title, 50 names, the rest
  EXPECT_EQ(std::count(inbound.begin(), inbound.end(), '\n'), 5 + 50 + 1);
}

// A FIFO or a device named as one of VELDRO's files is looked at, never
// read: the report comes at once and says what VELDRO would do.
TEST_F(CheckVerdict, FifoAndDeviceGiveAReportAtOnce) {
  if (OnWindows) GTEST_SKIP() << "no FIFO or device";
#if !defined(_WIN32)
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  ASSERT_EQ(::mkfifo(Path("FIFO").c_str(), 0600), 0);
  // A zero device of the case's own: the machine's is never named to a program that may write.
  const std::string noDevice = MakeDevice(Path("ZERO"), ZeroDevice);
  if (!noDevice.empty()) GTEST_SKIP() << noDevice;
  struct Case {
    std::string argument;
    int exitCode;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"-tFIFO", 2, "tic-cfg-waits"},  {"-tZERO", 2, "tic-cfg-device"},
      {"-aFIFO", 2, "area-dat-waits"}, {"-aZERO", 2, "area-dat-device"},
      {"-lFIFO", 1, "log-refused"},    {"-lZERO", 0, ""},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    Json json;
    const bool soon = EndsSoon(
        [&] {
          json = CheckJson({"-iin", c.argument});
          ended = true;
        },
        [this] { WriteFile(Path("FIFO"), ""); });
    ASSERT_TRUE(soon && ended) << c.argument << " made the check wait";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.argument;
    EXPECT_EQ(json["exitCode"], c.exitCode) << c.argument;
    if (!c.code.empty()) {
      EXPECT_EQ(Findings(json, c.code).size(), 1u) << c.argument;
    }
  }
  // Where VELDRO would wait, the predicted run has no exit code.
  const Json json = CheckJson({"-iin", "-aFIFO"});
  EXPECT_EQ(json["run"]["exitCode"], nullptr);
  EXPECT_EQ(json["run"]["waitsAt"], "areaDat");
  EXPECT_EQ(json["run"]["stderr"], Banner + "\nReading TIC.CFG . . .\n");
#endif
}

TEST_F(CheckVerdict, RecordLengthTooShortIsGiven) {
  Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
  WriteAreaDat({{"Games", "/bbs/games"}}, 100);
  const ProgramResult r = Check({"-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Part(r.out, "AREA.DAT"),
            "AREA.DAT: AREA.DAT\n"
            "! cannot be read as AREA.DAT: its record length, 100, is too short to hold the\n"
            "    file path (478 bytes). VELDRO says \"Error: Unable to open AREA.DAT\" and\n"
            "    ends with exit code 1.\n");
}

// Remote data with every control byte, and every other byte: none reaches
// standard output raw, in the report or in the JSON document.
TEST_F(CheckVerdict, NoControlByteFromTheDataReachesTheTerminal) {
  std::string tags;
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  MakeDir("in");
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a') continue;
    const std::string tag = std::string("T") + std::to_string(byte) + c;
    cfg += "AREA /bbs/d" + std::to_string(byte) + c + " " + tag + "\r\n";
    if (byte % 2 == 0)
      records.push_back({std::string("Area") + c, "/bbs/d" + std::to_string(byte) + c});
    Write(
        "in/" + std::to_string(byte) + ".TIC",
        "Area " + tag + "\r\nArea UNK" + c + "NOWN\r\nFile evil" + c + "\x1b]0;HACKED\x07.zip\r\n");
  }
  Write("in/ESC.TIC", "Area UNK\x1b[33mNOWN\r\nFile evil\x1b]0;HACKED\x07\x1b[2J.zip\r\n");
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"-iin", "-bUP.BAT"}, {"--json", "-iin", "-bUP.BAT"}, {"-iin"}}) {
    const ProgramResult r = Check(arguments);
    ASSERT_FALSE(r.out.empty());
    for (const char c : r.out) {
      const auto u = static_cast<unsigned char>(c);
      ASSERT_TRUE(c == '\n' || (u >= 0x20 && u != 0x7F))
          << "byte " << static_cast<int>(u) << " in the output of " << arguments.front();
    }
  }
  MakeDir("escape");
  Write("escape/ESC.TIC", "Area UNK\x1b[33mNOWN\r\nFile evil\x1b]0;HACKED\x07\x1b[2J.zip\r\n");
  const ProgramResult r = Check({"-iescape", "-bUP.BAT"});
  EXPECT_NE(r.out.find("\n! UNK\\x1B[33MNOWN     1  not updated: the tag is not in TIC.CFG\n"),
            std::string::npos)
      << r.out;
}

// A C1 control written in UTF-8 (CSI, 0xC2 0x9B) in a remote node's tag is
// shown as hex, as VELDRO's own text shows it.
TEST_F(CheckVerdict, C1ControlOfARemoteTagIsShownAsHex) {
  Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
  WriteAreaDat({{"Games", "/bbs/games"}});
  MakeDir("in");
  Write("in/CSI.TIC",
        "Area UNK\xc2\x9b"
        "2J\r\n");
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"-iin", "-bUP.BAT"}, {"--json", "-iin", "-bUP.BAT"}}) {
    const ProgramResult r = Check(arguments);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << r.out;
    if (arguments.front() != "--json") {
      EXPECT_NE(r.out.find("UNK\\xC2\\x9B2J"), std::string::npos) << r.out;
    }
  }
}

// The JSON document gives each byte of the files as the character of that
// number, in UTF-8: a Latin-1 name reads as it was meant.
TEST_F(CheckVerdict, JsonGivesEachByteAsItsCharacter) {
  Write("TIC.CFG", "AREA /bbs/caf\xE9\xBF\xFF CAFE\r\n");
  WriteAreaDat({});
  MakeDir("in");
  const Json json = CheckJson({"-iin", "-bUPDATE.BAT"});
  ASSERT_EQ(json["echoes"].size(), 1u);
  EXPECT_EQ(json["echoes"][0]["directory"], "/bbs/caf\u00e9\u00bf\u00ff");
}

// The JSON gives a quoted line as it stands, its run of blanks kept: the
// columns of the text report are no part of it, and nothing is squeezed.
TEST_F(CheckVerdict, JsonKeepsTheBlanksOfTheLineInError) {
  Write("TIC.CFG", "AREA   /bbs/games\r\n");
  WriteAreaDat({});
  const Json json = CheckJson({"-bUPDATE.BAT"});
  const std::vector<Json> found = Findings(json, "tic-cfg-line-in-error");
  ASSERT_EQ(found.size(), 1u) << json.dump(2);
  const std::string text = found[0]["text"];
  const std::string end = ". the line: AREA   /bbs/games";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// Of two siblings, the one fewest edits away is the near miss, in either order.
TEST_F(CheckVerdict, NearestSiblingIsTheOneFewestEditsAway) {
  const std::string bbs = OffHost("/bbs/");
  for (const bool nearerFirst : {false, true}) {
    Write("TIC.CFG", "AREA " + bbs + "games GAMES\r\n");
    const tools::AreaDatRecordText farther{"Gaems", bbs + "gaems"}, nearer{"Gamez", bbs + "gamez"};
    WriteAreaDat(nearerFirst ? std::vector<tools::AreaDatRecordText>{nearer, farther}
                             : std::vector<tools::AreaDatRecordText>{farther, nearer});
    MakeDir("in");
    const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
    EXPECT_NE(r.out.find("nearest AREA.DAT path: " + bbs + "gamez (record " +
                         (nearerFirst ? "0" : "1") + ", Gamez)"),
              std::string::npos)
        << r.out;
  }
}

// A TIC.CFG line in error of 2 MB is quoted once, cut, with its length.
TEST_F(CheckVerdict, LongLineIsQuotedOnceAndCut) {
  const std::string line = "AREA /bbs/" + std::string(2000000, 'x');
  Write("TIC.CFG", line + "\r\n");
  WriteAreaDat({});
  const ProgramResult r = Check({"-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_LT(r.out.size(), 5000u);
  EXPECT_NE(
      r.out.find("    the line: " + line.substr(0, 200) + "[... cut: 2000010 characters in all]\n"),
      std::string::npos)
      << r.out.substr(0, 3000);
}

// cmd.exe hands "-iC:\IN\" -l on as one argument: the quote and the
// switches after it are in -i's value.
TEST_F(CheckVerdict, BackslashBeforeTheClosingQuoteIsFlagged) {
  WriteOneMarkedArea();
  const ProgramResult r = Check({"-iC:\\BBS\\IN\" -l -fFBP.EXE"});
  EXPECT_EQ(r.exitCode, 1);
  std::string part = Part(r.out, "Arguments");
  part = part.substr(0, part.find("  VELDRO's settings"));
  EXPECT_EQ(
      part,
      "Arguments, as VELDRO reads them\n"
      "! -iC:\\BBS\\IN\" -l -fFBP.EXE\n"
      "                     -i: the inbound is C:\\BBS\\IN\" -l -fFBP.EXE" +
          Sep +
          "\n"
          "                     the value holds a '\"' and, after it, -l -fFBP.EXE: on the\n"
          "                       command line a backslash stood before the closing quote\n"
          "                       (\"-iC:\\BBS\\IN\\\"), and a backslash before a quote makes\n"
          "                       the quote part of the value, so the switches after it\n"
          "                       became part of it too.\n"
          "                     fix: write no backslash before the closing quote:\n"
          "                       \"-iC:\\BBS\\IN\" (VELDRO adds the separator to -i itself).\n");
}

// A program path that is not there: the file beside it with the nearest name.
TEST_F(CheckVerdict, MistypedProgramPathNamesTheFileBesideIt) {
  WriteOneMarkedArea();
  // A folder whose path has a length of its own: the lines' breaks are written out.
  const std::string max = FixedFolder();
  WriteStandIn(max + "/FBP");
  const std::string typed = Path(max) + Sep + "FBPX" + ExeSuffix;
  const ProgramResult r = Check({"-iin", "-f" + typed});
  EXPECT_EQ(r.exitCode, 1);
  const std::string nearest = Path(max) + Sep + "FBP" + ExeSuffix;
  EXPECT_NE(r.out.find("\n    beside where it should be is\n      " + nearest +
                       (OnWindows ? ": a\n      typing error in the name?\n"
                                  : ": a typing\n      error in the name?\n")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n    fix: if that is the program, give\n      -f" + nearest + ".\n"),
            std::string::npos)
      << r.out;
}

// The check keeps what the report names, not what the files hold: its
// memory stays the same for a large AREA.DAT, a sparse one, a large .TIC
// file and many .TIC files.
TEST_F(CheckVerdict, MemoryStaysFlat) {
  if (OnWindows) GTEST_SKIP() << "under wine the figure is wine's own";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory for a while: the figure is its own";
#endif
  Write("TIC.CFG", "AREA /bbs/files/area7 SEVEN\r\nAREA /bbs/files/arae9 TYPO\r\n");
  WriteStandIn("FBP");
  MakeDir("in");
  struct Case {
    const char* what;
    std::function<void()> setup;
  };
  const std::vector<Case> cases = {
      {"60,000 records",
       [this] {
         std::vector<tools::AreaDatRecordText> records;
         for (int i = 0; i < 60000; ++i) {
           records.push_back({"Area" + std::to_string(i), "/bbs/files/area" + std::to_string(i)});
         }
         WriteAreaDat(records);
       }},
      {"a sparse GiB",
       [this] {
         WriteAreaDat({{"Seven", "/bbs/files/area7"}});
         std::filesystem::resize_file(Path("AREA.DAT"), std::uintmax_t{1} << 30);
       }},
      {"a .TIC file of 30 MB",
       [this] {
         WriteAreaDat({{"Seven", "/bbs/files/area7"}});
         std::string lines;
         while (lines.size() < std::size_t{30} * 1024 * 1024)
           lines += "Area SEVEN\r\nFile a.zip\r\nArea NEW\r\n";
         Write("in/BIG.TIC", lines);
       }},
      {"5,000 .TIC files",
       [this] {
         Remove("in/BIG.TIC");
         for (int i = 0; i < 5000; ++i) {
           Write("in/" + std::to_string(i) + ".TIC",
                 "Area T" + std::to_string(i) + "\r\nFile f.zip\r\n");
         }
       }},
  };
  for (const Case& c : cases) {
    c.setup();
    const ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << c.what << "\n" << r.out;
    EXPECT_LT(r.peakResidentKiB, 8 * 1024) << c.what;
  }
}

}  // namespace
}  // namespace veldro::testing
