// What veldro-check predicts VELDRO will print, log, write and end with,
// against what the real VELDRO then does on the same setup. The prediction
// runs in this process, in the scratch directory, before the real run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckRun.h"
#include "check/Predict.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

// Sets an environment variable and the working directory for one
// prediction, and puts both back after.
class PredictionScope {
 public:
  PredictionScope(const std::string& directory, const std::string& searchPath)
      : oldDirectory_(std::filesystem::current_path()) {
    const char* old = std::getenv("PATH");
    hadPath_ = old != nullptr;
    if (hadPath_) oldPath_ = old;
    SetPath(searchPath);
    std::filesystem::current_path(directory);
  }
  ~PredictionScope() {
    std::filesystem::current_path(oldDirectory_);
    SetPath(hadPath_ ? oldPath_ : "");
  }
  PredictionScope(const PredictionScope&) = delete;
  PredictionScope& operator=(const PredictionScope&) = delete;

 private:
  static void SetPath(const std::string& value) {
#if defined(_WIN32)
    ::_putenv_s("PATH", value.c_str());
#else
    ::setenv("PATH", value.c_str(), 1);
#endif
  }
  std::filesystem::path oldDirectory_;
  std::string oldPath_;
  bool hadPath_ = false;
};

// The stand-in's own line on standard output: the prediction cannot know it.
std::string WithoutStandIn(std::string out) {
  for (std::size_t at; (at = out.find("stand-in ran with ")) != std::string::npos;) {
    out.erase(at, out.find('\n', at) + 1 - at);
  }
  return out;
}

class Prediction;

struct PredictionCase {
  const char* name;
  std::vector<std::string> arguments;
  // Writes the setup into the scratch directory; answers the search path's
  // first folder, or "" for the scratch directory itself.
  std::function<std::string(Prediction&)> setup;
  int exitCode;  // what the run must end with, so that the case shows what it means to
  // The run does not end: it waits, and is killed a second later.
  bool waits = false;
};

void PrintTo(const PredictionCase& c, std::ostream* out) {
  *out << c.name;
}

class Prediction : public CheckRun, public ::testing::WithParamInterface<PredictionCase> {
 public:
  using CheckRun::MakeDir;
  using CheckRun::Path;
  using CheckRun::Write;
  using CheckRun::WriteAreaDat;
  using CheckRun::WriteOneMarkedArea;
  using CheckRun::WriteStandIn;
  const ScratchDir& Dir() const { return dir; }
#if !defined(_WIN32)
  // A device of the case's own at `name`; where none can be made, the case
  // is skipped with the reason.
  void OwnDevice(const std::string& name, DeviceNumber device) {
    const std::string why = MakeDevice(Path(name), device);
    if (!why.empty()) noDevice = why;
  }
#endif
  std::string noDevice;
};

