#include <gtest/gtest.h>

#include <filesystem>

#include "Platform.h"
#include "Scratch.h"
#include "areas/AreaTables.h"
#include "run/ActivityLog.h"

namespace veldro {
namespace {

using veldro::testing::MaskTimeStamps;
using veldro::testing::ReadFile;

TEST(AreaTables, AllRecordsObtainedUpFrontAndLoadTablesReleased) {
  AllocateAreaInfo();
  AllocateLoadTables();
  ASSERT_EQ(AreaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(TicInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  EXPECT_EQ(MaxInfo.size(), static_cast<std::size_t>(MaxTableEntries));
  for (const auto& area : AreaInfo) {
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tag, "");
    EXPECT_EQ(area->name, "");
    EXPECT_EQ(area->hasNewFiles, 0);
  }
  EnsureMaxInfoEntry(MaxTableEntries + 40);
  EXPECT_EQ(MaxInfo.size(), static_cast<std::size_t>(MaxTableEntries + 41));
  ReleaseLoadTables();
  EXPECT_TRUE(TicInfo.empty());
  EXPECT_TRUE(MaxInfo.empty());
  EXPECT_EQ(AreaInfo.size(), static_cast<std::size_t>(MaxTableEntries));
}

// Each table has its own report. With the log open, standard error is sent
// to the log file too, so the file shows the order of message and log line.
struct OutOfMemoryCase {
  const char* table;
  long recordsBeforeFailure;
  bool logOpen;
  const char* output;  // standard error; with the log open, the log file with it
};

class OutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, ReportsInOrderAndEndsWith255) {
  const OutOfMemoryCase& c = GetParam();
  // A name of its own per case, the same in a death test that runs the test
  // again in a new process (as on Windows).
  const std::string logPath =
      (std::filesystem::temp_directory_path() /
       ("veldro-oom-" + std::string(c.table) + std::to_string(c.recordsBeforeFailure) + ".log"))
          .string();
  std::filesystem::remove(logPath);
  EXPECT_EXIT(
      {
        if (c.logOpen) {
          RequestLogging(logPath);
          OpenLog();
          if (std::freopen(logPath.c_str(), "a", stderr) == nullptr) std::exit(3);
          std::setvbuf(stderr, nullptr, _IONBF, 0);
        }
        FailRecordAllocationAfter(c.recordsBeforeFailure);
        if (std::string(c.table) == "AreaInfo") {
          AllocateAreaInfo();
        } else {
          AllocateLoadTables();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(255),
      c.logOpen ? std::string() : std::string("^") + c.output + "$");
  if (c.logOpen) {
    EXPECT_EQ(
        MaskTimeStamps(veldro::testing::TextLines(ReadFile(logPath), veldro::testing::FileLineEnd)),
        c.output);
    std::filesystem::remove(logPath);
  } else {
    EXPECT_FALSE(veldro::testing::FileExists(logPath));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachTable, OutOfMemory,
    ::testing::Values(OutOfMemoryCase{"AreaInfo", 0, false, "\nOut of memory!\n"},
                      OutOfMemoryCase{"AreaInfo", 499, false, "\nOut of memory!\n"},
                      OutOfMemoryCase{"TicInfo", 17, true,
                                      "# <time> VLDR Begin Veldro 3.00\n"
                                      "# <time> VLDR Out of Memory! TicInfo[]\n"
                                      "Out of memory!\n"
                                      "# <time> VLDR End Veldro 3.00\n\n"},
                      OutOfMemoryCase{"MaxInfo", 500, true,
                                      "# <time> VLDR Begin Veldro 3.00\n"
                                      "Out of memory!\n"
                                      "# <time> VLDR Out of Memory! MaxInfo[]\n"
                                      "# <time> VLDR End Veldro 3.00\n\n"},
                      OutOfMemoryCase{"MaxInfo", 999, false, "Out of memory!\n"}),
    [](const auto& param) {
      return std::string(param.param.table) + "After" +
             std::to_string(param.param.recordsBeforeFailure);
    });

}  // namespace
}  // namespace veldro
