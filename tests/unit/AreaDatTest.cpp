#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AreaDatWriter.h"
#include "areas/AreaTables.h"
#include "areas/LoadConfiguration.h"

namespace veldro {
namespace {

AreaDatBuffer FirstRecord(const std::vector<unsigned char>& image) {
  AreaDatBuffer record{};
  std::copy_n(image.begin(), std::min(image.size(), record.size()), record.begin());
  return record;
}

TEST(AreaDatRecord, NameAndPathFromTheirOffsets) {
  const auto image = tools::BuildAreaDat({{"Utilities", "c:\\files\\util\\"}}, 1500);
  const AreaDatBuffer record = FirstRecord(image);
  EXPECT_EQ(RecordLengthOf(record), 1500);
  const AreaDatRecord parsed = ParseAreaDatRecord(record);
  EXPECT_TRUE(parsed.hasPath);
  EXPECT_EQ(parsed.name, "Utilities");
  EXPECT_EQ(parsed.path, "C:\\FILES\\UTIL");
}

TEST(AreaDatRecord, FieldsWithoutNulStayWithinTheirWidths) {
  const std::string longName(60, 'n');
  const std::string longPath(100, 'p');
  const AreaDatRecord parsed =
      ParseAreaDatRecord(FirstRecord(tools::BuildAreaDat({{longName, longPath}})));
  EXPECT_EQ(parsed.name, std::string(39, 'n'));
  EXPECT_EQ(parsed.path, std::string(79, 'P'));
}

TEST(AreaDatRecord, EmptyPathHasNoPath) {
  const AreaDatRecord parsed =
      ParseAreaDatRecord(FirstRecord(tools::BuildAreaDat({{"NoFiles", ""}})));
  EXPECT_FALSE(parsed.hasPath);
}

class Pairing : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateAreaInfo();
    AllocateLoadTables();
    areaCount = 0;
  }
  void TearDown() override { ReleaseLoadTables(); }

  void Echo(const std::string& tag, const std::string& dir) {
    TicInfo[static_cast<std::size_t>(areaCount)]->tag = tag;
    TicInfo[static_cast<std::size_t>(areaCount)]->dir = dir;
    ++areaCount;
  }
  void Record(std::size_t index, const std::string& name, const std::string& path) {
    MaxInfo[index]->name = name;
    MaxInfo[index]->path = path;
    MaxInfo[index]->hasPath = !path.empty();
  }
  std::vector<std::string> Pairs() const {
    std::vector<std::string> pairs;
    for (int i = 0; i < areaCount; ++i) {
      pairs.push_back(AreaInfo[static_cast<std::size_t>(i)]->tag + "=" +
                      AreaInfo[static_cast<std::size_t>(i)]->name);
    }
    return pairs;
  }
};

TEST_F(Pairing, SameDirectoryPairsInTicCfgOrder) {
  Echo("ZULU", "/BBS/Z");
  Echo("ALPHA", "/BBS/A");
  Echo("LONELY", "/BBS/NOWHERE");
  Record(0, "Alpha Files", "/BBS/A");
  Record(1, "Zulu Files", "/BBS/Z");
  PairAreas(2);
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"ZULU=Zulu Files", "ALPHA=Alpha Files"}));
}

TEST_F(Pairing, TwoEchoesOnOneDirectoryBothPair) {
  Echo("ONE", "/BBS/SHARED");
  Echo("TWO", "/BBS/SHARED");
  Record(0, "Shared", "/BBS/SHARED");
  PairAreas(1);
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"ONE=Shared", "TWO=Shared"}));
}

TEST_F(Pairing, LowestRecordWinsAPath) {
  Echo("DUP", "/BBS/D");
  Record(0, "Other", "/BBS/O");
  Record(1, "First", "/BBS/D");
  Record(2, "Second", "/BBS/D");
  PairAreas(3);
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"DUP=First"}));
}

TEST_F(Pairing, RecordsWithoutPathNeverPairAndComparisonIsExact) {
  Echo("EMPTY", "");
  Echo("SLASH", "C:/FILES");
  Echo("DOT", "/BBS/./X");
  Record(0, "NoPath", "");
  Record(1, "Backslash", "C:\\FILES");
  Record(2, "Plain", "/BBS/X");
  PairAreas(3);
  EXPECT_TRUE(Pairs().empty());
  EXPECT_EQ(areaCount, 0);
}

TEST_F(Pairing, RecordsBeyondTheFirstFiveHundredPair) {
  Echo("FAR", "/BBS/FAR");
  EnsureMaxInfoEntry(700);
  Record(700, "Far Away", "/BBS/FAR");
  PairAreas(701);
  EXPECT_EQ(Pairs(), (std::vector<std::string>{"FAR=Far Away"}));
}

}  // namespace
}  // namespace veldro
