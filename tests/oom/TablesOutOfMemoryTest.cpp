// The area tables when memory runs out, through the replaced operator new:
// each table says which one ran short, and the loading stage reports it in
// that table's own order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FailingNew.h"
#include "Platform.h"
#include "Scratch.h"
#include "core/AreaTables.h"
#include "core/Log.h"
#include "core/Version.h"
#include "load/LoadConfiguration.h"

namespace veldro {
namespace {

TEST(TablesOutOfMemory, EachTableSaysItRanShort) {
  for (const long before : {0L, 250L, 499L}) {
    FailAllocationAfter(before);
    EXPECT_FALSE(AllocateAreaInfo()) << before;
  }
  // The pointers of a table and its 500 records come before the next table's.
  FailAllocationAfter(17);
  EXPECT_EQ(AllocateLoadTables(), LoadTablesOutcome::TicInfoShort);
  FailAllocationAfter(501 + 1 + 3);
  EXPECT_EQ(AllocateLoadTables(), LoadTablesOutcome::MaxInfoShort);
  FailAllocationAfter(-1);
  EXPECT_EQ(AllocateLoadTables(), LoadTablesOutcome::Obtained);
  EXPECT_TRUE(AllocateAreaInfo());
  ReleaseLoadTables();
}

// With the log open, standard error goes to the log file too, so the file
// shows the order of the message and the log line.
struct StageCase {
  const char* table;
  long allocationsBefore;
  const char* log;
};

class LoadingOutOfMemory : public ::testing::TestWithParam<StageCase> {};

TEST_P(LoadingOutOfMemory, ReportsInTheTablesOrderAndEndsWith255) {
  const StageCase& c = GetParam();
  const std::string logPath =
      (std::filesystem::temp_directory_path() / ("veldro-oom-" + std::string(c.table) + ".log"))
          .string();
  std::filesystem::remove(logPath);
  EXPECT_EXIT(
      {
        RequestLogging(logPath);
        if (!OpenLog() || std::freopen(logPath.c_str(), "a", stderr) == nullptr) std::exit(3);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        FailAllocationAfter(c.allocationsBefore);
        static_cast<void>(LoadConfiguration(RunSettings{}));
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(veldro::testing::MaskTimeStamps(veldro::testing::ReadFile(logPath)), c.log);
  std::filesystem::remove(logPath);
}

INSTANTIATE_TEST_SUITE_P(
    EachTable, LoadingOutOfMemory,
    ::testing::Values(StageCase{"TicInfo", 17,
                                "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n"
                                "# <time> VLDR Out of Memory! TicInfo[]\n"
                                "Out of memory!\n"
                                "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"},
                      StageCase{"MaxInfo", 505,
                                "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n"
                                "Out of memory!\n"
                                "# <time> VLDR Out of Memory! MaxInfo[]\n"
                                "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"}),
    [](const auto& param) { return std::string(param.param.table); });

}  // namespace
}  // namespace veldro