TEST_P(Prediction, EqualsWhatTheRunDoes) {
  const PredictionCase& c = GetParam();
  const std::string first = c.setup(*this);
  if (!noDevice.empty()) GTEST_SKIP() << noDevice;
  const std::string searchPath = SearchPathWith(first.empty() ? Dir().path().string() : first);

  const std::vector<std::string> before = Listing(Dir().path());
  PredictedRun predicted;
  {
    const PredictionScope scope(Dir().path().string(), searchPath);
    predicted = PredictRun(c.arguments, false);
  }
  EXPECT_EQ(Listing(Dir().path()), before) << "the prediction changed the setup";

  ProgramOptions options;
  options.workingDirectory = Dir().path().string();
  options.environment["PATH"] = searchPath;
  // veldro-check's JSON document tells the same run, where the check gets to it.
  const ProgramResult check = RunProgram(
      VELDRO_CHECK_BINARY,
      [&c] {
        std::vector<std::string> arguments{"--json"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        return arguments;
      }(),
      options);
  RunningProgram running = StartProgram(VELDRO_BINARY, c.arguments, options);
#if !defined(_WIN32)
  if (c.waits) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(static_cast<pid_t>(running.Id()), SIGKILL);
  }
#endif
  const ProgramResult run = running.Finish();

  EXPECT_EQ(predicted.stall.has_value(), c.waits);
  if (c.waits) {
#if !defined(_WIN32)
    EXPECT_EQ(run.signal, SIGKILL) << "the run ended by itself: " << run.err;
#endif
  } else {
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(predicted.exitCode, run.exitCode);
  }
  EXPECT_EQ(predicted.err, run.err);
  EXPECT_EQ(predicted.out, WithoutStandIn(run.out));
  if (!check.out.empty() && check.out.front() == '{') {
    const nlohmann::json json = nlohmann::json::parse(check.out)["run"];
    EXPECT_EQ(json["exitCode"], c.waits ? nlohmann::json(nullptr) : nlohmann::json(run.exitCode));
    EXPECT_EQ(json["stderr"], run.err);
    EXPECT_EQ(json["stdout"], WithoutStandIn(run.out));
    EXPECT_EQ(json["batchText"],
              predicted.batch ? nlohmann::json(*predicted.batch) : nlohmann::json(nullptr));
  } else {
    // Only VELDRO's help switches make the check give no report.
    EXPECT_EQ(check.out.rfind("Usage: veldro-check", 0), 0u) << check.out;
  }
  const std::optional<std::string>& log = predicted.record.switches.logFileName;
  if (log && predicted.record.logOpened) {
    // A device keeps nothing to compare.
    if (std::filesystem::is_regular_file(Dir() / *log)) {
      EXPECT_EQ(MaskTimeStamps(predicted.log),
                MaskTimeStamps(TextLines(ReadFile(Dir() / *log), FileLineEnd)));
    }
  } else {
    EXPECT_EQ(predicted.log, "");
  }
  const std::string& batch = predicted.record.settings.batchFileName;
  if (predicted.batch) {
    EXPECT_EQ(*predicted.batch, TextLines(ReadFile(Dir() / batch), FileLineEnd));
  } else if (!batch.empty() && predicted.record.plan) {
    EXPECT_NE(run.exitCode, 0) << "the run wrote a batch file the prediction did not";
  }
}

std::string OneArea(Prediction& t) {
  t.WriteOneMarkedArea();
  t.WriteStandIn("FBP");
  return "";
}

#if !defined(_WIN32)
// One area, and a device of the case's own at `name`.
std::function<std::string(Prediction&)> WithDevice(const char* name, DeviceNumber device) {
  return [name, device](Prediction& t) {
    t.OwnDevice(name, device);
    return OneArea(t);
  };
}
#endif

