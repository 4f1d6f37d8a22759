// A read that fails is no end of the file: each reader says so, through a
// source that fails its Nth read as a disk that gives EIO does.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MemorySource.h"
#include "Platform.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"
#include "base/ChunkReader.h"
#include "load/AreaDatReader.h"
#include "load/PairAreas.h"
#include "load/TicCfgReader.h"
#include "scan/TicFileReader.h"

namespace veldro {
namespace {

using testing::MemorySource;

TEST(ReadError, ChunkReaderDeliversTheWholeChunksBeforeItAndNotTheOneItCut) {
  // Ten bytes a read: the second read fails inside "Area TWO".
  MemorySource source("Area A\r\nArea TWO\r\n", 10, 2, EIO);
  ChunkReader<ByteSource> reader(source);
  std::string_view chunk;
  ASSERT_TRUE(reader.Next(98, chunk));
  EXPECT_EQ(chunk, "Area A\r\n");
  EXPECT_FALSE(reader.Next(98, chunk)) << chunk;
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.Error(), EIO);

  // The end itself is no failure, and a last line without its line end counts.
  MemorySource whole("Area A\r\nArea B", 8);
  ChunkReader<ByteSource> ended(whole);
  ASSERT_TRUE(ended.Next(98, chunk));
  ASSERT_TRUE(ended.Next(98, chunk));
  EXPECT_EQ(chunk, "Area B");
  EXPECT_FALSE(ended.Next(98, chunk));
  EXPECT_FALSE(ended.Failed());
}

TEST(ReadError, TicCfgThatCannotBeReadToItsEndCannotBeOpened) {
  AreaTables tables;
  ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
  const std::string text = "AREA /bbs/a A\r\nAREA /bbs/b B\r\n";
  for (const int failingRead : {1, 2, 3}) {
    MemorySource source(text, 16, failingRead, EIO);
    const TicCfgResult result = ReadTicCfgFrom(source, tables);
    EXPECT_EQ(result.outcome, TicCfgResult::Outcome::CannotOpen) << failingRead;
    EXPECT_EQ(result.error, EIO) << failingRead;
  }
  // Past a line in error nothing more is needed: a read that fails there is
  // not the run's concern.
  const std::string inError = "AREA /bbs/a\r\n" + std::string(200, 'x') + "\r\n";
  MemorySource stopped(inError, 16, 2, EIO);
  const TicCfgResult result = ReadTicCfgFrom(stopped, tables);
  EXPECT_EQ(result.outcome, TicCfgResult::Outcome::LineInError);
  EXPECT_EQ(result.lineNumber, 1);
}

// The line in error is longer than a chunk, and the read fails in its rest,
// which the reading goes on through only to show the line: it is still the
// line in error that ends the loading, not a file that cannot be read.
TEST(ReadError, TicCfgReadErrorInTheRestOfTheLineInError) {
  AreaTables tables;
  ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
  const std::string inError = "AREA /bbs/a" + std::string(300, ' ') + "\r\nAREA /bbs/b B\r\n";
  // 16 bytes a read: the first chunk of 118 is whole after the eighth, and the
  // line goes on to the twentieth.
  for (const int failingRead : {9, 12, 15, 19}) {
    MemorySource source(inError, 16, failingRead, EIO);
    const TicCfgResult result = ReadTicCfgFrom(source, tables);
    EXPECT_EQ(result.outcome, TicCfgResult::Outcome::LineInError) << failingRead;
    EXPECT_EQ(result.lineNumber, 1) << failingRead;
  }
}

TEST(ReadError, TicFileKeepsTheTagsBeforeTheError) {
  MemorySource source("Area ONE\r\nArea TWO\r\nArea THREE\r\n", 20, 2, EIO);
  ChunkReader<ByteSource> reader(source);
  std::vector<std::string> tags;
  const bool stopped =
      ReadTicChunks(reader, [&tags](std::string_view tag) { tags.emplace_back(tag); });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(tags, (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_TRUE(reader.Failed());
}

TEST(ReadError, AreaDatThatFailsInMidFileIsUnreadable) {
  std::vector<tools::AreaDatRecordText> records;
  for (int i = 0; i < 400; ++i) {
    records.push_back({"A" + std::to_string(i), "/bbs/" + std::to_string(i)});
  }
  const std::vector<unsigned char> image = tools::BuildAreaDat(records);
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());

  // The first block reads, the second fails: some records come, then the fault.
  MemorySource source(bytes, bytes.size(), 2, EIO);
  AreaDatFile file;
  ASSERT_TRUE(file.OpenFrom(source));
  AreaDatRecord record;
  std::size_t read = 0;
  while (file.Next(record)) ++read;
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, records.size());
  EXPECT_EQ(file.Fault(), AreaDatFile::Failure::ReadError);
  EXPECT_EQ(file.Error(), EIO);

  // A first read that fails is a file that cannot be read at all.
  MemorySource first(bytes, bytes.size(), 1, EIO);
  AreaDatFile none;
  EXPECT_FALSE(none.OpenFrom(first));
  EXPECT_EQ(none.Fault(), AreaDatFile::Failure::ReadError);

  // Read whole, every record comes and there is no fault.
  MemorySource whole(bytes, 4096);
  AreaDatFile all;
  ASSERT_TRUE(all.OpenFrom(whole));
  read = 0;
  while (all.Next(record)) ++read;
  EXPECT_EQ(read, records.size());
  EXPECT_EQ(all.Fault(), AreaDatFile::Failure::None);
}

// AREA.DAT from bytes in memory for each pass over it, the second pass's
// reads failing from the `failingRead`th on (0: none fails).
class TwoPasses final : public AreaDatPasses {
 public:
  TwoPasses(std::string_view bytes, int failingRead)
      : first_(bytes, bytes.size()),
        second_(failingRead > 0 ? MemorySource(bytes, bytes.size(), failingRead, EIO)
                                : MemorySource(bytes, bytes.size())) {}
  bool Open(AreaDatFile& file) override {
    ++opened;
    return file.OpenFrom(opened == 1 ? first_ : second_);
  }
  int opened = 0;

