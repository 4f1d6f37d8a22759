// The real mkticcfg in a fresh folder: its exit codes, its output replaced
// whole and never onto its own input, --check, $FIDOCONFIG and standard input,
// echoes left out, htick's default configuration, a full disk.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "Scratch.h"
#include "fidoconfig/FidoConfig.h"

namespace veldro::testing {
namespace {

// Runs mkticcfg with the scratch directory as its working directory, so a relative name in `args`
// lands there. `environment` is taken by value because the helper adds to it before handing it on.
ProgramResult MkTicCfg(const ScratchDir& dir, const std::vector<std::string>& args,
                       std::map<std::string, std::string> environment = {}) {
  ProgramOptions options = InDirectory(dir.path().string());
  // emplace adds the entry only if the key is absent, so a FIDOCONFIG given by the caller stays.
  // Without this default, a test could depend on the variable of whoever runs it.
  environment.emplace("FIDOCONFIG", "");
  options.environment = environment;
  return RunProgram(MKTICCFG_BINARY, args, options);
}

// Returns the text of the main configuration but writes only the included file; the caller stores
// the text or feeds it in. Its three echoes differ on purpose: PLAIN has its own directory, HUB is
// passthrough and INC comes from the include.
std::string Config(const ScratchDir& dir) {
  const std::string areas = dir / "areas";
  // The include line names this file by its full path, and it has to exist before mkticcfg runs.
  // It also counts as one entry wherever a test checks the directory listing.
  WriteFile(areas, "FileArea INC " + (dir / "inc") + " 2:1/2\n");
  return "PassFileAreaDir " + (dir / "pass") + "\nFileArea PLAIN " + (dir / "plain") +
         " 2:1/2\nFileArea HUB passthrough\ninclude " + areas + "\n";
}

#ifdef _WIN32
const std::string End = "\r\n";
#else
const std::string End = "\n";
#endif

// `end` is the line end: the file's on disk; standard output as the test harness gives it.
std::string Expected(const ScratchDir& dir, const std::string& name, const std::string& end = End) {
  // The counterpart of Config(): the echoes stand in the order they are read, with INC last
  // because its include is the last line, and the passthrough HUB gets the PassFileAreaDir. `name`
  // is what mkticcfg calls its input, a path or a phrase for standard input.
  return "; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration" + end + "; " + name +
         end + "; Make it again after each change there: what is written here by hand is lost." +
         end + "AREA " + (dir / "plain") + " PLAIN" + end + "AREA " + (dir / "pass") + " HUB" +
         end + "AREA " + (dir / "inc") + " INC" + end;
}

#ifndef _WIN32
// A directory built from the environment depends on who runs mkticcfg:
// named when the TIC.CFG is written, and not by the quiet check cron makes.
TEST(MkTicCfgRun, ADirectoryFromTheEnvironmentIsNamed) {
  ScratchDir dir;
  const std::string config = dir / "config";
  // Only GAMES takes its directory from a variable. PLAIN, written out in full, must bring no
  // note, which the exact comparison of standard error below proves.
  WriteFile(config, "FileArea GAMES [MKTICCFG_FILES]/games 2:1/2\nFileArea PLAIN " +
                        (dir / "plain") + " 2:1/2\n");
  const std::string out = dir / "TIC.CFG";
  const std::map<std::string, std::string> environment = {{"MKTICCFG_FILES", dir / "files"}};
  ProgramResult run = MkTicCfg(dir, {"-o", out, config}, environment);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "mkticcfg: note: " + config + ":1: the echo GAMES takes its directory " +
                         (dir / "files") +
                         "/games from the environment variable MKTICCFG_FILES, which cron and "
                         "htick under binkd may see otherwise\n");
  // The same environment as for the write: another value would change the directory of GAMES, and
  // with it the text that --check compares.
  run = MkTicCfg(dir, {"--check", out, config}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}
#endif

TEST(MkTicCfgRun, WritesOutputWholeAndChecksIt) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const std::string out = dir / "TIC.CFG";
  // Far longer than the new text, so any old bytes left behind the new end would show up in the
  // comparison.
  WriteFile(out, std::string(5000, 'x'));
  ProgramResult run = MkTicCfg(dir, {"-o", out, config});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(out), Expected(dir, config));

  // Quiet when up to date, so a cron line mails nothing.
  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  // One more echo makes the TIC.CFG on disk out of date. --check must say so on standard output
  // and with exit code 1, yet leave the file as it was.
  WriteFile(config, Config(dir) + "FileArea NEW " + (dir / "new") + "\n");
  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "mkticcfg: " + out + " would change\n");
  EXPECT_EQ(ReadFile(out), Expected(dir, config));

  // An output that does not exist counts as a difference too, and checking it must not create it.
  run = MkTicCfg(dir, {"--check", dir / "missing", config});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileExists(dir / "missing"));
}

