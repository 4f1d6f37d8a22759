// The process around a run: standard streams that are broken or closed,
// and stop signals that come while the file-base program runs.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class Process : public VeldroRun {
 protected:
  void SetUp() override { WriteOneMarkedArea(); }

  ProgramOptions Options() const {
    ProgramOptions options = InDirectory(dir.path().string());
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    return options;
  }

  static std::string SpawnLog(int rc) {
    return "# <time> VLDR Begin Veldro " VELDRO_VERSION
           "\n"
           "# <time> VLDR Search for in/*.TIC.\n"
           "# <time> VLDR New Files in Area: GAMES - Games\n"
           "# <time> VLDR Spawn Cmd: FBP AREA.DAT Games \n"
           "# <time> VLDR Spawn Return Code (" +
           std::to_string(rc) +
           "), errno (0)\n"
           "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n";
  }

  bool AppearsSoon(const std::string& name) const {
    for (int i = 0; i < 1000 && !FileExists(Path(name)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FileExists(Path(name));
  }
};

// The program still runs and the log is whole; the program gets SIGPIPE
// back at its default, so one that writes to the broken pipe dies of it.
TEST_F(Process, StandardStreamsThatArePipesWithoutAReader) {
  struct Case {
    Stream out, err;
    int rc;
  };
  const int killedBySigpipe = SIGPIPE * 256;
  const std::vector<Case> cases = {
      {Stream::PipeWithoutReader, Stream::Captured, killedBySigpipe},
      {Stream::Captured, Stream::PipeWithoutReader, 0},
      {Stream::PipeWithoutReader, Stream::PipeWithoutReader, killedBySigpipe},
  };
  WriteStandIn("FBP");
  for (const Case& c : cases) {
    Remove("VELDRO.LOG");
    Remove("ARGS");
    ProgramOptions options = Options();
    options.out = c.out;
    options.err = c.err;
    const ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-l"}, options);
    EXPECT_EQ(r.signal, 0) << c.rc;
    // A program killed by a signal fails the run; VELDRO itself is not killed.
    EXPECT_EQ(r.exitCode, c.rc == 0 ? 0 : 1) << c.rc;
    EXPECT_EQ(Read("ARGS"), "AREA.DAT\nGames\n") << c.rc;
    EXPECT_EQ(Log(), SpawnLog(c.rc));
    if (c.err == Stream::Captured) {
      EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n");
    }
    if (c.out == Stream::Captured) {
      EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \nstand-in ran with 2 arguments\n");
    }
  }
}

// Console text never lands in the log or the batch file, and the program
// finds its three standard streams open.
TEST_F(Process, StandardStreamsThatAreClosed) {
  WriteScript(Path("FBP"),
              "for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && echo $fd >> STREAMS; done\n"
              "echo program output; echo program errors >&2; exit 0\n");
  struct Case {
    bool in, out, err;
  };
  const std::vector<Case> cases = {
      {false, false, true}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.in) + std::to_string(c.out) + std::to_string(c.err);
    Remove("VELDRO.LOG");
    Remove("STREAMS");
    Remove("UPDATE.BAT");
    ProgramOptions options = Options();
    options.closeInput = c.in;
    options.out = c.out ? Stream::Closed : Stream::Captured;
    options.err = c.err ? Stream::Closed : Stream::Captured;
    ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-l"}, options);
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_EQ(Log(), SpawnLog(0)) << name;
    EXPECT_EQ(Read("STREAMS"), "0\n1\n2\n") << name;

    Remove("VELDRO.LOG");
    r = RunProgram(VELDRO_BINARY, {"-iin", "-l", "-bUPDATE.BAT"}, options);
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_EQ(Read("UPDATE.BAT"), "FBP AREA.DAT Games \n") << name;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Search for in/*.TIC.\n"
                     "# <time> VLDR New Files in Area: GAMES - Games\n"
                     "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                     "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << name;
  }
}

// The stand-in says it is running, then waits for GO; a stop it is sent
// is written to TOLD and ends it with 5.
const std::string TrappingStandIn =
    "for s in INT TERM HUP; do trap \"echo $s > TOLD; exit 5\" $s; done\n"
    ": > READY\n"
    "n=0; while [ ! -e GO ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
    "exit 0\n";

// A stop sent to VELDRO during the wait is passed on; VELDRO waits for the
// program, logs its return code and the End line, then dies of that stop.
TEST_F(Process, StopSignalsArePassedOnAndEndVeldroAfterTheLog) {
  WriteScript(Path("FBP"), TrappingStandIn);
  struct Case {
    int signal;
    std::string name;
  };
  for (const Case& c : std::vector<Case>{{SIGTERM, "TERM"}, {SIGINT, "INT"}, {SIGHUP, "HUP"}}) {
    Remove("VELDRO.LOG");
    Remove("READY");
    Remove("TOLD");
    RunningProgram veldro = StartProgram(VELDRO_BINARY, {"-iin", "-l"}, Options());
    ASSERT_TRUE(AppearsSoon("READY")) << c.name;
    ASSERT_EQ(::kill(static_cast<pid_t>(veldro.Id()), c.signal), 0);
    const ProgramResult r = veldro.Finish();
    EXPECT_EQ(r.signal, c.signal) << c.name;
    EXPECT_EQ(r.exitCode, -1) << c.name;
    EXPECT_EQ(Read("TOLD"), c.name + "\n");
    EXPECT_EQ(Log(), SpawnLog(5)) << c.name;
    EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \n\nReturn Code = 5\nErrno = 0") << c.name;
  }
}

// Started with SIGHUP ignored, as nohup starts a program: VELDRO ignores
// it, and so does the program.
TEST_F(Process, StopThatWasIgnoredAtTheStartStaysIgnored) {
  WriteScript(Path("FBP"), TrappingStandIn);
  ProgramOptions options = Options();
  options.ignoredSignals = {SIGHUP};
  RunningProgram veldro = StartProgram(VELDRO_BINARY, {"-iin", "-l"}, options);
  ASSERT_TRUE(AppearsSoon("READY"));
  ASSERT_EQ(::kill(static_cast<pid_t>(veldro.Id()), SIGHUP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Write("GO", "");
  const ProgramResult r = veldro.Finish();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(FileExists(Path("TOLD")));
  EXPECT_EQ(Log(), SpawnLog(0));
}

// Started with SIGCHLD ignored (a hook from a Perl script that set
// $SIG{CHLD}='IGNORE'): the program's status is still read, since VELDRO
// sets SIGCHLD back to its default.
TEST_F(Process, ProgramStatusIsReadWhenSigchldWasIgnored) {
  for (const int code : {0, 3}) {
    Remove("VELDRO.LOG");
    WriteStandIn("FBP", code);
    ProgramOptions options = Options();
    options.ignoredSignals = {SIGCHLD};
    const ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-l"}, options);
    EXPECT_EQ(r.exitCode, code == 0 ? 0 : 1) << code;  // a program that failed fails the run
    EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT Games \nstand-in ran with 2 arguments\n" +
                         (code == 0 ? std::string()
                                    : "\nReturn Code = " + std::to_string(code) + "\nErrno = 0"))
        << code;
    EXPECT_EQ(Log(), SpawnLog(code)) << code;
  }
}

// What VELDRO sets for itself the program gets back at its default: a
// program that writes past a size limit dies of SIGXFSZ as it would have
// without VELDRO, and one that starts its own children can wait for them.
TEST_F(Process, ProgramStartsWithTheSignalsVeldroSetsAtTheirDefaults) {
  WriteScript(Path("FBP"), "grep '^SigIgn:' /proc/$$/status > SIGIGN\n");
  ProgramOptions options = Options();
  options.ignoredSignals = {SIGCHLD, SIGXFSZ, SIGPIPE};
  const ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string line = Read("SIGIGN");
  ASSERT_EQ(line.compare(0, 8, "SigIgn:\t"), 0) << line;
  const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
  for (const int signal : {SIGCHLD, SIGXFSZ, SIGPIPE}) {
    EXPECT_EQ(ignored & (1ull << (signal - 1)), 0u) << "signal " << signal << " ignored: " << line;
  }
}

// The pids of the processes that `parent` started, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// A stop while the new batch file is being flushed, the flush slowed down
// by strace: the stop waits for the replacement, so the new file is whole
// and no file of VELDRO's own stays; the Create and End lines are logged,
// and VELDRO then dies of the stop. One that was ignored at the start
// (nohup) stays ignored.
TEST_F(Process, StopDuringTheBatchWriteWaitsForAWholeFile) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // strace's own record goes to a folder apart from the run's.
  const ScratchDir traces;
  if (RunProgram("/usr/bin/strace", {"-o", traces / "true", "/bin/true"}, Options()).exitCode !=
      0) {
    GTEST_SKIP() << "strace cannot trace here (ptrace not allowed)";
  }
  struct Case {
    int stop;
    bool ignored;
  };
  for (const Case& c : {Case{SIGTERM, false}, Case{SIGHUP, true}}) {
    Remove("VELDRO.LOG");
    Write("UPDATE.SH", "old command\n");
    ProgramOptions options = Options();
    if (c.ignored) options.ignoredSignals = {c.stop};
    // LeakSanitizer cannot run under ptrace, and would fail the sanitizer
    // build's run at its end; other builds do not read the variable.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    // Only the first fsync, the new file's, waits one and a half seconds.
    RunningProgram strace = StartProgram(
        "/usr/bin/strace",
        {"-qq", "-o", traces / "veldro", "-e", "trace=fsync", "-e",
         "inject=fsync:delay_enter=1500000:when=1", VELDRO_BINARY, "-iin", "-l", "-bUPDATE.SH"},
        options);
    // The new file appears before it is written and flushed.
    bool appeared = false;
    for (int i = 0; i < 1000 && !appeared; ++i) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("UPDATE.SH.", 0) == 0) appeared = true;
      }
      if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(appeared) << "no new batch file appeared";
    const std::vector<pid_t> traced = ChildrenOf(static_cast<pid_t>(strace.Id()));
    ASSERT_EQ(traced.size(), 1u);
    ASSERT_EQ(::kill(traced.front(), c.stop), 0);
    const ProgramResult r = strace.Finish();
    // strace ends the way the program it traced ended.
    EXPECT_EQ(r.signal, c.ignored ? 0 : c.stop) << c.stop << r.err;
    EXPECT_EQ(r.exitCode, c.ignored ? 0 : -1) << c.stop;
    EXPECT_EQ(Read("UPDATE.SH"), "FBP AREA.DAT Games \n") << c.stop;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"AREA.DAT", "TIC.CFG", "UPDATE.SH", "VELDRO.LOG", "in"}))
        << c.stop;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Search for in/*.TIC.\n"
                     "# <time> VLDR New Files in Area: GAMES - Games\n"
                     "# <time> VLDR Create Bat/Cmd file: UPDATE.SH.\n"
                     "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << c.stop;
  }
}

}  // namespace
}  // namespace veldro::testing
