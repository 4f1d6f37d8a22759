/*
 * Checks the way from an AREA.DAT image to paired areas in three stages: parsing one record,
 * reading records from a file, and matching record paths to echo directories. Images come from
 * BuildAreaDat, so the tests need no stored sample. Both the reader and the pairing can work on
 * parsed records or on raw bytes, and the helpers run both ways and require equal results. The
 * pairing tests share one fixture: Echo and Record fill it first, then Pairs runs the match and
 * leaves its result in the tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"
#include "core/AreaTables.h"
#include "load/AreaDatReader.h"
#include "load/AreaPairing.h"

namespace veldro {
namespace {

// The record length is read back from the image itself, and the path loses its trailing backslash
// in parsing, so it can be compared with directories written without one.
TEST(AreaDatRecord, NameAndPathFromTheirOffsets) {
  const auto image = tools::BuildAreaDat({{"Utilities", "c:\\files\\util\\"}}, 1500);
  EXPECT_EQ(RecordLengthOf(image), 1500);
  const AreaDatRecord parsed = ParseAreaDatRecord(image);
  EXPECT_TRUE(parsed.hasPath);
  EXPECT_EQ(parsed.name, "Utilities");
  EXPECT_EQ(parsed.path, "c:\\files\\util");
}

// Overlong text comes back one short of a round field width, 39 of 60 characters for the name and
// 79 of 100 for the path.
TEST(AreaDatRecord, FieldsWithoutNulStayWithinTheirWidths) {
  const std::string longName(60, 'n');
  const std::string longPath(100, 'p');
  const AreaDatRecord parsed = ParseAreaDatRecord(tools::BuildAreaDat({{longName, longPath}}));
  EXPECT_EQ(parsed.name, std::string(39, 'n'));
  EXPECT_EQ(parsed.path, std::string(79, 'p'));
}

TEST(AreaDatRecord, EmptyPathHasNoPathAndACutRecordReadsAsNul) {
  EXPECT_FALSE(ParseAreaDatRecord(tools::BuildAreaDat({{"NoFiles", ""}})).hasPath);
  const auto image = tools::BuildAreaDat({{"Cut", "/bbs/cut"}});
  // 402 bytes end four characters into the path, so "/bbs/cut" reads as "/bbs"; the 100 bytes
  // further down end before the path begins, which counts as having none.
  const AreaDatRecord cut = ParseAreaDatRecord(std::span(image).first(402));
  EXPECT_EQ(cut.name, "Cut");
  EXPECT_EQ(cut.path, "/bbs");
  EXPECT_FALSE(ParseAreaDatRecord(std::span(image).first(100)).hasPath);
}

// The reader parses every record into the same AreaDatRecord, and the
// pairing looks at a record's path before it parses the rest.
TEST(AreaDatRecord, ParsedIntoAgainKeepsNothingOfTheRecordBefore) {
  const auto image = tools::BuildAreaDat(
      {{"Utilities", "c:\\files\\util\\"}, {"NoFiles", ""}, {"Root", "\\"}, {"B", "/b"}});
  // The second record comes out as a bare "=" because a record without a path gets no name either,
  // although the image holds "NoFiles". "Root" loses its lone backslash to trimming and ends with
  // an empty path.
  const std::vector<std::string> expected = {"Utilities=c:\\files\\util", "=", "Root=", "B=/b"};
  AreaDatRecord record;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto bytes = std::span(image).subspan(i * tools::DefaultRecordLength, AreaDatFieldsEnd);
    ParseAreaDatRecord(bytes, record);
    EXPECT_EQ(record.name + "=" + record.path, expected[i]);
    // Only record 1 lacks a path. Root still has one though its trimmed text is empty, so hasPath
    // cannot be replaced by a test for an empty path.
    EXPECT_EQ(record.hasPath, i != 1);
    EXPECT_EQ(AreaDatPathOf(bytes), record.path);
  }
}

// What AreaDatFile reads from an image: each record's name and path, or the failure.
std::vector<std::string> RecordsOf(const std::vector<unsigned char>& image,
                                   AreaDatFile::Failure& failure) {
  // An image that cannot be used gives an empty list, whether Open or the first Next turns it
  // down; callers tell the cases apart by `failure`.
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(dir / "AREA.DAT", image);
  AreaDatFile file;
  std::vector<std::string> records;
  if (file.Open(dir / "AREA.DAT")) {
    AreaDatRecord record;
    while (file.Next(record)) records.push_back(record.name + "=" + record.path);
  }
  // Next returns false at the end of the file and on a fault alike, so the fault is asked for
  // after the loop.
  failure = file.Fault();
  // Read as bytes, the same records come in the same order.
  AreaDatFile again;
  std::vector<std::string> asBytes;
  if (again.Open(dir / "AREA.DAT")) {
    std::span<const unsigned char> bytes;
    while (again.NextBytes(bytes)) {
      // A span may be shorter than the fields, as for a last record cut by the end of the file, so
      // this is an upper bound and not an equality.
      EXPECT_LE(bytes.size(), AreaDatFieldsEnd);
      const AreaDatRecord record = ParseAreaDatRecord(bytes);
      asBytes.push_back(record.name + "=" + record.path);
    }
  }
  EXPECT_EQ(asBytes, records);
  EXPECT_EQ(again.Fault(), failure);
  return records;
}

TEST(AreaDatFile, EveryRecordThatStartsInsideTheFileInOrder) {
  AreaDatFile::Failure failure{};
  // Three hundred records span several of the reader's blocks.
  std::vector<tools::AreaDatRecordText> many;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    many.push_back({"A" + std::to_string(i), "/bbs/" + std::to_string(i)});
    expected.push_back("A" + std::to_string(i) + "=/bbs/" + std::to_string(i));
  }
  // Every length below cuts some record at a block's end; 9000 and 65535
  // also leave whole blocks between the fields that are read.
  for (const std::uint16_t length :
       {std::uint16_t{478}, std::uint16_t{1120}, std::uint16_t{9000}, std::uint16_t{65535}}) {
    EXPECT_EQ(RecordsOf(tools::BuildAreaDat(many, length), failure), expected) << length;
    EXPECT_EQ(failure, AreaDatFile::Failure::None);
  }
  // A last record cut short is still visited; its missing bytes read as NUL.
  auto cut = tools::BuildAreaDat({{"One", "/bbs/1"}, {"Two", "/bbs/2"}}, 600);
  // The second record keeps 10 of its 600 bytes and none of its path, so it counts as pathless and
  // its name stays empty too: "=".
  cut.resize(600 + 10);
  EXPECT_EQ(RecordsOf(cut, failure), (std::vector<std::string>{"One=/bbs/1", "="}));
  EXPECT_EQ(RecordsOf({}, failure), std::vector<std::string>{});
  EXPECT_EQ(failure, AreaDatFile::Failure::None);
}

TEST(AreaDatFile, FilesThatHoldNoUsableRecordLengthFail) {
  AreaDatFile::Failure failure{};
  // Three bytes are too few to hold a record length, and the 1120 zero bytes below hold a length
  // of zero; both give the same failure, while an empty file above is no failure at all.
  EXPECT_TRUE(RecordsOf({1, 2, 3}, failure).empty());
  EXPECT_EQ(failure, AreaDatFile::Failure::NoRecordLength);
  EXPECT_TRUE(RecordsOf(std::vector<unsigned char>(1120, 0), failure).empty());
  EXPECT_EQ(failure, AreaDatFile::Failure::NoRecordLength);
  // Below 478 bytes a record has no room for its path.
  EXPECT_TRUE(RecordsOf(tools::BuildAreaDat({{"Small", "/bbs/s"}}, 477), failure).empty());
  EXPECT_EQ(failure, AreaDatFile::Failure::RecordTooShort);

  veldro::testing::ScratchDir dir;
  AreaDatFile missing;
  EXPECT_FALSE(missing.Open(dir / "NONE.DAT"));
  EXPECT_EQ(missing.Fault(), AreaDatFile::Failure::CannotOpen);
  EXPECT_NE(missing.Error(), 0);
  AreaDatFile directory;
  EXPECT_FALSE(directory.Open(dir.path().string()));
  EXPECT_EQ(directory.Fault(), AreaDatFile::Failure::CannotOpen);
}

// Holds the tables and the records to offer. A failed allocation in SetUp is fatal, so no test
// body runs on missing tables.
class Pairing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocateAreaInfo(tables_));
    ASSERT_EQ(AllocateLoadTables(tables_), LoadTablesOutcome::Obtained);
  }
  AreaTables tables_;

  // Adds the next TIC.CFG entry. exactDir keeps the spelling for the exact match and dir is
  // upper-cased for the match that ignores case, so both must be set from the same text.
  void Echo(const std::string& tag, const std::string& dir) {
    TicInfoEntry& echo = *tables_.ticInfo[echoes_++];
    echo.tag = tag;
    echo.exactDir = dir;
    echo.dir = dir;
    UpperCase(echo.dir);
  }
  void Record(const std::string& name, const std::string& path) {
    records_.push_back({name, path, !path.empty()});
  }
  // The pairs in AreaInfo order; the same pairs, from the same record
  // numbers, whether the records are offered parsed or as their bytes.
  std::vector<std::string> Pairs() {
    // Both runs use the same tables, so what a test reads from them after Pairs() comes from the
    // second run, the one on bytes.
    const Outcome parsed = PairsOffered(false);
    const Outcome asBytes = PairsOffered(true);
    EXPECT_EQ(asBytes.pairs, parsed.pairs);
    EXPECT_EQ(asBytes.recordNumbers, parsed.recordNumbers);
    return parsed.pairs;
  }

 private:
  struct Outcome {
    std::vector<std::string> pairs;
    std::vector<std::size_t> recordNumbers;  // of each echo's pair, in TIC.CFG order
  };
  Outcome PairsOffered(bool asBytes) {
    AreaPairing pairing(tables_, echoes_);
    for (std::size_t n = 0; n < records_.size(); ++n) {
      if (asBytes) {
        // Each record gets an image of its own, so its number comes from `n` and not from a
        // position in the image.
        const auto image = tools::BuildAreaDat({{records_[n].name, records_[n].path}});
        EXPECT_TRUE(pairing.Offer(n, std::span(image).first(AreaDatFieldsEnd)));
      } else {
        EXPECT_TRUE(pairing.Offer(n, records_[n]));
      }
    }
    Outcome outcome;
    for (std::size_t q = 0; q < echoes_; ++q) {
      // PairOf gives an index into maxInfo, which is not the record number. An echo without a pair
      // adds nothing: ZULU, ALPHA and LONELY in the first test below give the numbers 1 and 0.
      const auto paired = pairing.PairOf(q);
      if (paired) outcome.recordNumbers.push_back(tables_.maxInfo[*paired]->recordNumber);
    }
    // Finish returns how many areas were paired; the loop below reads just that many entries of
    // areaInfo.
    tables_.areaCount = pairing.Finish();
    for (int i = 0; i < tables_.areaCount; ++i) {
      outcome.pairs.push_back(tables_.areaInfo[static_cast<std::size_t>(i)]->tag + "=" +
                              tables_.areaInfo[static_cast<std::size_t>(i)]->name);
    }
    return outcome;
  }

  std::size_t echoes_ = 0;
  std::vector<AreaDatRecord> records_;
};

// The records stand in the opposite order to the echoes, which shows that the echoes decide the
// order; LONELY leaves no gap.
TEST_F(Pairing, SameDirectoryPairsInTicCfgOrder) {
  Echo("ZULU", "/bbs/z");
  Echo("ALPHA", "/bbs/a");
  Echo("LONELY", "/bbs/nowhere");
  Record("Alpha Files", "/bbs/a");
  Record("Zulu Files", "/bbs/z");
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"ZULU=Zulu Files", "ALPHA=Alpha Files"}));
}

TEST_F(Pairing, TwoEchoesOnOneDirectoryBothPair) {
  Echo("ONE", "/bbs/shared");
  Echo("TWO", "/bbs/shared");
  Record("Shared", "/bbs/shared");
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"ONE=Shared", "TWO=Shared"}));
}

TEST_F(Pairing, LowestRecordWinsAPath) {
  Echo("DUP", "/bbs/d");
  Record("Other", "/bbs/o");
  Record("First", "/bbs/d");
  Record("Second", "/bbs/d");
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"DUP=First"}));
}

// Paths are compared as text: a slash is not a backslash, "/./" is not resolved, and an echo with
// an empty directory does not match a record without a path.
TEST_F(Pairing, RecordsWithoutPathNeverPairAndOnlyCaseIsIgnored) {
  Echo("EMPTY", "");
  Echo("SLASH", "C:/FILES");
  Echo("DOT", "/BBS/./X");
  Echo("CASE", "c:\\files\\util");
  Record("NoPath", "");
  Record("Backslash", "C:\\FILES");
  Record("Plain", "/BBS/X");
  Record("Utilities", "C:\\FILES\\UTIL");
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"CASE=Utilities"}));
}

TEST_F(Pairing, ManyRecordsKeepOnlyWhatPairs) {
  Echo("FAR", "/bbs/far");
  for (int i = 0; i < 5000; ++i) Record("Near" + std::to_string(i), "/bbs/" + std::to_string(i));
  Record("Far Away", "/bbs/far");
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"FAR=Far Away"}));
  // The 5000 records before it are numbered 0 to 4999 and took no slot, so the one that pairs sits
  // in slot 0 under its own number.
  EXPECT_EQ(tables_.maxInfo[0]->recordNumber, 5000u);
}

// Two directories that differ only in case: where names keep their case,
// each echo takes the record written exactly as its directory is.
TEST_F(Pairing, ExactSpellingPairsFirst) {
  Echo("DOSOLD", "/bbs/files/DOS");
  Echo("DOS", "/bbs/files/dos");
  Echo("MIXED", "/bbs/files/Dos");
  Record("Dos", "/bbs/files/dos");
  Record("DosOld", "/bbs/files/DOS");
  // Record 0 is "Dos" and record 1 "DosOld". With exact spelling DOSOLD takes record 1, while
  // MIXED has no exact match and falls back to the lowest record that matches without case, 0. On
  // Windows case does not count, so record 0 wins all three.
  const std::vector<std::string> expected =
      veldro::testing::OnWindows
          ? std::vector<std::string>{"DOSOLD=Dos", "DOS=Dos", "MIXED=Dos"}
          : std::vector<std::string>{"DOSOLD=DosOld", "DOS=Dos", "MIXED=Dos"};
  EXPECT_EQ(Pairs(), expected);
}

}  // namespace
}  // namespace veldro
