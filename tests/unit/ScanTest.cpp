#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform.h"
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

TagsRead ReadTags(const std::string& path, bool listedRegular = false) {
  TagsRead read;
  read.result = ReadTicFile(path, listedRegular,
                            [&read](std::string_view tag) { read.tags.emplace_back(tag); });
  return read;
}

// Each way of opening: on the listing's word, and checked at the open.
constexpr bool ListedOrNot[] = {false, true};

TEST(ReadTicFile, EveryAreaLineUntilReadingStops) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(
      dir / "A.TIC", "File a.zip\r\nArea ONE\r\n    \r\nArea two\r\nArea \r\nArea THREE\r\n");
  veldro::testing::WriteFile(dir / "B.TIC", "Area LAST");
  for (const bool listed : ListedOrNot) {
    TagsRead read = ReadTags(dir / "A.TIC", listed);
    EXPECT_TRUE(read.result.Whole()) << listed;
    EXPECT_EQ(read.tags, (std::vector<std::string>{"ONE", "two"})) << listed;
    EXPECT_TRUE(read.result.stoppedEarly) << listed;

    read = ReadTags(dir / "B.TIC", listed);
    EXPECT_EQ(read.tags, std::vector<std::string>{"LAST"}) << listed;
    EXPECT_FALSE(read.result.stoppedEarly) << listed;

    read = ReadTags(dir / "GONE.TIC", listed);
    EXPECT_FALSE(read.result.opened) << listed;
    EXPECT_EQ(read.result.error, ENOENT) << listed;
    EXPECT_TRUE(read.tags.empty()) << listed;
  }
}

// Files of more than one block, and of exactly one: every Area line counts,
// the one in the second block too, on the listing's word or not.
TEST(ReadTicFile, AFileOfSeveralBlocksIsReadToItsEnd) {
  veldro::testing::ScratchDir dir;
  constexpr std::size_t block = std::size_t{128} * 1024;
  for (const std::size_t size : {block - 11, block, 3 * block + 5}) {
    std::string text = "Area FIRST\n";
    const std::string seenBy = "Seenby 2:280/1\n";
    while (text.size() + seenBy.size() + 11 <= size) text += seenBy;
    // Whole lines to the last one, which is an Area line.
    const std::size_t rest = size - 11 - text.size();
    if (rest > 0) text += std::string(rest - 1, 'x') + "\n";
    text += "Area LAST\r\n";
    ASSERT_EQ(text.size(), size);
    const std::string path = dir / ("F" + std::to_string(size) + ".TIC");
    veldro::testing::WriteFile(path, text);
    for (const bool listed : ListedOrNot) {
      const TagsRead read = ReadTags(path, listed);
      EXPECT_TRUE(read.result.Whole()) << size << " " << listed;
      EXPECT_EQ(read.tags, (std::vector<std::string>{"FIRST", "LAST"})) << size << " " << listed;
    }
  }
}

// The search saw a regular file; what the name holds by the time it is
// opened is passed over silently, as the search would have passed it over.
TEST(ReadTicFile, WhatIsNoLongerARegularFileReadsAsEmpty) {
  veldro::testing::ScratchDir dir;
  std::filesystem::create_directory(dir / "DIR.TIC");
  for (const bool listed : ListedOrNot) {
    const TagsRead read = ReadTags(dir / "DIR.TIC", listed);
    EXPECT_TRUE(read.result.Whole()) << listed;
    EXPECT_EQ(read.result.error, 0) << listed;
    EXPECT_TRUE(read.tags.empty()) << listed;
    EXPECT_FALSE(read.result.stoppedEarly) << listed;
  }
}

