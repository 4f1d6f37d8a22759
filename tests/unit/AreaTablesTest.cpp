#include <gtest/gtest.h>

#include "core/AreaTables.h"

namespace veldro {
namespace {

TEST(AreaTables, AllRecordsObtainedUpFrontAndLoadTablesReleased) {
  ASSERT_TRUE(AllocateAreaInfo());
  ASSERT_EQ(AllocateLoadTables(), LoadTablesOutcome::Obtained);
  ASSERT_EQ(AreaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(TicInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(MaxInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  for (const auto& area : AreaInfo) {
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tag, "");
    EXPECT_EQ(area->name, "");
    EXPECT_EQ(area->hasNewFiles, 0);
  }
  EXPECT_TRUE(EnsureMaxInfoEntry(MaxTableEntries + 40));
  EXPECT_EQ(MaxInfo.size(), static_cast<std::size_t>(MaxTableEntries + 41));
  ReleaseLoadTables();
  EXPECT_TRUE(TicInfo.empty());
  EXPECT_TRUE(MaxInfo.empty());
  EXPECT_EQ(AreaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
}

}  // namespace
}  // namespace veldro