 private:
  MemorySource first_;
  MemorySource second_;
};

// An echo whose directory no record spells, but the last record names by
// another spelling, is paired in a second pass over AREA.DAT: a read that
// fails in that pass fails the pairing as one in the first pass does.
TEST(ReadError, AreaDatThatFailsInItsSecondPassIsUnreadable) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "games");
  testing::WriteFile(dir / "TIC.CFG", "AREA " + dir / "." + testing::Sep + "games GAMES\r\n");
  std::vector<tools::AreaDatRecordText> records;
  for (int i = 0; i < 399; ++i) {
    records.push_back({"A" + std::to_string(i), "/bbs/" + std::to_string(i)});
  }
  records.push_back({"Games", dir / "games"});
  const std::vector<unsigned char> image = tools::BuildAreaDat(records);
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  for (const int failingRead : {0, 2}) {
    AreaTables tables;
    ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
    ASSERT_TRUE(AllocateAreaInfo(tables));
    const TicCfgResult ticCfg = ReadTicCfg(dir / "TIC.CFG", tables);
    ASSERT_EQ(ticCfg.echoes, 1u);
    TwoPasses passes(bytes, failingRead);
    const PairingResult result = PairAreasFrom(passes, ticCfg.echoes, tables);
    EXPECT_EQ(passes.opened, 2) << failingRead;
    if (failingRead == 0) {
      EXPECT_EQ(result.outcome, PairingResult::Outcome::Paired);
      ASSERT_EQ(result.pairedRecord.size(), 1u);
      EXPECT_EQ(result.pairedRecord[0], std::optional<std::size_t>(399));
    } else {
      EXPECT_EQ(result.outcome, PairingResult::Outcome::AreaDatUnreadable);
      EXPECT_EQ(result.failure, AreaDatFile::Failure::ReadError);
      EXPECT_EQ(result.error, EIO);
    }
  }
}

}  // namespace
}  // namespace veldro
