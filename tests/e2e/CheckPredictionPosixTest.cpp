// veldro-check's prediction of a run against the real VELDRO on the same
// setup, where the prediction rests on what it cannot know without acting
// (each such assumption named in the JSON's run), and where VELDRO refuses
// what the check can know beforehand.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "CheckRun.h"

namespace veldro::testing {
namespace {

class CheckPrediction : public CheckRun {
 public:
  using CheckRun::Path;
  using CheckRun::Write;
  using CheckRun::WriteOneMarkedArea;
  using CheckRun::WriteStandIn;

 protected:
  struct Outcome {
    nlohmann::json run;  // the JSON's run
    std::string report;  // the text report
    ProgramResult veldro;
  };

  // The check, as JSON and as text, then the real run; a run that waits is
  // killed after a second.
  Outcome Both(const std::vector<std::string>& arguments, bool waits = false) {
    std::vector<std::string> json{"--json"};
    json.insert(json.end(), arguments.begin(), arguments.end());
    Outcome outcome;
    const ProgramResult check = Check(json);
    EXPECT_EQ(check.out.rfind("{", 0), 0u) << check.out << check.err;
    if (check.out.rfind("{", 0) == 0) outcome.run = nlohmann::json::parse(check.out)["run"];
    outcome.report = Check(arguments).out;
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    RunningProgram running = StartProgram(VELDRO_BINARY, arguments, options);
    if (waits) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ::kill(static_cast<pid_t>(running.Id()), SIGKILL);
    }
    outcome.veldro = running.Finish();
    return outcome;
  }
};

struct AssumptionCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(CheckPrediction&)> setup;
  std::vector<std::string> assumes;
  bool starts;
  std::string programFile;  // relative to the scratch directory; "" for none
  int veldroExit;           // what the real run ends with; -1: it waits
  std::string says;         // the report's line of assumptions, its start
};

// The setup written afresh for each case.
void Fresh(const ScratchDir& dir) {
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directories(dir.path());
}

TEST_F(CheckPrediction, AssumptionsAreNamedWhereThePredictionRestsOnThem) {
  const auto oneArea = [](CheckPrediction& t) {
    t.WriteOneMarkedArea();
    t.WriteStandIn("FBP");
  };
  const auto fifo = [oneArea](const char* name) {
    return [oneArea, name](CheckPrediction& t) {
      oneArea(t);
      ASSERT_EQ(::mkfifo(t.Path(name).c_str(), 0600), 0);
    };
  };
  const std::vector<AssumptionCase> cases = {
      {"spawn",
       {"-l", "-iin", "-f./FBP"},
       oneArea,
       {"program-exit-code", "log-writes"},
       true,
       "./FBP",
       0,
       "  this prediction assumes that the program ends with exit code 0"},
      // The program's own exit code is what the prediction cannot know.
      {"a program that ends with 3",
       {"-iin", "-f./FBP"},
       [oneArea](CheckPrediction& t) {
         oneArea(t);
         t.WriteStandIn("FBP", 3);
       },
       {"program-exit-code"},
       true,
       "./FBP",
       1,
       "  this prediction assumes that the program ends with exit code 0"},
      {"batch",
       {"-iin", "-bout.sh"},
       oneArea,
       {"batch-writes"},
       false,
       "FBP",
       0,
       "  this prediction assumes that the batch file's new text finds room."},
      // The run ends before the start; the start would use the same file.
      {"a FIFO as the log", {"-lpipe.log", "-iin"}, fifo("pipe.log"), {"fifo-reader"}, false, "FBP",
       1, ""},
      {"a FIFO as TIC.CFG", {"-iin", "-tpipe"}, fifo("pipe"), {"fifo-writer"}, false, "", -1, ""},
      {"a device as TIC.CFG", {"-iin", "-t/dev/zero"}, oneArea, {"device-reads"}, false, "", -1,
       ""},
      {"a device as the log",
       {"-l/dev/null", "-iin"},
       oneArea,
       {"program-exit-code", "device-writes", "log-writes"},
       true,
       "FBP",
       0,
       "  this prediction assumes that the program ends with exit code 0"},
  };
  for (const AssumptionCase& c : cases) {
    Fresh(dir);
    c.setup(*this);
    const Outcome outcome = Both(c.arguments, c.veldroExit < 0);
    std::vector<std::string> assumes;
    for (const auto& word : outcome.run["assumes"]) assumes.push_back(word.get<std::string>());
    EXPECT_EQ(assumes, c.assumes) << c.name;
    EXPECT_EQ(outcome.run["starts"], c.starts) << c.name;
    const std::string file = c.programFile.empty() || c.programFile.find('/') != std::string::npos
                                 ? c.programFile
                                 : (dir.path() / c.programFile).string();
    EXPECT_EQ(outcome.run["programFile"],
              file.empty() ? nlohmann::json(nullptr) : nlohmann::json(file))
        << c.name;
    if (c.veldroExit < 0) {
      EXPECT_EQ(outcome.veldro.signal, SIGKILL) << c.name;
      EXPECT_EQ(outcome.run["exitCode"], nullptr) << c.name;
    } else {
      EXPECT_EQ(outcome.veldro.exitCode, c.veldroExit) << c.name << outcome.veldro.err;
      // Where the run ends otherwise, an assumption says why.
      const bool named = std::find(assumes.begin(), assumes.end(), "program-exit-code") !=
                         assumes.end();
      if (outcome.run["exitCode"] != c.veldroExit) {
        EXPECT_TRUE(named) << c.name;
      }
    }
    if (!c.says.empty()) {
      EXPECT_NE(outcome.report.find("\n" + c.says), std::string::npos) << c.name << outcome.report;
    }
  }
}

}  // namespace
}  // namespace veldro::testing
