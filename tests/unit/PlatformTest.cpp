#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scratch.h"
#include "base/ChunkReader.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"

namespace veldro {
namespace {

TEST(Wildcard, MatchesIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"A1B2C3D4.TIC", "*.TIC", true},
      {"a1b2c3d4.tic", "*.TIC", true},
      {".TIC", "*.TIC", true},
      {"x.TIC.bak", "*.TIC", false},
      {"notes.ticket", "*.TIC", false},
      {"xTIC", "*.TIC", false},
      {"a.b.TIC", "*.TIC", true},
      {"ab", "a?", true},
      {"a", "a?", false},
      {"abc", "*", true},
      {"", "*", true},
      {"aXbXc", "a*b*c", true},
      {"aXbXd", "a*b*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// A regular file ends at its first short read; whatever the file's size,
// the chunks are those of reading on until a read delivers nothing.
TEST(ReadOnlyFile, KnownRegularFileReadsTheSameChunks) {
  veldro::testing::ScratchDir dir;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{16384}, std::size_t{40000}}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
      bytes += (i % 37 == 36) ? '\n' : static_cast<char>('a' + i % 26);
    const std::string path = dir / ("f" + std::to_string(size));
    veldro::testing::WriteFile(path, bytes);
    std::vector<std::string> plain, regular;
    for (const bool known : {false, true}) {
      ReadOnlyFile file;
      ASSERT_TRUE(file.Open(path));
      EXPECT_FALSE(file.IsDirectory());
      if (known) file.KnownRegular();
      ChunkReader<ReadOnlyFile> reader(file);
      std::string_view chunk;
      while (reader.Next(98, chunk)) (known ? regular : plain).emplace_back(chunk);
    }
    EXPECT_EQ(regular, plain) << size;
    std::string joined;
    for (const std::string& chunk : regular) joined += chunk;
    EXPECT_EQ(joined, bytes) << size;
  }
}

TEST(ReadOnlyFile, DirectoryOpensButSaysSo) {
  veldro::testing::ScratchDir dir;
  ReadOnlyFile file;
  if (!file.Open(dir.path().string())) GTEST_SKIP() << "this platform refuses to open a directory";
  EXPECT_TRUE(file.IsDirectory());
}

}  // namespace
}  // namespace veldro
