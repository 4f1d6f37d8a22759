// veldro-fb-maximus's decisions: a table of command lines and surroundings,
// each with the fb command it starts or the refusal it ends with.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/Version.h"
#include "fbmaximus/FbMaximus.h"

namespace veldro::tools {
namespace {

using Action = FbDecision::Action;

// Every field has a default, so that a row names only what it is about.
struct Decision {
  const char* name = "";
  // What follows the program's own name on the command line, so an empty vector is a call without
  // arguments, which the table expects to end in the usage text and exit code 2.
  std::vector<std::string> arguments{};
  // Matched as exact strings by the exists() that Around builds: nothing is normalised, and a
  // folder counts as there only when it is listed itself, as /bbs/max/etc is in the "no PRM" row.
  std::set<std::string> there{};             // the files that exist
  std::map<std::string, std::string> env{};  // the environment
  std::string alongPath{};                   // what LookUpProgram finds for fb: "" none
  // A row that sets no action expects a start with exit code 0, so Print and Refuse rows must name
  // theirs.
  Action action = Action::Start;
  int exitCode = 0;
  // Stays empty unless fb is started. For an AREA.DAT in the root it is "/", not an empty string.
  std::string folder{};                // Start: the system folder
  // The first element serves twice: it is compared with the decision's program and, as part of the
  // whole vector, with its arguments. The decision's arguments thus begin with the program's path,
  // as an argv does.
  std::vector<std::string> command{};  // Start: program and arguments
  std::string text{};                  // Print: standard output; Refuse: standard error
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Decision. Without it a failing row would be shown as raw bytes instead of by
// its name.
void PrintTo(const Decision& decision, std::ostream* out) {
  *out << decision.name;
}

// Holds a max.prm in both places, so rows using it also show that the one in etc/ is preferred to
// the one beside AREA.DAT.
const std::set<std::string> WholeSystem = {"/bbs/max/etc/max.prm", "/bbs/max/max.prm",
                                           "/bbs/max/bin/fb"};

// These strings are built at start-up in the order they are written, and RelativeAdvice and the
// table below are put together from them. They must stay above their users, which would otherwise
// read strings not yet constructed.
const std::string Prefix = "veldro-fb-maximus: ";
const std::string Usage = "usage: veldro-fb-maximus AREA.DAT [AREA...]\n";
const std::string RelativeAdvice =
    Prefix +
    "name AREA.DAT with its folder from the root (VELDRO -a/bbs/max/area.dat): fb runs in the "
    "system folder that holds it, not where VELDRO started\n";

// The designated initializers of a row must keep the order of Decision's fields. In the refusal of
// several areas, the number in "area 6" counts from one after AREA.DAT: Games, -x, /bbs, DOS.*,
// OS?, then the empty name. That row also fixes that the faults are reported together, in argument
// order, and that one bad area stops the good ones too.
const Decision Decisions[] = {
    {.name = "etc/max.prm and bin/fb of the system folder",
     .arguments = {"/bbs/max/area.dat", "Games", "Utils"},
     .there = WholeSystem,
     .alongPath = "/usr/bin/fb",
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/bbs/max/etc/max.prm", "Games", "Utils"}},
    {.name = "max.prm beside AREA.DAT when etc/ has none",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/max.prm", "/bbs/max/bin/fb"},
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/bbs/max/max.prm", "Games"}},
    {.name = "MAXIMUS wins over the system folder's PRM",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = WholeSystem,
     .env = {{"MAXIMUS", "/etc/maximus/sysop.prm"}},
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/etc/maximus/sysop.prm", "Games"}},
    {.name = "MAXIMUS is taken as it is, there or not",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/bin/fb"},
     .env = {{"MAXIMUS", "/bbs/max/etc/max"}},
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/bbs/max/etc/max", "Games"}},
    {.name = "a relative MAXIMUS is read from the start folder",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = WholeSystem,
     .env = {{"MAXIMUS", "cfg/max.prm"}},
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/home/ftn/cfg/max.prm", "Games"}},
    {.name = "an empty MAXIMUS is as none",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = WholeSystem,
     .env = {{"MAXIMUS", ""}},
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/bbs/max/etc/max.prm", "Games"}},
    {.name = "fb along PATH when the system folder has no bin/fb",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/etc/max.prm"},
     .alongPath = "/usr/local/bin/fb",
     .folder = "/bbs/max",
     .command = {"/usr/local/bin/fb", "-p/bbs/max/etc/max.prm", "Games"}},
    {.name = "fb from a relative PATH entry, made absolute before the change of folder",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/etc/max.prm"},
     .alongPath = "./fb",
     .folder = "/bbs/max",
     .command = {"/home/ftn/./fb", "-p/bbs/max/etc/max.prm", "Games"}},
    {.name = "AREA.DAT in the root",
     .arguments = {"/AREA.DAT", "Games"},
     .there = {"/etc/max.prm", "/bin/fb"},
     .folder = "/",
     .command = {"/bin/fb", "-p/etc/max.prm", "Games"}},
    {.name = "names with blanks, dots and any letter case go whole",
     .arguments = {"/bbs/max/area.dat", "Dos Games", "os2.util", "NEW"},
     .there = WholeSystem,
     .folder = "/bbs/max",
     .command = {"/bbs/max/bin/fb", "-p/bbs/max/etc/max.prm", "Dos Games", "os2.util", "NEW"}},
    {.name = "no area: nothing to do, nothing looked for",
     .arguments = {"/bbs/max/area.dat"},
     .action = Action::Print,
     .text = Prefix + "no area to update: fb is not started\n"},
    {.name = "a relative AREA.DAT",
     .arguments = {"area.dat", "Games"},
     .there = WholeSystem,
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "area.dat is a relative path\n" + RelativeAdvice},
    {.name = "AREA.DAT by the current folder",
     .arguments = {"./max/area.dat", "Games"},
     .there = WholeSystem,
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "./max/area.dat is a relative path\n" + RelativeAdvice},
    {.name = "an empty AREA.DAT",
     .arguments = {"", "Games"},
     .there = WholeSystem,
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "AREA.DAT is an empty name\n" + RelativeAdvice},
    {.name = "a folder for AREA.DAT",
     .arguments = {"/bbs/max/", "Games"},
     .there = WholeSystem,
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "/bbs/max/ names a folder, not AREA.DAT\n"},
    {.name = "areas fb would read as switches or wildcards, each named",
     .arguments = {"/bbs/max/area.dat", "Games", "-x", "/bbs", "DOS.*", "OS?", ""},
     .there = WholeSystem,
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "the area -x begins with '-': fb would read it as a switch\n" +    //
             Prefix + "the area /bbs begins with '/': fb would read it as a switch\n" +  //
             Prefix + "the area DOS.* holds a wildcard ('*' or '?'): fb would update every " +
             "area it matches\n" +  //
             Prefix + "the area OS? holds a wildcard ('*' or '?'): fb would update every " +
             "area it matches\n" +                                           //
             Prefix + "area 6 is an empty name: fb takes no area by it\n" +  //
             Prefix + "nothing is started\n"},
    {.name = "no PRM",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/bin/fb", "/bbs/max/etc"},
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "no PRM file: neither /bbs/max/etc/max.prm nor /bbs/max/max.prm is " +
             "there, and MAXIMUS is not set\n"},
    {.name = "no fb",
     .arguments = {"/bbs/max/area.dat", "Games"},
     .there = {"/bbs/max/etc/max.prm"},
     .action = Action::Refuse,
     .exitCode = 127,
     .text = Prefix + "cannot start fb: /bbs/max/bin/fb is not there, nor is fb along PATH: " +
             "No such file or directory\n"},
    {.name = "no arguments", .action = Action::Refuse, .exitCode = 2, .text = Usage},
    {.name = "an unknown option",
     .arguments = {"-q", "/bbs/max/area.dat"},
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "unknown option -q\n" + Usage},
    {.name = "--version with more",
     .arguments = {"--version", "Games"},
     .action = Action::Refuse,
     .exitCode = 2,
     .text = Prefix + "--version takes nothing after it\n" + Usage},
    {.name = "--version",
     .arguments = {"--version"},
     .action = Action::Print,
     .text = "veldro-fb-maximus " VELDRO_VERSION "\n"},
};

class FbMaximusDecision : public ::testing::TestWithParam<Decision> {};

// The three functions returned hold references to the row and to lookedUp, so both must outlive
// the result. Callers keep them as locals or, for the row, as the test parameter.
FbSurroundings Around(const Decision& c, std::vector<std::string>& lookedUp) {
  FbSurroundings around;
  // Keeps an unset variable (nullopt) apart from one set to an empty string, which the row with
  // the empty MAXIMUS depends on.
  around.getEnv = [&c](const std::string& name) -> std::optional<std::string> {
    const auto found = c.env.find(name);
    if (found == c.env.end()) return std::nullopt;
    return found->second;
  };
  around.exists = [&c](const std::string& path) { return c.there.count(path) > 0; };
  // Notes the name before answering, so a test can tell whether PATH was searched, how often and
  // for what.
  around.lookUp = [&c, &lookedUp](const std::string& program) {
    lookedUp.push_back(program);
    ProgramLookup lookup;
    lookup.path = c.alongPath;
    // This error is where the "No such file or directory" and the exit code 127 of the "no fb" row
    // come from.
    lookup.error = c.alongPath.empty() ? ENOENT : 0;
    return lookup;
  };
  // Base for relative names: cfg/max.prm becomes /home/ftn/cfg/max.prm, and ./fb becomes
  // /home/ftn/./fb, with the "./" left in.
  around.currentFolder = "/home/ftn";
  return around;
}

TEST_P(FbMaximusDecision, StartsOrRefusesAsTheTableSays) {
  const Decision& c = GetParam();
  std::vector<std::string> lookedUp;
  const FbDecision d = DecideFb(c.arguments, Around(c, lookedUp));
  EXPECT_EQ(d.action, c.action);
  EXPECT_EQ(d.exitCode, c.exitCode);
  EXPECT_EQ(d.folder, c.folder);
  // The test for an empty command comes first because front() on an empty vector is undefined.
  EXPECT_EQ(d.program, c.command.empty() ? std::string() : c.command.front());
  EXPECT_EQ(d.arguments, c.command);
  // Both streams are compared in every row, so a text sent to the wrong one fails twice: missing
  // here and unexpected there.
  EXPECT_EQ(d.out, c.action == Action::Print ? c.text : std::string());
  EXPECT_EQ(d.err, c.action == Action::Refuse ? c.text : std::string());
  // PATH is searched only for a start that has no fb in the system folder.
  const bool searched = c.action == Action::Start ? c.command.front() != "/bbs/max/bin/fb" &&
                                                        c.command.front() != "/bin/fb"
                                                  : c.exitCode == 127;
  // Comparing the whole list also catches a second search or one for another name. With ./fb along
  // PATH the command begins with /home/ftn/./fb, neither of the two system paths, so one search
  // for "fb" is expected.
  EXPECT_EQ(lookedUp, searched ? std::vector<std::string>{"fb"} : std::vector<std::string>{});
}

// Makes one test of each row, numbered by its position in the table; inserting a row therefore
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(ArgumentsAndFilesThere, FbMaximusDecision, ::testing::ValuesIn(Decisions));

TEST(FbMaximusHelp, PrintsTheUsageAndWhatItDoes) {
  std::vector<std::string> lookedUp;
  // An empty world, without files, variables or an fb: help has to work there. It is declared
  // outside the loop because Around keeps a reference to it.
  const Decision none{.name = "help"};
  for (const std::string request : {"--help", "-h"}) {
    const FbDecision d = DecideFb({request}, Around(none, lookedUp));
    EXPECT_EQ(d.action, Action::Print) << request;
    EXPECT_EQ(d.exitCode, 0) << request;
    EXPECT_EQ(d.err, "") << request;
    // rfind with position 0 can match only at the very start, so this is a prefix test. The rest
    // of the help may change freely, apart from the line looked for next.
    EXPECT_EQ(d.out.rfind(Usage + "       veldro-fb-maximus --help | --version\n", 0), 0U) << d.out;
    EXPECT_NE(d.out.find("  fb -pPRM AREA...\n"), std::string::npos) << d.out;
  }
}

// One errno value with the exit code and message it must lead to; the text leaves out Prefix,
// which is added when comparing.
struct Failure {
  int error;
  int exitCode;
  std::string text;
};

TEST(FbMaximusFailure, AFailedStartNamesThePathAndTheError) {
  // The exit codes follow the shell's custom: 127 when the program is not found, 126 when it is
  // found but cannot be run. The messages are the system's own wording for the errno values, so
  // they depend on the C library.
  const Failure starts[] = {
      {ENOENT, 127, "cannot start /bbs/max/bin/fb: No such file or directory\n"},
      {EACCES, 126, "cannot start /bbs/max/bin/fb: Permission denied\n"},
      {ENOEXEC, 126, "cannot start /bbs/max/bin/fb: Exec format error\n"},
  };
  for (const Failure& f : starts) {
    const FbDecision d = FailedStart("/bbs/max/bin/fb", f.error);
    EXPECT_EQ(d.action, Action::Refuse);
    EXPECT_EQ(d.exitCode, f.exitCode) << f.text;
    EXPECT_EQ(d.err, Prefix + f.text);
    EXPECT_EQ(d.out, "");
  }
  // The same ENOENT that gives 127 for a program gives 126 here, since it is the folder that is
  // missing and not fb.
  const FbDecision change = FailedChange("/bbs/max", ENOENT);
  EXPECT_EQ(change.exitCode, 126);
  EXPECT_EQ(change.err,
            Prefix + "cannot change to the system folder /bbs/max: No such file or directory\n");
}

}  // namespace
}  // namespace veldro::tools
