#include <gtest/gtest.h>

#include "core/AreaTables.h"

namespace veldro {
namespace {

// Each table's 500 records, the number the run is known by (499 AREA lines
// fit, the 500th ends the run), are there before anything is read.
TEST(AreaTables, AllRecordsObtainedUpFrontAndLoadTablesReleased) {
  AreaTables tables;
  ASSERT_TRUE(AllocateAreaInfo(tables));
  ASSERT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
  ASSERT_EQ(tables.areaInfo.size(), 500u);
  EXPECT_EQ(tables.ticInfo.size(), 500u);
  EXPECT_EQ(tables.maxInfo.size(), 500u);
  for (const auto& area : tables.areaInfo) {
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tag, "");
    EXPECT_EQ(area->name, "");
    EXPECT_EQ(area->hasNewFiles, 0);
  }
  // A pair kept past the 500th record grows MaxInfo to hold it.
  EXPECT_TRUE(EnsureMaxInfoEntry(tables, 540));
  EXPECT_EQ(tables.maxInfo.size(), 541u);
  ReleaseLoadTables(tables);
  EXPECT_TRUE(tables.ticInfo.empty());
  EXPECT_TRUE(tables.maxInfo.empty());
  EXPECT_EQ(tables.areaInfo.size(), 500u);
}

}  // namespace
}  // namespace veldro
