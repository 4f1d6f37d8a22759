// veldro-check's report on a standard output that takes nothing: a report
// that was not written whole never ends as if it had been.
#include <string>
#include <vector>

#include "CheckRun.h"
#include "OwnNodes.h"

namespace veldro::testing {
namespace {

class CheckOutput : public CheckRun {
 protected:
  // veldro-check with its standard output on a full device of the case's
  // own, made in a folder apart from the setup, which refuses every write.
  ProgramResult CheckIntoFullDevice(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"-c", "exec \"$0\" \"$@\" >\"$FULL\"", VELDRO_CHECK_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramOptions options = InDirectory(dir.path().string());
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    options.environment["FULL"] = devices / "FULL";
    return RunProgram("/bin/sh", command, options);
  }
  ScratchDir devices;
};

// Whatever the report would have ended with: no problem, problems, a usage
// error, its help or its version.
TEST_F(CheckOutput, ReportThatCannotBeWrittenEndsWith2AndSaysSoOnStderr) {
  const std::string noDevice = MakeDevice(devices / "FULL", FullDevice);
  if (!noDevice.empty()) GTEST_SKIP() << noDevice;
  OneEcho("files/games", "files/games");
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"-iin", "-bUPDATE.BAT"}, 0},
      {{"-q", "-iin", "-bUPDATE.BAT"}, 0},
      {{"-inone", "-bUPDATE.BAT"}, 1},  // the inbound is missing
      {{"-tnone", "-bUPDATE.BAT"}, 2},
      {{"-q"}, 2},
      {{"--help"}, 0},
      {{"--version"}, 0},
  };
  for (const auto& [arguments, written] : cases) {
    std::string label;
    for (const std::string& argument : arguments) label += argument + " ";
    // Written to a file, the report ends as it says.
    EXPECT_EQ(Check(arguments).exitCode, written) << label;
    const ProgramResult r = CheckIntoFullDevice(arguments);
    EXPECT_EQ(r.err, "veldro-check: the report could not be written\n") << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(r.exitCode, 2) << label;
  }
}

}  // namespace
}  // namespace veldro::testing
