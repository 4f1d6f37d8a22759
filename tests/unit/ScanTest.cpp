#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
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

// The search saw a regular file; what the name holds by the time it is
// opened is passed over silently, as the search would have passed it over.
TEST(ReadTicFile, WhatIsNoLongerARegularFileReadsAsEmpty) {
  veldro::testing::ScratchDir dir;
  std::filesystem::create_directory(dir / "DIR.TIC");
  TicFileResult result;
  result.tags = {"LEFT OVER"};
  ReadTicFile(dir / "DIR.TIC", result);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.error, 0);
  EXPECT_TRUE(result.tags.empty());
  EXPECT_FALSE(result.stoppedEarly);
}

#if !defined(_WIN32)
// A FIFO renamed over x.TIC between the search and the open: the open must
// not wait for a writer that never comes.
TEST(ReadTicFile, FifoPutInPlaceOfTheFileDoesNotHoldTheOpen) {
  veldro::testing::ScratchDir dir;
  const std::string path = dir / "x.TIC";
  veldro::testing::WriteFile(path, "Area UTIL\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::rename(dir / "fifo", path);
  TicFileResult result;
  EXPECT_TRUE(veldro::testing::EndsSoon([&] { ReadTicFile(path, result); },
                                        [&] { ::close(::open(path.c_str(), O_WRONLY)); }))
      << "the open waited for a writer";
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(result.tags.empty());
}
#endif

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
