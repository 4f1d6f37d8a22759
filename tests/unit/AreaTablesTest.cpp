#include <gtest/gtest.h>

#include "core/AreaTables.h"

namespace veldro {
namespace {

TEST(AreaTables, AllRecordsObtainedUpFrontAndLoadTablesReleased) {
  AreaTables tables;
  ASSERT_TRUE(AllocateAreaInfo(tables));
  ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
  ASSERT_EQ(tables.areaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(tables.ticInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(tables.maxInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  for (const auto& area : tables.areaInfo) {
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tag, "");
    EXPECT_EQ(area->name, "");
    EXPECT_EQ(area->hasNewFiles, 0);
  }
  EXPECT_TRUE(EnsureMaxInfoEntry(tables, MaxTableEntries + 40));
  EXPECT_EQ(tables.maxInfo.size(), static_cast<std::size_t>(MaxTableEntries + 41));
  ReleaseLoadTables(tables);
  EXPECT_TRUE(tables.ticInfo.empty());
  EXPECT_TRUE(tables.maxInfo.empty());
  EXPECT_EQ(tables.areaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
}

}  // namespace
}  // namespace veldro
