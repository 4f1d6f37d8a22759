// veldro-check's own options stand before VELDRO's first argument, as env
// and nice read theirs; after it, -q, --json, --help and --version are
// VELDRO's, and the check predicts what VELDRO does with them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckRun.h"

namespace veldro::testing {
namespace {

// Pins down which program an option belongs to by its place on the command line, and holds the
// check's prediction against a real run. Each row of the table runs veldro-check and compares its
// exit code and report, then starts VELDRO with the arguments left for it and compares that exit
// code too. The set-up is one that reports no problems by itself, so the one problem a row counts
// comes from the option it puts last. The rows share one scratch directory, filled once before the
// first of them.
class CheckOptions : public CheckRun {
 protected:
  void SetUp() override {
    MakeDir("games");
    OneEcho("games", "games");
    Write("games/g.zip", "");
  }
};

// What VELDRO runs with, where it reads its switches to the end.
const std::string Settings =
    "  VELDRO's settings, defaults included:\n"
    "    TIC.CFG            TIC.CFG\n"
    "    AREA.DAT           AREA.DAT\n"
    "    inbound            in" +
    Sep +
    "\n"
    "    file-base program  FBP\n"
    "    mode               spawn: VELDRO starts the program (no -b)\n"
    "    log                VELDRO.LOG\n";

// Stays below Settings: constants at namespace scope are initialised in the order they are
// defined, and this one copies its text. The settings follow the problem because VELDRO reads on
// after an unknown switch.
const std::string QArguments =
    "Arguments, as VELDRO reads them\n"
    "  -l                 -l: log to VELDRO.LOG\n"
    "  -iin               -i: the inbound is in" +
    Sep +
    "\n"
    "! -q                 -q: no such switch\n"
    "                     VELDRO says \"Error: q is not a valid option\" and goes on\n"
    "                       without it; a run with a switch it does not know ends\n"
    "                       with exit code 1. (Given before VELDRO's first argument,\n"
    "                       -q is veldro-check's own.)\n" +
    Settings;

const std::string JsonArguments =
    "Arguments, as VELDRO reads them\n"
    "  -l                 -l: log to VELDRO.LOG\n"
    "  -iin               -i: the inbound is in" +
    Sep +
    "\n"
    "! --json             --: no such switch\n"
    "                     VELDRO's only long options are --help and --version: it\n"
    "                       reads the second '-' of any other as the letter, says\n"
    "                       \"Error: - is not a valid option\" and goes on without it;\n"
    "                       a run with a switch it does not know ends with exit code\n"
    "                       1. (Given before VELDRO's first argument, --help, --json\n"
    "                       and --version are veldro-check's own.)\n" +
    Settings;

// The members choose the comparison: with `json` the report is parsed and `out` and `part` are
// ignored; with an empty `part`, `out` is the entire output; otherwise `part` and the last line
// are compared.
struct OptionCase {
  std::vector<std::string> arguments;  // veldro-check's
  // Leaves out the check's own leading options and a "--" that ends them: "-q -- -l -iin" becomes
  // "-l -iin", while a -q after -iin stays.
  std::vector<std::string> veldro;     // the same setup's run: VELDRO's own arguments
  int exitCode;                        // veldro-check's
  // Can differ from exitCode: with --version last the check reports a problem and ends with 1, but
  // VELDRO ends with 0.
  int veldroExit;
  // The whole output; where `part` is given, the report's last line.
  std::string out;
  std::string part = {};  // the report's part "Arguments", where the report is long
  bool json = false;
};

TEST_F(CheckOptions, OwnOnlyBeforeVeldrosArguments) {
  const std::vector<OptionCase> cases = {
      // The check's -q: only the problems, of a run that ends well.
      {{"-q", "-l", "-iin"}, {"-l", "-iin"}, 0, 0, "no problems\n"},
      {{"-l", "-iin", "-q"}, {"-l", "-iin", "-q"}, 1, 1, "1 problem\n", QArguments},
      {{"--", "-l", "-iin"},
       {"-l", "-iin"},
       0,
       0,
       "no problems\n",
       "Arguments, as VELDRO reads them\n"
       "  -l                 -l: log to VELDRO.LOG\n"
       "  -iin               -i: the inbound is in" +
           Sep + "\n" + Settings},
      {{"-q", "--", "-l", "-iin"}, {"-l", "-iin"}, 0, 0, "no problems\n"},
      {{"-l", "-iin", "--json"}, {"-l", "-iin", "--json"}, 1, 1, "1 problem\n", JsonArguments},
      {{"--json", "-l", "-iin", "-q"}, {"-l", "-iin", "-q"}, 1, 1, "", "", true},
      {{"-l", "-iin", "--version"},
       {"-l", "-iin", "--version"},
       1,
       0,
       "1 problem\n",
       "Arguments, as VELDRO reads them\n"
       "  -l                 not read: VELDRO only prints a text\n"
       "  -iin               not read: VELDRO only prints a text\n"
       "! --version          --version: the version\n"
       "                     VELDRO looks for --help and --version before anything\n"
       "                       else, wherever they stand: it shows its version and ends\n"
       "                       with exit code 0, reads no other argument and does\n"
       "                       nothing else. (Given before VELDRO's first argument,\n"
       "                       --help and --version are veldro-check's own.)\n"},
  };
  for (const OptionCase& c : cases) {
    const std::string name = c.arguments.front() + " ... " + c.arguments.back();
    const ProgramResult r = Check(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << name << r.out;
    EXPECT_EQ(r.err, "") << name;
    if (c.json) {
      // Searching backwards from position 0 can match only the first character, so anything before
      // the brace gives npos. ASSERT leaves the test here, before parse would throw on text that
      // is not JSON.
      ASSERT_EQ(r.out.rfind('{', 0), 0u) << name << r.out;
      const nlohmann::json document = nlohmann::json::parse(r.out);
      // For "--json -l -iin -q" this is 3: the unknown -q is counted, the check's own --json is
      // not.
      EXPECT_EQ(document["arguments"].size(), c.veldro.size()) << name;
      EXPECT_EQ(document["run"]["exitCode"], c.veldroExit) << name;
    } else if (c.part.empty()) {
      EXPECT_EQ(r.out, c.out) << name;
    } else {
      EXPECT_EQ(Part(r.out, "Arguments"), c.part) << name << r.out;
      EXPECT_EQ(LastLine(r.out), c.out) << name << r.out;
    }
    // The real run must give the same veldroExit the JSON report predicted, so the table cannot
    // agree with the check alone.
    const ProgramResult run = Run(c.veldro);
    EXPECT_EQ(run.exitCode, c.veldroExit) << name << run.err;
  }
}

}  // namespace
}  // namespace veldro::testing
