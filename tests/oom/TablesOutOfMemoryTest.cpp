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
#include "run/RunSequence.h"

namespace veldro {
namespace {

TEST(TablesOutOfMemory, EachTableSaysItRanShort) {
  for (const long before : {0L, 250L, 499L}) {
    FailAllocationAfter(before);
    AreaTables tables;
    EXPECT_FALSE(AllocateAreaInfo(tables)) << before;
  }
  // The pointers of a table and its 500 records come before the next table's.
  AreaTables tables;
  FailAllocationAfter(17);
  EXPECT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::TicInfoShort);
  FailAllocationAfter(501 + 1 + 3);
  EXPECT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::MaxInfoShort);
  FailAllocationAfter(-1);
  EXPECT_EQ(AllocateLoadTables(tables), LoadTablesOutcome::Obtained);
  EXPECT_TRUE(AllocateAreaInfo(tables));
  ReleaseLoadTables(tables);
}

// With the log open, standard error goes to the log file too, so the file
// shows the order of the message and the log line.
struct StageCase {
  const char* table;
  long allocationsBefore;
  const char* log;
};

class LoadingOutOfMemory : public ::testing::TestWithParam<StageCase> {};

void RunLoggingTo(const std::string& logPath, long allocationsBefore);

// A real run's effects, with memory running short from right after the
// Begin line on: nothing here allocates, so the count is the stage's own.
class ShortAfterBegin final : public RunEffects {
 public:
  explicit ShortAfterBegin(long allocations) : allocations_(allocations) {}
  void Show(Stream, std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  bool OpenLog(const std::string& name) override { return OpenLogFile(name); }
  bool WriteLog(std::string_view line) override {
    const bool written = WriteLogFile(line);
    if (!armed_) FailAllocationAfter(allocations_);
    armed_ = true;
    return written;
  }
  std::optional<FileIdentity> LogIdentity() override { return LogFileIdentity(); }
  bool CloseLog() override { return CloseLogFile(); }
  ReplaceOutcome WriteBatch(const std::string&, std::string_view,
                            std::span<const FileIdentity>) override {
    return {};
  }
  SpawnResult Spawn(const std::string&, const std::vector<std::string>&) override { return {}; }
  void End(int code, bool) override {
    FailAllocationAfter(-1);
    CloseLogAndEnd(code);
  }

 private:
  long allocations_;
  bool armed_ = false;
};

void RunLoggingTo(const std::string& logPath, long allocationsBefore) {
  const std::string log = "-l" + logPath;
  const char* argv[] = {"VELDRO", log.c_str(), nullptr};
  ShortAfterBegin effects(allocationsBefore);
  RunRecord record;
  RunSequence(2, argv, effects, record);
  std::exit(0);
}

TEST_P(LoadingOutOfMemory, ReportsInTheTablesOrderAndEndsWith255) {
  const StageCase& c = GetParam();
  const std::string logPath =
      (std::filesystem::temp_directory_path() / ("veldro-oom-" + std::string(c.table) + ".log"))
          .string();
  std::filesystem::remove(logPath);
  EXPECT_EXIT(
      {
        if (std::freopen(logPath.c_str(), "a", stderr) == nullptr) std::exit(3);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        RunLoggingTo(logPath, c.allocationsBefore);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(veldro::testing::MaskTimeStamps(veldro::testing::ReadFile(logPath)), c.log);
  std::filesystem::remove(logPath);
}

INSTANTIATE_TEST_SUITE_P(
    EachTable, LoadingOutOfMemory,
    ::testing::Values(StageCase{"TicInfo", 17,
                                "VELDRO " VELDRO_VERSION " - TICK to Maximus FB Interface.\n"
                                "Bound for DOS and OS/2\n"
                                "Copyright (C) 2026 The VELDRO Authors\n\n"
                                "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n"
                                "# <time> VLDR Out of Memory! TicInfo[]\n"
                                "Out of memory!\n"
                                "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"},
                      StageCase{"MaxInfo", 505,
                                "VELDRO " VELDRO_VERSION " - TICK to Maximus FB Interface.\n"
                                "Bound for DOS and OS/2\n"
                                "Copyright (C) 2026 The VELDRO Authors\n\n"
                                "# <time> VLDR Begin Veldro " VELDRO_VERSION "\n"
                                "Out of memory!\n"
                                "# <time> VLDR Out of Memory! MaxInfo[]\n"
                                "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"}),
    [](const auto& param) { return std::string(param.param.table); });

}  // namespace
}  // namespace veldro
