// The real mkticcfg in a fresh folder: its exit codes, its output replaced
// whole and never onto its own input, --check, $FIDOCONFIG and standard input.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "Scratch.h"

namespace veldro::testing {
namespace {

// Runs the real binary inside the scratch directory. The environment is taken by value so that a
// default can be added without touching the caller's map.
ProgramResult MkTicCfg(const ScratchDir& dir, const std::vector<std::string>& args,
                       std::map<std::string, std::string> environment = {}) {
  ProgramOptions options = InDirectory(dir.path().string());
  // emplace keeps an entry that is already there, so a test that passes its own FIDOCONFIG wins;
  // otherwise this one applies, and the result does not hang on the variable of whoever runs the
  // tests.
  environment.emplace("FIDOCONFIG", "");
  options.environment = environment;
  return RunProgram(MKTICCFG_BINARY, args, options);
}

// Writes the included file "areas" as a side effect but only returns the main text, which the
// caller has to write. The three areas cover a plain directory, a passthrough one, which gets the
// PassFileAreaDir directory, and one reached through the include.
std::string Config(const ScratchDir& dir) {
  const std::string areas = dir / "areas";
  WriteFile(areas, "FileArea INC " + (dir / "inc") + " 2:1/2\n");
  return "PassFileAreaDir " + (dir / "pass") + "\nFileArea PLAIN " + (dir / "plain") +
         " 2:1/2\nFileArea HUB passthrough\ninclude " + areas + "\n";
}

#ifdef _WIN32
// Line end of the file on disk, which differs by platform; tests of standard output pass "\n"
// instead.
const std::string End = "\r\n";
#else
const std::string End = "\n";
#endif

// `end` is the line end: the file's on disk; standard output as the test harness gives it.
std::string Expected(const ScratchDir& dir, const std::string& name, const std::string& end = End) {
  // The AREA lines keep the order of the configuration, with the included area where its include
  // stands: PLAIN, HUB, INC.
  return "; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration" + end + "; " + name +
         end + "; Make it again after each change there: what is written here by hand is lost." +
         end + "AREA " + (dir / "plain") + " PLAIN" + end + "AREA " + (dir / "pass") + " HUB" +
         end + "AREA " + (dir / "inc") + " INC" + end;
}

TEST(MkTicCfgRun, WritesOutputWholeAndChecksIt) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const std::string out = dir / "TIC.CFG";
  // Old content longer than the new text: a write over it that did not drop the rest would leave a
  // tail of x's.
  WriteFile(out, std::string(5000, 'x'));
  ProgramResult run = MkTicCfg(dir, {"-o", out, config});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(out), Expected(dir, config));

  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "mkticcfg: " + out + " is up to date\n");

  // One more area makes the output stale. The check must report that with exit code 1 and leave
  // the file with its former text.
  WriteFile(config, Config(dir) + "FileArea NEW " + (dir / "new") + "\n");
  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "mkticcfg: " + out + " would change\n");
  EXPECT_EQ(ReadFile(out), Expected(dir, config));

  // An output that does not exist counts as a difference too, and checking must not create it.
  run = MkTicCfg(dir, {"--check", dir / "missing", config});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileExists(dir / "missing"));
}

TEST(MkTicCfgRun, FromFidoconfigToStandardOutput) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const ProgramResult run = MkTicCfg(dir, {}, {{"FIDOCONFIG", config}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Expected(dir, config, "\n"));
}

TEST(MkTicCfgRun, AnErrorWritesNothing) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, "FileArea A " + (dir / "a") + "\nif [OS]=~U*\nendif\n");
  const std::string out = dir / "TIC.CFG";
  WriteFile(out, "old\n");
  const ProgramResult run = MkTicCfg(dir, {"-o", out, config});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "mkticcfg: " + config +
                         ":2: a comparison with a pattern (=~, !~), which mkticcfg does not "
                         "evaluate; run `tparser -E | mkticcfg -` to have it resolved\nmkticcfg: " +
                         out + " is not written\n");
  EXPECT_EQ(ReadFile(out), "old\n");
  // Just the configuration and the old output: no temporary file stays behind.
  EXPECT_EQ(Listing(dir.path()).size(), 2U);
}

TEST(MkTicCfgRun, NeverOntoItsOwnInput) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const std::string before = ReadFile(config);
  // The included file is protected as well as the one named on the command line.
  for (const std::string& target : {config, dir / "areas"}) {
    const ProgramResult run = MkTicCfg(dir, {"-o", target, config});
    EXPECT_EQ(run.exitCode, 1) << target;
    EXPECT_EQ(run.err,
              "mkticcfg: " + target + " is a file of the configuration itself: not written\n");
  }
  EXPECT_EQ(ReadFile(config), before);
}

struct UsageCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(MkTicCfgRun, UsageErrorsExitWith2) {
  ScratchDir dir;
  const UsageCase cases[] = {
      {{}, "name the configuration: FIDOCONFIG is not set"},
      {{"-x"}, "unknown option -x"},
      {{"-o"}, "-o needs the TIC.CFG to write"},
      {{"-o", "a", "--check", "b", "c"}, "one -o or --check at most"},
      {{"a", "b"}, "one configuration at most"},
  };
  for (const UsageCase& usage : cases) {
    const ProgramResult run = MkTicCfg(dir, usage.args);
    EXPECT_EQ(run.exitCode, 2) << usage.message;
    // rfind from position 0 matches only at the very start, so the message must come first while
    // the rest of the usage text stays free.
    EXPECT_EQ(run.err.rfind("mkticcfg: " + usage.message + "\nusage: mkticcfg", 0), 0U) << run.err;
  }
  const ProgramResult help = MkTicCfg(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: mkticcfg [-o OUTPUT | --check OUTPUT] [CONFIG | -]", 0), 0U);
  // A configuration that cannot be read is a failure of the run, exit code 1, not a usage error.
  const ProgramResult missing = MkTicCfg(dir, {dir / "none"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read " + (dir / "none")), std::string::npos);
  EXPECT_EQ(Listing(dir.path()).size(), 0U);
}

#ifndef _WIN32
TEST(MkTicCfgRun, ReadsStandardInput) {
  ScratchDir dir;
  WriteFile(dir / "config", Config(dir));
  // The shell takes the argument after the script as $0, so the binary's path needs no quoting
  // inside the script.
  const ProgramResult run = RunProgram("/bin/sh", {"-c", "\"$0\" - < config", MKTICCFG_BINARY},
                                       InDirectory(dir.path().string()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Expected(dir, "(read from standard input)", "\n"));
}
#endif

}  // namespace
}  // namespace veldro::testing
