// Memory running out at each allocation of a whole run, one run per
// allocation: every run ends as the normal one does, or with "Out of
// memory!" and 255 — never a crash, a hang, a broken log or a partial batch file.
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

// Drives the program as a child process through a small setup of three areas, two of them with a
// waiting .TIC file. A first run without a failure supplies the expected output, log and batch
// text, and the number of allocations. That number then bounds a loop that starts the program
// afresh for each allocation and compares what it leaves behind. Both tests share this path and
// differ only in their arguments.
class OutOfMemoryRun : public VeldroRun {
 protected:
  void SetUp() override {
    Write("TIC.CFG", "AREA /bbs/util UTIL\r\nAREA /bbs/games GAMES\r\nAREA /bbs/text TEXT\r\n");
    WriteAreaDat({{"Utilities", "/bbs/util"}, {"Games", "/bbs/games"}, {"Text", "/bbs/text"}});
    MakeDir("in");
    Write("in/A.TIC", TicFileText("UTIL", "a.zip"));
    Write("in/B.TIC", TicFileText("GAMES", "b.zip"));
    WriteStandIn("FBP");
  }

  // Both output files go first, so whatever exists afterwards was made by this run. The loop
  // counts from 1, which leaves 0 for the run where nothing fails.
  ProgramResult RunFailingAt(long allocation, const std::vector<std::string>& arguments) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    std::filesystem::remove(Path("UPDATE.BAT"));
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] = dir.path().string() + ":/usr/bin:/bin";
    options.environment["VELDRO_FAIL_ALLOCATION"] = std::to_string(allocation);
    options.environment["VELDRO_COUNT_ALLOCATIONS"] = Path("COUNT");
    return RunProgram(VELDRO_OOM_BINARY, arguments, options);
  }

  void EveryAllocationFails(const std::vector<std::string>& arguments) {
    const ProgramResult normal = RunFailingAt(0, arguments);
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    const std::string normalLog = Log();
    // Without -b there is no batch file, and the expected text is then empty.
    const std::string normalBatch = FileExists(Path("UPDATE.BAT")) ? ReadText("UPDATE.BAT") : "";
    const long allocations = std::stol(Read("COUNT"));
    ASSERT_GT(allocations, 1500);  // the three tables alone take that many

    int endedNormally = 0, outOfMemory = 0;
    for (long n = 1; n <= allocations; ++n) {
      const ProgramResult r = RunFailingAt(n, arguments);
      if (r.exitCode == 0) {
        ++endedNormally;
        EXPECT_EQ(r.err, normal.err) << "allocation " << n;
        EXPECT_EQ(r.out, normal.out) << "allocation " << n;
        EXPECT_EQ(Log(), normalLog) << "allocation " << n;
        continue;
      }
      ++outOfMemory;
      ASSERT_EQ(r.exitCode, 255) << "allocation " << n << "\n" << r.err;
      const std::string tail = "Out of memory!\n";
      // Sizes are unsigned: with a shorter text the subtraction below would wrap and substr would
      // throw.
      ASSERT_GE(r.err.size(), tail.size());
      EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << "allocation " << n;
      // A run may end before it has a log, but one that exists must have both its first and last
      // lines.
      if (FileExists(Path("VELDRO.LOG"))) {
        const std::string log = Log();
        EXPECT_EQ(log.rfind("# <time> VLDR Begin Veldro " VELDRO_VERSION "\n", 0), 0u)
            << "allocation " << n;
        const std::string end = "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n";
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end)
            << "allocation " << n;
      }
      if (FileExists(Path("UPDATE.BAT"))) {
        EXPECT_EQ(ReadText("UPDATE.BAT"), normalBatch) << "allocation " << n;
      }
    }
    RecordProperty("allocations", static_cast<int>(allocations));
    std::printf("%ld allocation points: %d runs ended normally, %d with Out of memory! and 255\n",
                allocations, endedNormally, outOfMemory);
    // Guards against an empty success: if no failure took effect, every run would end normally and
    // the loop would still pass.
    EXPECT_GT(outOfMemory, 1500);
  }
};

TEST_F(OutOfMemoryRun, BatchMode) {
  EveryAllocationFails({"-iin", "-l", "-bUPDATE.BAT"});
}

TEST_F(OutOfMemoryRun, SpawnMode) {
  EveryAllocationFails({"-iin", "-l"});
}

}  // namespace
}  // namespace veldro::testing
