#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/Arguments.h"

namespace veldro {
namespace {

using Trap = ArgumentReading::Trap;

struct RequestCase {
  std::vector<std::string> argv;  // after the program's name
  bool help, version, quiet, json;
  std::vector<std::string> veldroArguments;
};

// The check's own options stand before VELDRO's first argument, or before
// a "--"; from there on every argument is VELDRO's, its own words included.
TEST(ReadCheckRequest, OwnOptionsOnlyBeforeVeldrosArguments) {
  const std::vector<RequestCase> cases = {
      {{"-q", "-l"}, false, false, true, false, {"-l"}},
      {{"-l", "-q"}, false, false, false, false, {"-l", "-q"}},
      {{"--json", "-q", "-iin"}, false, false, true, true, {"-iin"}},
      {{"-iin", "--json"}, false, false, false, false, {"-iin", "--json"}},
      {{"-tA", "--version", "-bB", "--help", "-Q"},
       false,
       false,
       false,
       false,
       {"-tA", "--version", "-bB", "--help", "-Q"}},
      {{"--version", "-tA"}, false, true, false, false, {"-tA"}},
      // "--" ends the own options and is not VELDRO's; a later one is.
      {{"-q", "--", "-q", "--", "-l"}, false, false, true, false, {"-q", "--", "-l"}},
      {{"--", "--json"}, false, false, false, false, {"--json"}},
      {{"--"}, false, false, false, false, {}},
      // -Q is no option of the check's: VELDRO's arguments start there.
      {{"-Q", "-q"}, false, false, false, false, {"-Q", "-q"}},
      {{"-q"}, false, false, true, false, {}},
      // A path that begins with /h is VELDRO's -h, never the check's help.
      {{"/home/bbs/TIC.CFG"}, false, false, false, false, {"/home/bbs/TIC.CFG"}},
      {{"-hx"}, false, false, false, false, {"-hx"}},
  };
  for (const RequestCase& c : cases) {
    std::vector<const char*> argv{"veldro-check"};
    for (const std::string& argument : c.argv) argv.push_back(argument.c_str());
    const CheckRequest request = ReadCheckRequest(static_cast<int>(argv.size()), argv.data());
    const std::string name =
        c.argv.empty() ? "" : c.argv.front() + " ... (" + std::to_string(c.argv.size()) + ")";
    EXPECT_EQ(request.help, c.help) << name;
    EXPECT_EQ(request.version, c.version) << name;
    EXPECT_EQ(request.quiet, c.quiet) << name;
    EXPECT_EQ(request.json, c.json) << name;
    EXPECT_EQ(request.veldroArguments, c.veldroArguments) << name;
  }
}

// What VELDRO would take for its usage text, written first, asks
// veldro-check for its help; after VELDRO's first argument it is VELDRO's.
TEST(ReadCheckRequest, HelpInEveryWayVeldroKnowsIt) {
  for (const char* help : {"--help", "-h", "-H", "-?", "/?", "/h", "/H"}) {
    const char* first[] = {"veldro-check", help, "-tA"};
    const CheckRequest request = ReadCheckRequest(3, first);
    EXPECT_TRUE(request.help) << help;
    EXPECT_EQ(request.veldroArguments, (std::vector<std::string>{"-tA"})) << help;
    const char* later[] = {"veldro-check", "-tA", help};
    const CheckRequest veldros = ReadCheckRequest(3, later);
    EXPECT_FALSE(veldros.help) << help;
    EXPECT_EQ(veldros.veldroArguments, (std::vector<std::string>{"-tA", help})) << help;
  }
  const char* argv[] = {"veldro-check", "--json", "-x"};
  const CheckRequest request = ReadCheckRequest(3, argv);
  EXPECT_TRUE(request.json);
  EXPECT_FALSE(request.help);
}

// One command line and what is expected of it. `traps` has one entry per argument, including those
// after the point where the run ends, which are NotRead.
struct TrapCase {
  std::vector<std::string> arguments;
  // Whether the argument at the same position exists as a path. Most cases leave it empty; it
  // decides for "/tmp", which can be a path or the switch -t.
  std::vector<bool> onDisk;
  std::vector<Trap> traps;
  std::string runEnds;  // where VELDRO's run ends at its switches, and why
};

TEST(ReadArguments, Traps) {
  const std::vector<TrapCase> cases = {
      {{"-tTIC.CFG", "-aAREA.DAT"}, {}, {Trap::None, Trap::None}, ""},
      {{"x"}, {}, {Trap::Ignored}, ""},
      {{"-tA", "-TB"}, {}, {Trap::Replaced, Trap::None}, ""},
      {{"-l", "-lX"}, {}, {Trap::Replaced, Trap::None}, ""},
      {{"/bbs/inbound"}, {}, {Trap::BarePath}, ""},
      {{"/tmp"}, {true}, {Trap::BarePath}, ""},  // one part, but it is there
      {{"/tmp"}, {false}, {Trap::None}, ""},     // a switch -t with the value mp
      {{"-l", "/tmp/v.log"}, {}, {Trap::LogNameApart, Trap::BarePath}, ""},
      {{"-l", "v.log"}, {}, {Trap::LogNameApart, Trap::Ignored}, ""},
      {{"-L", "v.log"}, {}, {Trap::LogNameApart, Trap::Ignored}, ""},  // either case
      {{"/L", "v.log"}, {}, {Trap::LogNameApart, Trap::Ignored}, ""},
      {{"-l", "-tX"}, {}, {Trap::None, Trap::None}, ""},
      // cmd.exe's "-iC:\IN\" -l -fX reaches the program as one argument
      {{"-iC:\\IN\" -l -fX"}, {}, {Trap::QuoteSwallowed}, ""},
      {{"-iC:\\IN\"  /lX"}, {}, {Trap::QuoteSwallowed}, ""},
      {{"-iC:\\IN\"-l"}, {}, {Trap::None}, ""},  // nothing after a blank
      {{"-tsay \"hi\" there"}, {}, {Trap::None}, ""},
      {{"-lV.LOG", "v.log"}, {}, {Trap::None, Trap::Ignored}, ""},
      {{"-a", "/bbs/AREA.DAT"}, {}, {Trap::ValueApart, Trap::NotRead}, "-a has no value"},
      {{"-a", "AREA.DAT"}, {}, {Trap::ValueApart, Trap::NotRead}, "-a has no value"},
      {{"-a", "-tX"}, {}, {Trap::MissingValue, Trap::NotRead}, "-a has no value"},
      {{"/a"}, {}, {Trap::MissingValue}, "/a has no value"},
      // An unknown switch is reported, and the run goes on.
      {{"-x", "-tA"}, {}, {Trap::Unknown, Trap::None}, ""},
      {{"-"}, {}, {Trap::Unknown}, ""},
      {{"--log"}, {}, {Trap::LongOption}, ""},
      {{"--x"}, {}, {Trap::LongOption}, ""},
      {{"-x", "-a"}, {}, {Trap::Unknown, Trap::MissingValue}, "-a has no value"},
      {{"-h", "-x"},
       {},
       {Trap::Help, Trap::NotRead},
       "-h: VELDRO shows its usage text and does nothing else"},
      {{"-x", "-?"},
       {},
       {Trap::Unknown, Trap::Help},
       "-?: VELDRO shows its usage text and does nothing else"},
      {{"-b" + std::string(128, 'b'), "-bA"},
       {},
       {Trap::TooLong, Trap::NotRead},
       "the value of -b is longer than 127 characters"},
      {{"-tA", "-h", "-tB"},
       {},
       {Trap::None, Trap::Help, Trap::NotRead},
       "-h: VELDRO shows its usage text and does nothing else"},
      // VELDRO looks for --help and --version first, wherever they stand,
      // and then reads no other argument; the first of the two wins.
      {{"-tA", "-q", "--help", "-tB"},
       {},
       {Trap::NotRead, Trap::NotRead, Trap::TextOnly, Trap::NotRead},
       "--help: VELDRO shows its usage text and does nothing else"},
      {{"-a", "--version", "--help"},
       {},
       {Trap::NotRead, Trap::TextOnly, Trap::NotRead},
       "--version: VELDRO shows its version and does nothing else"},
      {{"-q", "--json"}, {}, {Trap::Unknown, Trap::LongOption}, ""},
  };
  for (const TrapCase& c : cases) {
    const ArgumentsRead read = ReadArguments(c.arguments, c.onDisk);
    std::vector<Trap> traps;
    for (const ArgumentReading& argument : read.arguments) traps.push_back(argument.trap);
    EXPECT_EQ(traps, c.traps) << c.arguments.front();
    EXPECT_EQ(read.runEnds, c.runEnds) << c.arguments.front();
    EXPECT_EQ(read.usageError, "") << c.arguments.front();
  }
}

TEST(ReadArguments, SettingsAreVeldrosOwn) {
  const ArgumentsRead read = ReadArguments({"-iin", "-l", "-tA", "-tB"}, {});
  // Only the start is compared, because the inbound gets the platform's separator at its end.
  EXPECT_EQ(read.outcome.settings.incomingDirectory.substr(0, 2), "in");
  // Of two -t switches the last one counts.
  EXPECT_EQ(read.outcome.settings.ticCfgPath, "B");
  // With no name attached, -l falls back to the default log name.
  EXPECT_EQ(read.outcome.logFileName, std::optional<std::string>("VELDRO.LOG"));
}

TEST(ReadArguments, NoArgumentsIsAUsageError) {
  const ArgumentsRead read = ReadArguments({}, {});
  EXPECT_TRUE(read.arguments.empty());
  EXPECT_EQ(read.usageError, "no arguments: VELDRO shows its usage text and does nothing else");
}

TEST(EffectOf, SaysWhatEachSwitchSets) {
  // The value is what follows the switch letter directly: "/BUP.SH" is the switch B with "UP.SH".
  // A slash or a capital letter reads like "-b".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-aX.DAT", "the AREA.DAT path is X.DAT"},
      {"/BUP.SH", "batch mode: the batch file is UP.SH"},
      {"-f./FBP", "the file-base program is ./FBP"},
      {"-l", "log to VELDRO.LOG"},
      {"-LV.LOG", "log to V.LOG"},
      {"-tT.CFG", "the TIC.CFG path is T.CFG"},
  };
  for (const auto& [argument, effect] : cases) {
    EXPECT_EQ(EffectOf(ReadSwitch(argument.c_str())), effect) << argument;
  }
  const std::string inbound = EffectOf(ReadSwitch("-iin"));
  EXPECT_EQ(inbound.substr(0, 17), "the inbound is in");
  EXPECT_EQ(inbound.size(), 18u);  // and the platform's separator
}

}  // namespace
}  // namespace veldro