// With no arguments the configuration comes from FIDOCONFIG alone, and without -o the text goes to
// standard output. The heading names the path just as if it had been given as CONFIG.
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
                         "evaluate; " +
                         tools::ResolveAdvice + " to have it resolved\nmkticcfg: " + out +
                         " is not written\n");
  EXPECT_EQ(ReadFile(out), "old\n");
  // Just the configuration and the old TIC.CFG: a failed run leaves no temporary file behind.
  EXPECT_EQ(Listing(dir.path()).size(), 2U);
}

TEST(MkTicCfgRun, NeverOntoItsOwnInput) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const std::string before = ReadFile(config);
  // An included file is as much an input as the one named on the command line, so both are refused
  // as output.
  for (const std::string& target : {config, dir / "areas"}) {
    const ProgramResult run = MkTicCfg(dir, {"-o", target, config});
    EXPECT_EQ(run.exitCode, 1) << target;
    EXPECT_EQ(run.err,
              "mkticcfg: " + target + " is a file of the configuration itself: not written\n");
  }
  EXPECT_EQ(ReadFile(config), before);
}

struct UsageCase {
  // `args` is the whole command line after the program's name; `message` is the text expected
  // between "mkticcfg: " and the usage line.
  std::vector<std::string> args;
  std::string message;
};

