#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scratch.h"
#include "core/AreaTables.h"
#include "scan/ScanIncoming.h"
#include "scan/TicFileReader.h"

namespace veldro {
namespace {

struct TicLineCase {
  std::string chunk;
  TicLine::Kind kind;
  std::string tag;
};

TEST(ParseTicLine, Table) {
  using K = TicLine::Kind;
  const std::vector<TicLineCase> cases = {
      {"Area UTIL\r\n", K::Area, "UTIL"},
      {"AREA util\r\n", K::Area, "util"},
      {"  area   Games  extra\n", K::Area, "Games"},
      {"Area GAMES", K::Area, "GAMES"},
      {"Area\tUTIL\r\n", K::Other, ""},  // the keyword ends at a space only
      {"Area\r\n", K::Other, ""},        // the line end belongs to the keyword
      {"Area \r\n", K::Stop, ""},        // keyword without a tag
      {"Area  \t \r\n", K::Stop, ""},
      {"Area UTIL\tx\r\n", K::Area, "UTIL"},
      {"File util.zip\r\n", K::Other, ""},
      {"\r\n", K::Other, ""},  // an empty line's word is its line end
      {"    ", K::Stop, ""},
      {"", K::Stop, ""},
      {"Areas UTIL\r\n", K::Other, ""},
  };
  for (const TicLineCase& c : cases) {
    const TicLine line = ParseTicLine(c.chunk);
    EXPECT_EQ(line.kind, c.kind) << c.chunk;
    EXPECT_EQ(line.tag, c.tag) << c.chunk;
  }
}

TEST(ReadTicFile, EveryAreaLineUntilReadingStops) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(
      dir / "A.TIC", "File a.zip\r\nArea ONE\r\n    \r\nArea two\r\nArea \r\nArea THREE\r\n");
  TicFileResult result;
  ReadTicFile(dir / "A.TIC", result);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.tags, (std::vector<std::string>{"ONE", "two"}));
  EXPECT_TRUE(result.stoppedEarly);

  // The result is reused: nothing of the file before stays.
  veldro::testing::WriteFile(dir / "B.TIC", "Area LAST");
  ReadTicFile(dir / "B.TIC", result);
  EXPECT_EQ(result.tags, std::vector<std::string>{"LAST"});
  EXPECT_FALSE(result.stoppedEarly);

  ReadTicFile(dir / "GONE.TIC", result);
  EXPECT_FALSE(result.opened);
  EXPECT_NE(result.error, 0);
  EXPECT_TRUE(result.tags.empty());
}

TEST(IndexTags, KeepsTheFirstEntryOfATagWhateverItsCase) {
  ASSERT_TRUE(AllocateAreaInfo());
  const std::vector<std::string> tags = {"UTIL", "GAMES", "UTIL", "util", "Text"};
  for (std::size_t i = 0; i < tags.size(); ++i) AreaInfo[i]->tag = tags[i];
  areaCount = static_cast<int>(tags.size());
  const TagIndex index = IndexTags();
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(index.at("UTIL"), 0u);
  EXPECT_EQ(index.at("uTiL"), 0u);
  EXPECT_EQ(index.at("TEXT"), 4u);
  EXPECT_EQ(index.count("UTI"), 0u);
  EXPECT_EQ(index.count(""), 0u);
}

}  // namespace
}  // namespace veldro
