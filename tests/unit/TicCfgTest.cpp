#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Scratch.h"
#include "core/AreaTables.h"
#include "load/TicCfgReader.h"

namespace veldro {
namespace {

using Kind = TicCfgLine::Kind;

struct TicCfgCase {
  std::string chunk;
  Kind kind;
  std::string tag;
  std::string dir;
};

TEST(ParseTicCfgLine, Table) {
  const std::vector<TicCfgCase> cases = {
      {"area c:\\files\\util\\ util\r\n", Kind::Area, "UTIL", "C:\\FILES\\UTIL"},
      {"AREA C:\\ ROOT\r\n", Kind::Area, "ROOT", "C:"},
      {"Area /bbs/files/util/ Utils comment words\n", Kind::Area, "UTILS", "/BBS/FILES/UTIL"},
      {"\t AREA\t/bbs/x\tTAG", Kind::Area, "TAG", "/BBS/X"},
      {"AREA /bbs/x VERYLONGTAGNAME\r\n", Kind::Area, "VERYLONGTAGNAME", "/BBS/X"},
      {"AREA /bbs/x\\\\ T\r\n", Kind::Area, "T", "/BBS/X\\"},  // only one separator goes
      // Ctrl-Z cuts the line where it stands
      {"AREA /bbs/x T\x1a", Kind::Area, "T", "/BBS/X"},
      {"AREA /bbs/x\x1a TAG\r\n", Kind::Error, "", ""},
      {"\x1a"
       "AREA /bbs/x TAG\r\n",
       Kind::Accepted, "", ""},
      // no tag: an error, also for the keyword alone
      {"AREA C:\\FILES\r\n", Kind::Error, "", ""},
      {"AREA\r\n", Kind::Error, "", ""},
      {"area", Kind::Error, "", ""},
      // the directory splits on blanks only, so it swallows the line end
      {"AREA\tC:\\FILES\r\n", Kind::Error, "", ""},
      // anything else is accepted
      {"\r\n", Kind::Accepted, "", ""},
      {"   \t  \r\n", Kind::Accepted, "", ""},
      {"", Kind::Accepted, "", ""},
      {"; AREA c:\\x X\r\n", Kind::Accepted, "", ""},
      {"AREAS c:\\x X\r\n", Kind::Accepted, "", ""},
      {"NET 280\r\n", Kind::Accepted, "", ""},
      {"Zone 2\r\n", Kind::Accepted, "", ""},
  };
  for (const TicCfgCase& c : cases) {
    const TicCfgLine line = ParseTicCfgLine(c.chunk);
    EXPECT_EQ(line.kind, c.kind) << c.chunk;
    EXPECT_EQ(line.tag, c.tag) << c.chunk;
    EXPECT_EQ(line.dir, c.dir) << c.chunk;
  }
}

// The reader says what it read or what failed; it prints nothing and ends nothing.
class ReadingTicCfg : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained); }
  TicCfgResult Read(const std::string& text) {
    veldro::testing::WriteFile(dir / "TIC.CFG", text);
    return ReadTicCfg(dir / "TIC.CFG", tables);
  }
  AreaTables tables;
  veldro::testing::ScratchDir dir;
};

TEST_F(ReadingTicCfg, EchoesInOrder) {
  const TicCfgResult result = Read("NET 280\r\nAREA /bbs/Util/ util\r\n\r\nAREA /bbs/x X\r\n");
  EXPECT_EQ(result.outcome, TicCfgResult::Outcome::Read);
  ASSERT_EQ(result.echoes, 2u);
  EXPECT_EQ(tables.ticInfo[0]->tag, "UTIL");
  EXPECT_EQ(tables.ticInfo[0]->dir, "/BBS/UTIL");
  EXPECT_EQ(tables.ticInfo[0]->exactDir, "/bbs/Util");
  EXPECT_EQ(tables.ticInfo[1]->tag, "X");
}

TEST_F(ReadingTicCfg, LineInErrorCountsChunks) {
  // The first line is two chunks: the error on the third physical line is line 4.
  const TicCfgResult result =
      Read("; " + std::string(150, 'x') + "\r\nAREA /bbs/a A\r\nAREA /bbs/b\r\nAREA /bbs/c C\r\n");
  EXPECT_EQ(result.outcome, TicCfgResult::Outcome::LineInError);
  EXPECT_EQ(result.lineNumber, 4);
  EXPECT_EQ(result.echoes, 1u);
}

// A line that fills a chunk to its line feed ends there; one whose chunk
// ends before the line feed goes on in the next chunk.
TEST_F(ReadingTicCfg, LineThatEndsWithItsChunkIsOneLine) {
  struct Case {
    std::string first;  // the first line, its line end included
    int chunk;          // the chunk the AREA line after it is
  };
  const std::vector<Case> cases = {
      {"; " + std::string(115, 'x') + "\n", 2},    // 118 bytes, the last a line feed
      {"; " + std::string(115, 'x') + "\r\n", 3},  // the line feed in a chunk of its own
      {"; " + std::string(116, 'x') + "\n", 3},
      {"; " + std::string(114, 'x') + "\r\n", 2},
  };
  for (const Case& c : cases) {
    const TicCfgResult result = Read(c.first + "AREA /bbs/b B\r\n");
    ASSERT_EQ(result.places.size(), 1u) << c.first.size();
    EXPECT_EQ(result.places[0].line, 2) << c.first.size();
    EXPECT_EQ(result.places[0].chunk, c.chunk) << c.first.size();
    EXPECT_EQ(result.places[0].piece, 1) << c.first.size();
  }
}

TEST_F(ReadingTicCfg, TheAreaLineThatFillsTheTableIsTooMany) {
  std::string text;
  for (int i = 0; i < 499; ++i)
    text += "AREA /bbs/" + std::to_string(i) + " T" + std::to_string(i) + "\n";
  EXPECT_EQ(Read(text).outcome, TicCfgResult::Outcome::Read);
  const TicCfgResult full = Read(text + "AREA /bbs/last LAST\n");
  EXPECT_EQ(full.outcome, TicCfgResult::Outcome::TooManyAreas);
  EXPECT_EQ(full.echoes, 500u);
}

TEST_F(ReadingTicCfg, MissingFileOrDirectoryCannotBeOpened) {
  TicCfgResult result = ReadTicCfg(dir / "NONE.CFG", tables);
  EXPECT_EQ(result.outcome, TicCfgResult::Outcome::CannotOpen);
  EXPECT_EQ(result.error, ENOENT);
  result = ReadTicCfg(dir.path().string(), tables);
  EXPECT_EQ(result.outcome, TicCfgResult::Outcome::CannotOpen);
  EXPECT_NE(result.error, 0);
}

}  // namespace
}  // namespace veldro