TEST(MkTicCfgRun, UsageErrorsExitWith2) {
  ScratchDir dir;
  const UsageCase cases[] = {
#ifdef _WIN32
      {{}, "name the configuration: FIDOCONFIG is not set"},
#endif
      {{"-x"}, "unknown option -x"},
      {{"-o"}, "-o needs the TIC.CFG to write"},
      {{"-o", "a", "--check", "b", "c"}, "one -o or --check at most"},
      {{"a", "b"}, "one configuration at most"},
  };
  for (const UsageCase& usage : cases) {
    const ProgramResult run = MkTicCfg(dir, usage.args);
    EXPECT_EQ(run.exitCode, 2) << usage.message;
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the usage text free.
    EXPECT_EQ(run.err.rfind("mkticcfg: " + usage.message + "\nusage: mkticcfg", 0), 0U) << run.err;
  }
  const ProgramResult help = MkTicCfg(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: mkticcfg [-o OUTPUT | --check OUTPUT] [CONFIG | -]", 0), 0U);
  // A well-formed command line whose configuration cannot be read ends with 1, not with the 2 kept
  // for usage errors.
  const ProgramResult missing = MkTicCfg(dir, {dir / "none"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read " + (dir / "none")), std::string::npos);
  // None of the runs above, with -o among their arguments or not, may leave a file behind.
  EXPECT_EQ(Listing(dir.path()).size(), 0U);
}

#ifndef _WIN32
TEST(MkTicCfgRun, ReadsStandardInput) {
  ScratchDir dir;
  WriteFile(dir / "config", Config(dir));
  // The shell is there for the redirection. The argument after the script becomes $0, which spares
  // quoting the program's path inside the script.
  const ProgramResult run = RunProgram("/bin/sh", {"-c", "\"$0\" - < config", MKTICCFG_BINARY},
                                       InDirectory(dir.path().string()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Expected(dir, "(read from standard input)", "\n"));
}

// Standard input that is the output is a file of the configuration too.
TEST(MkTicCfgRun, NeverOntoItsOwnStandardInput) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  const std::string before = ReadFile(config);
  // The input arrives as an open file without a name, so comparing the names on the command line
  // could not reveal that it is also the output.
  const ProgramResult run =
      RunProgram("/bin/sh", {"-c", "\"$0\" -o config - < config", MKTICCFG_BINARY},
                 InDirectory(dir.path().string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mkticcfg: config is a file of the configuration itself: not written\n");
  EXPECT_EQ(ReadFile(config), before);
  // The configuration and its include, and no temporary file from the refused write.
  EXPECT_EQ(Listing(dir.path()).size(), 2U);
}

// An empty FIDOCONFIG names nothing: a usage error, not htick's default.
TEST(MkTicCfgRun, EmptyFidoconfigIsAUsageError) {
  ScratchDir dir;
  // The shell sets the variable to an empty value itself, for the program that exec puts in its
  // place.
  const ProgramResult run =
      RunProgram("/bin/sh", {"-c", "FIDOCONFIG= exec \"$0\"", MKTICCFG_BINARY},
                 InDirectory(dir.path().string()));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("mkticcfg: FIDOCONFIG is set but empty: name the configuration\n"
                          "usage: mkticcfg",
                          0),
            0U)
      << run.err;
  EXPECT_EQ(Listing(dir.path()).size(), 0U);
}

// Neither CONFIG nor FIDOCONFIG: htick's default, exactly as if it were named.
TEST(MkTicCfgRun, WithoutConfigReadsHticksDefault) {
  ScratchDir dir;
  const std::string fallback = "/etc/ftn/config";
  // The run that names the default is the yardstick, so the test holds whether or not the machine
  // has such a file.
  const ProgramResult named = MkTicCfg(dir, {fallback});
  const ProgramResult run = MkTicCfg(dir, {});
  EXPECT_EQ(run.exitCode, named.exitCode);
  EXPECT_EQ(run.out, named.out);
  EXPECT_EQ(run.err, named.err);
  // Where the file is missing, the outcome is known exactly and is checked on its own, not just
  // against the other run.
  if (!std::filesystem::exists(fallback)) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "mkticcfg: cannot read " + fallback + ": " + std::strerror(ENOENT) + "\n");
  }
}

// A full disk (here a file size limit) cuts standard output: not exit 0.
TEST(MkTicCfgRun, StandardOutputThatCannotBeWrittenFails) {
  ScratchDir dir;
  const std::string config = dir / "config";
  WriteFile(config, Config(dir));
  ProgramOptions options = InDirectory(dir.path().string());
  options.environment = {{"FIDOCONFIG", ""}};
  options.fileSizeLimit = 100;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the process,
  // so mkticcfg lives to report it.
  options.ignoredSignals = {SIGXFSZ};
  const ProgramResult run = RunProgram(MKTICCFG_BINARY, {config}, options);
  EXPECT_EQ(run.exitCode, 1);
  // The bytes below the limit still arrive; the error is told by the exit code and on standard
  // error.
  EXPECT_EQ(run.out, Expected(dir, config, "\n").substr(0, 100));
  EXPECT_EQ(run.err,
            std::string("mkticcfg: cannot write standard output: ") + std::strerror(EFBIG) + "\n");
}
// An echo htick would place where VELDRO would not read it costs only that
// echo: the others are written, it is named in TIC.CFG and on standard
// error, and the exit code is 3, for --check too. A lower-case tag is fine.
// POSIX paths: a directory ending in a backslash is a Linux name.
TEST(MkTicCfgRun, AnEchoVeldroWouldMisreadIsLeftOut) {
  ScratchDir dir;
  const std::string config = dir / "config";
  // Too long for AREA.DAT, short enough for a TIC.CFG line, wherever the test runs.
  const std::string longDir = "/" + std::string(80, 'l') + "/";
  std::string text = "FileArea good " + (dir / "good/") + " 2:1/2\nFileArea LONG " + longDir +
                     " 2:1/2\nFileArea LAST " + (dir / "last/") + "\n";
  // Each entry pairs the line in the configuration with the reason. longDir has 82 characters with
  // its two slashes, three over the 79 allowed.
  std::vector<std::pair<int, std::string>> left = {
      {2, "LONG: its directory " + longDir + " is longer than the 79 characters an AREA.DAT " +
              "file path holds, so no file area can pair with it"}};
  text += "FileArea SLASH " + (dir / "slash\\") + "\n";
  left.emplace_back(4, "SLASH: VELDRO would read its directory " + (dir / "slash\\") + " as " +
                           (dir / "slash") + ", for it removes a trailing backslash");
  WriteFile(config, text);
  std::string notes;
  std::string named;
  for (const auto& [line, why] : left) {
    const std::string note =
        "left out: " + config + ":" + std::to_string(line) + ": the echo " + why;
    // In TIC.CFG a long note is split into comment lines of at most 100 characters after "; ": one
    // of 250 would take lines of 100, 100 and 50.
    for (std::size_t at = 0; at < note.size(); at += 100)
      notes += "; " + note.substr(at, 100) + "\n";
    // On standard error the same reason stays on one line, however long.
    named +=
        "mkticcfg: left out " + config + ":" + std::to_string(line) + ": the echo " + why + "\n";
  }
  const std::string expected =
      "; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration\n; " + config +
      "\n; Make it again after each change there: what is written here by hand is lost.\n" + notes +
      "AREA " + (dir / "good/") + " good\nAREA " + (dir / "last/") + " LAST\n";
  ProgramResult run = MkTicCfg(dir, {config});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, named);

  const std::string out = dir / "TIC.CFG";
  run = MkTicCfg(dir, {"-o", out, config});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, named);
  std::string onDisk;
  for (const char c : expected) onDisk += c == '\n' ? End : std::string(1, c);
  EXPECT_EQ(ReadFile(out), onDisk);

  // The file is up to date, but the left-out echoes still count: --check gives 3 and names them
  // again, rather than a quiet 0.
  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, named);

  // When the file is out of date as well, exit code 1 takes precedence over 3.
  WriteFile(out, "old\n");
  run = MkTicCfg(dir, {"--check", out, config});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "mkticcfg: " + out + " would change\n");
  EXPECT_EQ(ReadFile(out), "old\n");
}

#endif

}  // namespace
}  // namespace veldro::testing
