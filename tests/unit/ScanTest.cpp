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

struct TagsRead {
  TicFileResult result;
  std::vector<std::string> tags;
};

TagsRead ReadTags(const std::string& path) {
  TagsRead read;
  read.result = ReadTicFile(path, [&read](std::string_view tag) { read.tags.emplace_back(tag); });
  return read;
}

TEST(ReadTicFile, EveryAreaLineUntilReadingStops) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(
      dir / "A.TIC", "File a.zip\r\nArea ONE\r\n    \r\nArea two\r\nArea \r\nArea THREE\r\n");
  TagsRead read = ReadTags(dir / "A.TIC");
  EXPECT_TRUE(read.result.Whole());
  EXPECT_EQ(read.tags, (std::vector<std::string>{"ONE", "two"}));
  EXPECT_TRUE(read.result.stoppedEarly);

  veldro::testing::WriteFile(dir / "B.TIC", "Area LAST");
  read = ReadTags(dir / "B.TIC");
  EXPECT_EQ(read.tags, std::vector<std::string>{"LAST"});
  EXPECT_FALSE(read.result.stoppedEarly);

  read = ReadTags(dir / "GONE.TIC");
  EXPECT_FALSE(read.result.opened);
  EXPECT_NE(read.result.error, 0);
  EXPECT_TRUE(read.tags.empty());
}

// The search saw a regular file; what the name holds by the time it is
// opened is passed over silently, as the search would have passed it over.
TEST(ReadTicFile, WhatIsNoLongerARegularFileReadsAsEmpty) {
  veldro::testing::ScratchDir dir;
  std::filesystem::create_directory(dir / "DIR.TIC");
  const TagsRead read = ReadTags(dir / "DIR.TIC");
  EXPECT_TRUE(read.result.Whole());
  EXPECT_EQ(read.result.error, 0);
  EXPECT_TRUE(read.tags.empty());
  EXPECT_FALSE(read.result.stoppedEarly);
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
  TagsRead read;
  EXPECT_TRUE(veldro::testing::EndsSoon([&] { read = ReadTags(path); },
                                        [&] { ::close(::open(path.c_str(), O_WRONLY)); }))
      << "the open waited for a writer";
  EXPECT_TRUE(read.result.opened);
  EXPECT_TRUE(read.tags.empty());
}
#endif

TEST(IndexTags, KeepsTheFirstEntryOfATagWhateverItsCase) {
  AreaTables tables;
  ASSERT_TRUE(AllocateAreaInfo(tables));
  const std::vector<std::string> tags = {"UTIL", "GAMES", "UTIL", "util", "Text"};
  for (std::size_t i = 0; i < tags.size(); ++i) tables.areaInfo[i]->tag = tags[i];
  tables.areaCount = static_cast<int>(tags.size());
  const TagIndex index = IndexTags(tables);
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(index.at("UTIL"), 0u);
  EXPECT_EQ(index.at("uTiL"), 0u);
  EXPECT_EQ(index.at("TEXT"), 4u);
  EXPECT_EQ(index.count("UTI"), 0u);
  EXPECT_EQ(index.count(""), 0u);
}

}  // namespace
}  // namespace veldro