const PredictionCase Cases[] = {
    {"SpawnModeRunsTheProgram", {"-l", "-iin"}, OneArea, 0},
    {"BatchModeWritesTheLine", {"-lrun.log", "-iin", "-bout.bat"}, OneArea, 0},
    {"NothingToDo",
     {"-l", "-iin"},
     [](Prediction& t) {
       t.WriteOneMarkedArea();
       std::filesystem::remove(t.Dir() / "in/G.TIC");
       return std::string();
     },
     0},
    // The log is made before the batch file, so the batch file would be the log.
    {"BatchFileThatIsTheLog", {"-lSAME.BAT", "-bSAME.BAT", "-iin"}, OneArea, 1},
    // -L alone logs to VELDRO.LOG; the name apart is not a switch and is passed over.
    {"UpperCaseLogSwitchWithItsNameApart", {"-L", "run.log", "-iin"}, OneArea, 0},
    // A line of exactly 118 characters is one chunk, and its line end another.
    {"LineNumberAfterAFullChunk",
     {"-l", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       t.Write("TIC.CFG", "; " + std::string(116, 'x') + "\nAREA /bbs/games GAMES\nAREA /x\n");
       return std::string();
     },
     1},
    {"ProgramNotFound", {"-l", "-iin", "-fNOSUCH"}, OneArea, 1},
    {"LogThatCannotBeOpened", {"-lnowhere/x.log", "-iin"}, OneArea, 1},
    {"TicCfgMissing",
     {"-l", "-tNONE.CFG"},
     [](Prediction& t) {
       OneArea(t);
       return std::string();
     },
     255},
    {"AreaDatMissing", {"-l", "-iin", "-aNONE.DAT"}, OneArea, 1},
    {"UnknownSwitchAndUsage", {"-x", "-h"}, OneArea, 1},
    // VELDRO reports what it does not know and makes its run, which ends with 1.
    {"UnknownSwitch", {"-l", "-iin", "-x"}, OneArea, 1},
    {"SwitchCharacterAlone", {"-l", "-", "-iin"}, OneArea, 1},
    {"LongOption", {"--verbose", "-iin"}, OneArea, 1},
    // After VELDRO's first argument, veldro-check's own options are VELDRO's.
    {"QuietAmongVeldrosSwitches", {"-l", "-iin", "-q"}, OneArea, 1},
    {"JsonAmongVeldrosSwitches", {"-iin", "--json", "-bout.bat"}, OneArea, 1},
    {"HelpAmongVeldrosSwitches", {"-x", "-l", "--help"}, OneArea, 0},
    {"VersionAmongVeldrosSwitches", {"-iin", "--version", "-l"}, OneArea, 0},
    {"DashDashAmongVeldrosSwitches", {"-l", "--", "-iin"}, OneArea, 1},
    // A refused value ends the run at the switches, before the log.
    {"MissingValue", {"-l", "-iin", "-a"}, OneArea, 1},
    {"ValueTooLong", {"-l", "-t" + std::string(128, 't')}, OneArea, 1},
    {"BatchFolderMissing", {"-l", "-iin", "-bnowhere/out.bat"}, OneArea, 1},
    // The log is refused before anything is made: a file the run reads, a
    // missing one it would become, a name the scan reads.
    {"LogThatIsAreaDat", {"-lAREA.DAT", "-iin"}, OneArea, 1},
    {"LogThatIsTheDefaultTicCfg", {"-l./TIC.CFG", "-iin"}, OneArea, 1},
    {"LogInThePlaceOfAMissingTicCfg", {"-lNEW.CFG", "-tNEW.CFG", "-iin"}, OneArea, 1},
    {"LogThatIsATicFileOfTheInbound", {"-lin/run.tic", "-iin"}, OneArea, 1},
    // Nor the program the start would find: appending would change it.
    {"LogThatIsTheProgram", {"-l./FBP" + ExeSuffix, "-iin"}, OneArea, 1},
    // A record without a name pairs with nothing; the next one of the path does.
    {"NamelessRecordBeforeTheArea",
     {"-l", "-iin", "-bout.bat"},
     [](Prediction& t) {
       OneArea(t);
       t.WriteAreaDat({{"", "/bbs/games"}, {"Games", "/bbs/games"}});
       return std::string();
     },
     0},
    // The batch file is never the program the start would find, nor a .TIC file.
    {"BatchFileThatIsTheProgram",
     {"-l", "-iin", "-b./FBP" + ExeSuffix, "-f./FBP" + ExeSuffix},
     OneArea,
     1},
    {"BatchFileThatIsTheProgramOnThePath",
     {"-l", "-iin", "-bbin/FBP" + ExeSuffix},
     [](Prediction& t) {
       // Only there: on Windows the current directory is searched first.
       t.WriteOneMarkedArea();
       t.MakeDir("bin");
       t.WriteStandIn("bin/FBP");
       return t.Path("bin");
     },
     1},
    {"BatchFileThatIsATicFileOfTheInbound", {"-l", "-iin", "-bin/G.TIC"}, OneArea, 1},
    {"ControlBytesInAnAreaName",
     {"-l", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       t.WriteAreaDat(
           {{"Ga\x1b"
             "m\x07"
             "es",
             "/bbs/games"}});
       return std::string();
     },
     0},
#if !defined(_WIN32)
    // A case-only spelling of another directory that exists pairs with
    // nothing; the directory itself pairs with the record of its own.
    {"CaseOnlySpellingOfAnotherDirectory",
     {"-l", "-iin", "-bout.bat"},
     [](Prediction& t) {
       OneArea(t);
       t.MakeDir("files/games");
       t.MakeDir("files/GAMES");
       t.Write("TIC.CFG", "AREA files/games GAMES\r\n");
       t.WriteAreaDat({{"Upper", "files/GAMES"}, {"Dotted", "files/./games"}});
       return std::string();
     },
     0},
    {"LogThatIsALink",
     {"-llink.log", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       t.Write("target.log", "");
       std::filesystem::create_symlink("target.log", t.Path("link.log"));
       return std::string();
     },
     1},
    {"LogThatIsAFifoWithoutAReader",
     {"-lpipe.log", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       ::mkfifo(t.Path("pipe.log").c_str(), 0600);
       return std::string();
     },
     1},
    // The first FBP on PATH is a script whose interpreter is missing: the start
    // passes over it, as a search passes over a file that is not there.
    {"PathWalkPassesOverAScriptWithoutItsInterpreter",
     {"-l", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       t.MakeDir("first");
       WriteFile(t.Path("first/FBP"), "#!/no/such/interpreter\n");
       std::filesystem::permissions(t.Path("first/FBP"), std::filesystem::perms::owner_all);
       return t.Path("first") + ":" + t.Dir().path().string();
     },
     0},
    {"ScriptWhoseFirstLineEndsInACarriageReturn",
     {"-l", "-iin", "-f./CRLF"},
     [](Prediction& t) {
       OneArea(t);
       WriteFile(t.Path("CRLF"), "#!/bin/sh\r\nexit 0\r\n");
       std::filesystem::permissions(t.Path("CRLF"), std::filesystem::perms::owner_all);
       return std::string();
     },
     1},
    // Reads that fail: TIC.CFG is then one that cannot be opened, a .TIC file
    // one that cannot be opened, AREA.DAT one that cannot be read.
    {"TicCfgReadError", {"-l", "-iin", "-t/proc/self/mem"}, OneArea, 255},
    {"AreaDatReadError", {"-l", "-iin", "-a/proc/self/mem"}, OneArea, 1},
    {"TicFileReadError",
     {"-l", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       std::filesystem::create_symlink("/proc/self/mem", t.Path("in/BAD.TIC"));
       return std::string();
     },
     1},
    // A log whose folder is a file cannot be opened.
    {"LogBelowAFile",
     {"-lNOTADIR/V.LOG", "-iin"},
     [](Prediction& t) {
       OneArea(t);
       t.Write("NOTADIR", "a file\n");
       return std::string();
     },
     1},
    // Where VELDRO waits for good, the prediction stops, with what was shown before.
    {"TicCfgThatIsAFifo",
     {"-l", "-iin", "-tFIFO"},
     [](Prediction& t) {
       OneArea(t);
       ::mkfifo(t.Path("FIFO").c_str(), 0600);
       return std::string();
     },
     0,
     true},
    {"AreaDatThatIsAFifo",
     {"-iin", "-aFIFO"},
     [](Prediction& t) {
       OneArea(t);
       ::mkfifo(t.Path("FIFO").c_str(), 0600);
       return std::string();
     },
     0,
     true},
    // The run opens its log for appending, which for a FIFO waits for a reader.
    // A device takes the log's lines; the null device reads as empty. One
    // device as both the log and TIC.CFG is the log refused as TIC.CFG.
    // Each device is the case's own copy of the null or the zero device.
    {"LogOnTheNullDevice", {"-lNULL", "-iin"}, WithDevice("NULL", NullDevice), 0},
    {"LogAndTicCfgOnTheNullDevice",
     {"-lNULL", "-iin", "-tNULL"},
     WithDevice("NULL", NullDevice),
     1},
    // TIC.CFG from the zero device is read without end. (A device is never read
    // by the check: what a run makes of AREA.DAT from one depends on its bytes.)
    {"TicCfgFromTheZeroDevice", {"-l", "-iin", "-tZERO"}, WithDevice("ZERO", ZeroDevice), 0, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Setups, Prediction, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldro::testing