#if !defined(_WIN32)
// A FIFO renamed over x.TIC between the search and the open: the open must
// not wait for a writer that never comes.
TEST(ReadTicFile, FifoPutInPlaceOfTheFileDoesNotHoldTheOpen) {
  veldro::testing::ScratchDir dir;
  const std::string path = dir / "x.TIC";
  for (const bool listed : ListedOrNot) {
    std::filesystem::remove(path);  // the FIFO of the case before
    veldro::testing::WriteFile(path, "Area UTIL\r\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::rename(dir / "fifo", path);
    TagsRead read;
    EXPECT_TRUE(veldro::testing::EndsSoon([&] { read = ReadTags(path, listed); },
                                          [&] { ::close(::open(path.c_str(), O_WRONLY)); }))
        << "the open waited for a writer " << listed;
    EXPECT_TRUE(read.result.Whole()) << listed;
    EXPECT_TRUE(read.tags.empty()) << listed;
  }
}

// A FIFO with a writer, put in the file's place after the listing: taken on
// the listing's word it gives what the writer already wrote and ends there;
// one whose writer wrote nothing yet reads as empty, no error. Checked at
// the open, neither is read.
TEST(ReadTicFile, FifoWithAWriterGivesWhatIsWrittenAndNoMore) {
  veldro::testing::ScratchDir dir;
  const std::string path = dir / "x.TIC";
  struct Case {
    std::string written;
    bool listed;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases = {
      {"Area UTIL\r\nArea GAMES\r\n", true, {"UTIL", "GAMES"}},
      {"Area UTIL\r\nArea GAMES\r\n", false, {}},
      {"", true, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Read and write at once: a writer that never blocks and stays.
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, c.written.data(), c.written.size()),
              static_cast<ssize_t>(c.written.size()));
    TagsRead read;
    EXPECT_TRUE(veldro::testing::EndsSoon([&] { read = ReadTags(path, c.listed); },
                                          [&] { ::close(writer); }))
        << "the read waited for the writer: " << c.written << c.listed;
    EXPECT_TRUE(read.result.Whole()) << c.written << c.listed;
    EXPECT_EQ(read.result.error, 0) << c.written << c.listed;
    EXPECT_EQ(read.tags, c.tags) << c.written << c.listed;
    ::close(writer);
    std::filesystem::remove(path);
  }
}

// A regular file whose first read fails (this process's memory, read from
// address 0) is unreadable, on the listing's word or not: only what is no
// regular file may end silently at a failed read.
TEST(ReadTicFile, ARegularFileWhoseReadFailsIsUnreadable) {
  const std::string path = "/proc/self/mem";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    GTEST_SKIP() << "no " << path << " that is a regular file";
  for (const bool listed : ListedOrNot) {
    const TagsRead read = ReadTags(path, listed);
    EXPECT_TRUE(read.result.opened) << listed;
    EXPECT_TRUE(read.result.readFailed) << listed;
    EXPECT_EQ(read.result.error, EIO) << listed;
    EXPECT_TRUE(read.tags.empty()) << listed;
  }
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

// A listing that gives its names and then fails, as a directory read can
// midway (EIO from a failing disk or a lost network share).
class ListingThatFails final : public DirectoryListing {
 public:
  explicit ListingThatFails(std::vector<std::string> names) : names_(std::move(names)) {}
  bool FindFirst(const std::string&, std::string& name) override { return FindNext(name); }
  bool FindNext(std::string& name) override {
    if (next_ == names_.size()) {
      error_ = EIO;
      return false;
    }
    name = names_[next_++];
    return true;
  }
  int Error() const override { return error_; }
  bool ListedRegular() const override { return false; }

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  int error_ = 0;
};

class QuietWatcher final : public ScanWatcher {
 public:
  void Unreadable(const std::string&, int) override {}
};

// The files listed before the failure are read and marked; the search is
// still one that failed, so the run does not take it for complete.
TEST(ScanIncoming, ListingThatFailsMidwayIsNoCompleteSearch) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "in");
  testing::WriteFile(dir / "in/A.TIC", "Area GAMES\r\n");
  AreaTables tables;
  ASSERT_TRUE(AllocateAreaInfo(tables));
  tables.areaInfo[0]->tag = "GAMES";
  tables.areaCount = 1;
  RunSettings settings;
  settings.incomingDirectory = dir / "in" + testing::Sep;
  QuietWatcher watcher;
  ListingThatFails listing({"A.TIC"});
  const ScanResult scan = ScanIncomingFrom(settings, tables, watcher, listing);
  EXPECT_TRUE(scan.found);
  EXPECT_EQ(tables.areaInfo[0]->hasNewFiles, 1);
  EXPECT_EQ(scan.searchError, EIO);
  EXPECT_FALSE(scan.Clean());
}

}  // namespace
}  // namespace veldro
