// The run sequence with effects of the test's own: a log line that does
// not reach the file fails the run, and the lines after it are still tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"
#include "core/Version.h"
#include "run/RunSequence.h"

namespace veldro {
namespace {

// The literals join only if VELDRO_VERSION is itself a string literal. The newlines are part of
// what is compared: one after Begin, two after End.
const std::string BeginLine = "Begin Veldro " VELDRO_VERSION "\n";
const std::string EndLine = "End Veldro " VELDRO_VERSION "\n\n";

// A log whose writes fail on the lines with the given numbers (from 0),
// and whose close fails when told; everything else succeeds.
class FailingLog final : public RunEffects {
 public:
  FailingLog(std::set<int> failingLines, bool closeFails)
      : failingLines_(std::move(failingLines)), closeFails_(closeFails) {}

  void Show(Stream, std::string_view) override {}
  bool OpenLog(const std::string&) override { return true; }
  bool WriteLog(std::string_view line) override {
    // The count of earlier attempts is this line's number, so it must be taken before the line is
    // added.
    const int number = static_cast<int>(tried.size());
    // The line is kept whether or not its write is to fail, so `tried` holds attempts, not
    // successes. 6 is the length of " VLDR ", which drops the changing time from the comparison.
    tried.emplace_back(line.substr(line.find(" VLDR ") + 6));
    return failingLines_.count(number) == 0;
  }
  std::optional<FileIdentity> LogIdentity() override { return std::nullopt; }
  bool CloseLog() override { return !closeFails_; }
  // Reports success without creating a file, so OUT.SH never appears in the scratch folder.
  ReplaceOutcome WriteBatch(const std::string&, std::string_view,
                            std::span<const FileIdentity>) override {
    return ReplaceOutcome{ReplaceOutcome::Kind::Replaced};
  }
  SpawnResult Spawn(const std::string&, const std::vector<std::string>&) override {
    return SpawnResult{0, 0};
  }
  // Only notes the code and returns, so the checks after RunSequence can run.
  void End(int code, bool) override { ended = code; }

  std::vector<std::string> tried;  // each line's text after '# <time> VLDR '
  // No case expects -1, so a run that never calls End fails the check.
  int ended = -1;

 private:
  std::set<int> failingLines_;
  bool closeFails_;
};

class LogFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tag GAMES ties the TIC file to this area, and the path /bbs/games ties the area to its
    // name in AREA.DAT; hence "GAMES - Games" in the expected log.
    testing::WriteFile(dir / "TIC.CFG", "AREA /bbs/games GAMES\r\n");
    testing::WriteFile(dir / "AREA.DAT", tools::BuildAreaDat({{"Games", "/bbs/games"}}));
    std::filesystem::create_directory(dir.path() / "in");
    testing::WriteFile(dir / "in/G.TIC", testing::TicFileText("GAMES", "g.zip"));
    // The arguments use relative names such as -iin, so the whole process moves into the scratch
    // folder.
    std::filesystem::current_path(dir.path());
  }
  // Runs before `dir` is destroyed, so the process is no longer inside the scratch folder by then.
  void TearDown() override { std::filesystem::current_path(before); }

  const std::filesystem::path before = std::filesystem::current_path();
  testing::ScratchDir dir;
};

TEST_F(LogFailures, AFailedLineFailsTheRunAndTheLaterOnesAreStillTried) {
  struct Case {
    std::vector<const char*> arguments;
    std::set<int> failingLines;
    bool closeFails;
    int exitCode;
  };
  // In a batch run the numbers are 0 Begin, 1 Search, 2 New Files, 3 Create, 4 End.
  const std::vector<Case> cases = {
      {{"-l", "-iin", "-bOUT.SH"}, {}, false, 0},
      {{"-l", "-iin", "-bOUT.SH"}, {1}, false, 1},
      {{"-l", "-iin", "-bOUT.SH"}, {0, 1, 2, 3, 4}, false, 1},
      {{"-l", "-iin", "-bOUT.SH"}, {4}, false, 1},  // the End line
      {{"-l", "-iin", "-bOUT.SH"}, {}, true, 1},
      {{"-l", "-iin"}, {2}, false, 1},
      // A worse end keeps its own code.
      {{"-l", "-tNONE.CFG"}, {0}, false, 255},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"VELDRO"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // As for main, a null ends the array and is not counted: three arguments make five entries and
    // a count of 4.
    argv.push_back(nullptr);
    FailingLog effects(c.failingLines, c.closeFails);
    RunRecord record;
    RunSequence(static_cast<int>(argv.size() - 1), argv.data(), effects, record);
    const std::string name = std::string(c.arguments.back()) + " " +
                             std::to_string(c.failingLines.size()) + " " +
                             std::to_string(c.closeFails);
    EXPECT_EQ(effects.ended, c.exitCode) << name;
    EXPECT_EQ(record.exitCode, c.exitCode) << name;
    // Stops here on an empty list, where front() and back() would be undefined.
    ASSERT_FALSE(effects.tried.empty()) << name;
    EXPECT_EQ(effects.tried.front(), BeginLine) << name;
    EXPECT_EQ(effects.tried.back(), EndLine) << name;
  }
  // Every line of a batch run is tried, whichever fail.
  for (const std::set<int>& failing : {std::set<int>{}, std::set<int>{0, 1, 2, 3}}) {
    const char* argv[] = {"VELDRO", "-l", "-iin", "-bOUT.SH", nullptr};
    FailingLog effects(failing, false);
    RunRecord record;
    RunSequence(4, argv, effects, record);
    // Comparing the whole list also catches a line that is repeated or out of order.
    EXPECT_EQ(effects.tried,
              (std::vector<std::string>{BeginLine, "Search for in" + testing::Sep + "*.TIC.\n",
                                        "New Files in Area: GAMES - Games\n",
                                        "Create Bat/Cmd file: OUT.SH.\n", EndLine}));
  }
}

}  // namespace
}  // namespace veldro
