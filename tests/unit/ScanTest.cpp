#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/AreaTables.h"
#include "scan/ScanIncoming.h"

namespace veldro {
namespace {

class TicLines : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateAreaInfo();
    const std::vector<std::string> tags = {"UTIL", "GAMES", "UTIL"};
    for (std::size_t i = 0; i < tags.size(); ++i) {
      AreaInfo[i]->tag = tags[i];
      AreaInfo[i]->name = "Area" + std::to_string(i);
    }
    areaCount = static_cast<int>(tags.size());
  }
  std::vector<int> Marks() const {
    std::vector<int> marks;
    for (int i = 0; i < areaCount; ++i)
      marks.push_back(AreaInfo[static_cast<std::size_t>(i)]->hasNewFiles);
    return marks;
  }
};

struct TicLineCase {
  std::string chunk;
  TicLineResult result;
  std::vector<int> marks;
};

TEST_F(TicLines, Table) {
  using R = TicLineResult;
  const std::vector<TicLineCase> cases = {
      {"Area UTIL\r\n", R::Continue, {1, 0, 0}},  // the first entry with the tag only
      {"AREA util\r\n", R::Continue, {1, 0, 0}},
      {"  area   Games  extra\n", R::Continue, {0, 1, 0}},
      {"Area GAMES", R::Continue, {0, 1, 0}},
      {"Area\tUTIL\r\n", R::Continue, {0, 0, 0}},  // the keyword ends at a space only
      {"Area\r\n", R::Continue, {0, 0, 0}},        // the line end belongs to the keyword
      {"Area \r\n", R::Stop, {0, 0, 0}},           // keyword without a tag
      {"Area  \t \r\n", R::Stop, {0, 0, 0}},
      {"Area UNKNOWN\r\n", R::Continue, {0, 0, 0}},
      {"Area UTILS\r\n", R::Continue, {0, 0, 0}},
      {"File util.zip\r\n", R::Continue, {0, 0, 0}},
      {"\r\n", R::Continue, {0, 0, 0}},  // an empty line's word is its line end
      {"    ", R::Stop, {0, 0, 0}},
      {"", R::Stop, {0, 0, 0}},
      {"Areas UTIL\r\n", R::Continue, {0, 0, 0}},
  };
  for (const TicLineCase& c : cases) {
    SetUp();
    EXPECT_EQ(ParseTicLine(c.chunk, IndexTags()), c.result) << c.chunk;
    EXPECT_EQ(Marks(), c.marks) << c.chunk;
  }
}

TEST_F(TicLines, IndexKeepsTheFirstEntryOfATagWhateverItsCase) {
  AreaInfo[3]->tag = "util";
  AreaInfo[4]->tag = "Text";
  areaCount = 5;
  const TagIndex tags = IndexTags();
  EXPECT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags.at("UTIL"), 0u);
  EXPECT_EQ(tags.at("uTiL"), 0u);
  EXPECT_EQ(tags.at("TEXT"), 4u);
  EXPECT_EQ(tags.count("UTI"), 0u);
  EXPECT_EQ(tags.count(""), 0u);
}

TEST_F(TicLines, MarkingIsIdempotent) {
  const TagIndex tags = IndexTags();
  for (int i = 0; i < 5; ++i) ParseTicLine("Area games\r\n", tags);
  EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 0}));
}

}  // namespace
}  // namespace veldro

namespace veldro {
namespace {

TEST_F(TicLines, FileThatVanishedBeforeItsOpenIsReportedWithoutLineEnd) {
  ::testing::internal::CaptureStderr();
  ProcessTicFile("no/such/dir/GONE.TIC", IndexTags());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error opening no/such/dir/GONE.TIC!");
  EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace veldro
