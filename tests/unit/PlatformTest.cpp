#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform.h"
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

// A file opened as a regular one is kept only when it is one.
TEST(ReadOnlyFile, OpenRegularKeepsRegularFilesOnly) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(dir / "file", "text\n");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    bool opened;
    bool regular;
  };
  std::vector<Case> cases = {
      {dir / "file", true, true}, {dir / "folder", true, false}, {dir / "missing", false, false}};
  if (!veldro::testing::OnWindows) cases.push_back({"/dev/null", true, false});
  for (const Case& c : cases) {
    ReadOnlyFile file;
    bool regular = !c.regular;
    EXPECT_EQ(file.OpenRegular(c.path, regular), c.opened) << c.path;
    if (!c.opened) continue;
    EXPECT_EQ(regular, c.regular) << c.path;
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), c.regular ? 5 : -1) << c.path;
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
