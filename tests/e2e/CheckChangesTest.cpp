// The changes veldro-check proposes in --json, at their edges: a tag a
// remote node wrote, a line or path exactly as long as the file holds, the
// nearest of several tags, the order of two mendings, a record another
// echo depends on.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckRun.h"
#include "load/AreaDatReader.h"

namespace veldro::testing {
namespace {

using Json = nlohmann::json;

class CheckChanges : public CheckRun {
 protected:
  Json CheckJson(const std::vector<std::string>& arguments = {"-iin", "-bUPDATE.BAT"}) {
    std::vector<std::string> withJson = {"--json"};
    withJson.insert(withJson.end(), arguments.begin(), arguments.end());
    const ProgramResult r = Check(withJson);
    EXPECT_EQ(r.err, "");
    return Json::parse(r.out);
  }

  // The one finding of `code` about `subject`; null when there is none.
  static Json FindingOf(const Json& json, const std::string& code, const std::string& subject) {
    Json found;
    for (const Json& finding : json["findings"]) {
      if (finding["code"] == code && finding["subject"] == subject) {
        EXPECT_TRUE(found.is_null()) << json.dump(2);
        found = finding;
      }
    }
    return found;
  }

  // A directory of the scratch folder that is not there, written with
  // `length` characters.
  std::string AbsentDirectory(std::size_t length) const {
    std::string path = Path("absent/");
    return path + std::string(length - path.size(), 'g');
  }
};

// A tag a .TIC file brings is the remote node's: one with a control byte is
// never written into the sysop's TIC.CFG, though the sysop's tag is near it.
TEST_F(CheckChanges, TagWithAControlByteIsNeverWrittenIntoTicCfg) {
  struct Case {
    std::string tag;    // as the .TIC file writes it
    std::string shown;  // the subject, as JSON gives it
    bool remote;        // a change would write remote bytes
  };
  const std::vector<Case> cases = {
      {"GAMEZ\x01", "GAMEZ\x01", true},
      {"GAMEZ\x7f", "GAMEZ\x7f", true},
      {"GAMZ\x1b", "GAMZ\x1b", true},
      // A C1 control in UTF-8, which a UTF-8 terminal obeys.
      {"GAME\xc2\x9b", "GAME\xc3\x82\xc2\x9b", true},
      {"GAMEX", "GAMEX", false},
  };
  Write("TIC.CFG", "AREA " + OffHost("/bbs/gamez") + " GAMEZ\r\n");
  WriteAreaDat({{"Games", OffHost("/bbs/gamez")}});
  MakeDir("in");
  for (const Case& c : cases) {
    Write("in/G.TIC", "Area " + c.tag + "\r\nFile g.zip\r\n");
    const Json json = CheckJson();
    const Json finding = FindingOf(json, "unknown-tag", c.shown);
    ASSERT_FALSE(finding.is_null()) << json.dump(2);
    const std::string text = finding["text"];
    const bool said =
        text.find(
            "the tag holds control bytes: a remote node wrote it, and "
            "veldro-check proposes no change to TIC.CFG for it.") != std::string::npos;
    EXPECT_EQ(said, c.remote) << text;
    if (c.remote) {
      EXPECT_EQ(finding["changes"], Json::array()) << finding.dump();
      EXPECT_EQ(finding["fix"], nullptr) << finding.dump();
    } else {
      EXPECT_EQ(finding["changes"], Json::parse(R"([{"file":"TIC.CFG","line":1,"tag":"GAMEX"}])"))
          << finding.dump();
    }
  }
}

// The line with the new tag is offered while VELDRO would read it as one
// chunk: up to exactly as long as a chunk, line end included.
TEST_F(CheckChanges, TagChangeIsOfferedUpToTheChunkWidth) {
  WriteAreaDat({{"Games", OffHost("/bbs/games")}});
  MakeDir("in");
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  const std::string start = "AREA " + OffHost("/bbs/games") + " GAME ";
  for (const std::size_t changed : {TicCfgChunkChars, TicCfgChunkChars + 1}) {
    // GAMES for GAME: the changed line is one longer.
    const std::size_t length = changed - 1;
    Write("TIC.CFG", start + std::string(length - start.size() - 2, 'd') + "\r\n");
    const Json finding = FindingOf(CheckJson(), "unknown-tag", "GAMES");
    ASSERT_FALSE(finding.is_null()) << changed;
    const Json expected = changed == TicCfgChunkChars
                              ? Json::parse(R"([{"file":"TIC.CFG","line":1,"tag":"GAMES"}])")
                              : Json::array();
    EXPECT_EQ(finding["changes"], expected) << changed;
  }
}

// The mistyped tag is the nearest of TIC.CFG's within two edits, the first
// of those equally near; from three edits on it is another tag.
TEST_F(CheckChanges, MistypedTagIsTheFirstOfTheNearestWithinTwoEdits) {
  struct Case {
    const char* what;
    std::string ticCfgTags;  // the tags of TIC.CFG's two lines
    std::string tag;         // the .TIC file's
    Json changes;
  };
  const std::vector<Case> cases = {
      {"two edits", "GAMES MOVIE", "GXMXS",
       Json::parse(R"([{"file":"TIC.CFG","line":1,"tag":"GXMXS"}])")},
      {"three edits", "GAMES MOVIE", "GXXXS", Json::array()},
      {"two as near", "GAMEA GAMEB", "GAMEC",
       Json::parse(R"([{"file":"TIC.CFG","line":1,"tag":"GAMEC"}])")},
      {"the nearer second", "GAMXX GAMEB", "GAMEC",
       Json::parse(R"([{"file":"TIC.CFG","line":2,"tag":"GAMEC"}])")},
  };
  MakeDir("in");
  for (const Case& c : cases) {
    const std::size_t blank = c.ticCfgTags.find(' ');
    Write("TIC.CFG", "AREA " + OffHost("/bbs/one") + " " + c.ticCfgTags.substr(0, blank) +
                         "\r\nAREA " + OffHost("/bbs/two") + " " + c.ticCfgTags.substr(blank + 1) +
                         "\r\n");
    WriteAreaDat({{"One", OffHost("/bbs/one")}, {"Two", OffHost("/bbs/two")}});
    Write("in/G.TIC", TicFileText(c.tag, "g.zip"));
    const Json finding = FindingOf(CheckJson(), "unknown-tag", c.tag);
    ASSERT_FALSE(finding.is_null()) << c.what;
    EXPECT_EQ(finding["changes"], c.changes) << c.what;
  }
}

// Of the two mendings of one directory written two ways, the side with the
// odd spelling comes first; where both are odd, TIC.CFG's.
TEST_F(CheckChanges, OddSpellingIsMendedFirstAndTicCfgWhereBothAre) {
  struct Case {
    const char* what;
    std::string echoDir;
    std::string areaPath;
    std::string first;  // the file of the first change
  };
  const std::string bbs = Path("absent/bbs");
  const std::vector<Case> cases = {
      {"TIC.CFG's odd", bbs + "/files//games", bbs + "/files/games", "TIC.CFG"},
      {"AREA.DAT's odd", bbs + "/files/games", bbs + "/files/./games", "AREA.DAT"},
      {"both odd", bbs + "/files//games", bbs + "/./files/games", "TIC.CFG"},
  };
  for (const Case& c : cases) {
    OneEcho(c.echoDir, c.areaPath);
    const Json finding = FindingOf(CheckJson(), "near-miss", "GAMES");
    ASSERT_FALSE(finding.is_null()) << c.what;
    ASSERT_EQ(finding["changes"].size(), 2u) << c.what << finding.dump();
    EXPECT_EQ(finding["changes"][0]["file"], c.first) << c.what << finding.dump();
    EXPECT_NE(finding["changes"][1]["file"], c.first) << c.what << finding.dump();
  }
}

// A record that another echo pairs with keeps its path: the change offered
// is TIC.CFG's alone, as the other would lose its area.
TEST_F(CheckChanges, RecordAnotherEchoPairsWithKeepsItsPath) {
  const std::string games = Path("absent/bbs/files/games");
  const std::string odd = Path("absent/bbs/files//games");
  WriteAreaDat({{"Games", games}});
  MakeDir("in");
  Write("in/M.TIC", TicFileText("MORE", "m.zip"));
  struct Case {
    const char* what;
    std::string ticCfg;
    Json changes;
  };
  const std::vector<Case> cases = {
      {"alone", "AREA " + odd + " MORE\r\n",
       Json::array({{{"file", "TIC.CFG"}, {"line", 1}, {"path", games}},
                    {{"file", "AREA.DAT"}, {"record", 0}, {"path", odd}}})},
      {"the record fed", "AREA " + games + " GAMES\r\nAREA " + odd + " MORE\r\n",
       Json::array({{{"file", "TIC.CFG"}, {"line", 2}, {"path", games}}})},
  };
  for (const Case& c : cases) {
    Write("TIC.CFG", c.ticCfg);
    const Json finding = FindingOf(CheckJson(), "near-miss", "MORE");
    ASSERT_FALSE(finding.is_null()) << c.what;
    EXPECT_EQ(finding["changes"], c.changes) << c.what;
  }
}

// A new file area for an echo with no record near it: offered up to a path
// exactly as long as a record holds.
TEST_F(CheckChanges, NewAreaIsOfferedUpToThePathWidth) {
  WriteAreaDat({{"Elsewhere", OffHost("/srv/elsewhere")}});
  MakeDir("in");
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  for (const std::size_t length : {AreaDatPathChars, AreaDatPathChars + 1}) {
    const std::string directory = AbsentDirectory(length);
    Write("TIC.CFG", "AREA " + directory + " GAMES\r\n");
    const Json finding = FindingOf(CheckJson(), "pass-through", "GAMES");
    ASSERT_FALSE(finding.is_null()) << length;
    const Json expected =
        length == AreaDatPathChars
            ? Json::array({{{"file", "AREA.DAT"}, {"record", nullptr}, {"path", directory}}})
            : Json::array();
    EXPECT_EQ(finding["changes"], expected) << length;
  }
}

// A tag on two AREA lines: VELDRO takes the first, and the files its .TIC
// files name are looked for there, whether or not the run gets to the
// inbound (a log in a folder that is not there ends it before).
TEST_F(CheckChanges, TagOnTwoLinesHasItsFilesLookedForInTheFirstDirectory) {
  MakeDir("first");
  MakeDir("second");
  Write("first/g.zip", "zip");
  Write("TIC.CFG", "AREA " + Path("first") + " GAMES\r\nAREA " + Path("second") + " GAMES\r\n");
  WriteAreaDat({{"First", Path("first")}, {"Second", Path("second")}});
  MakeDir("in");
  Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  const ProgramResult through = Check({"-iin", "-bUPDATE.BAT"});
  const ProgramResult ended = Check({"-iin", "-bUPDATE.BAT", "-lnone/V.LOG"});
  EXPECT_EQ(Part(ended.out, "Inbound"), Part(through.out, "Inbound"));
  EXPECT_EQ(through.out.find("not in their area's directory"), std::string::npos) << through.out;
  EXPECT_EQ(ended.out.find("not in their area's directory"), std::string::npos) << ended.out;
}

}  // namespace
}  // namespace veldro::testing
