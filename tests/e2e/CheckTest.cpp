// veldro-check end to end: one small setup per hint, the exit code, and the
// part of the report that gives the hint, compared whole.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CheckRun.h"

namespace veldro::testing {
namespace {

using CheckSetup = CheckRun;

// ------------------------------------------------------------ the demo

TEST_F(CheckSetup, DemoSetupReportsTheEchoWithoutAFileArea) {
  // CopyDemo puts the demo's files in the scratch folder, respells the directories in TIC.CFG and
  // areas.txt, and only then builds AREA.DAT from areas.txt, so both sides of the pairing carry
  // the same scratch spelling. The check must run after it, since it reads all of these.
  CopyDemo();
  // The name goes both into the -f switch and into the expected texts below. It names a program in
  // the working directory itself, so no search along PATH decides what is found.
  const std::string fileBase = OnWindows ? "FBP.bat" : "./FBP";
  ProgramResult r = Check({"-l", "-iinbound", "-f" + fileBase});
  // The expected texts are written with /bbs/, while the setup on disk says _bbs/. Turning the
  // report back before any comparison keeps its line breaks valid, because both spellings have the
  // same number of characters.
  r.out = OnHost(r.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);  // HOLD is a pass-through echo: a note
  // The switch is given as -iinbound with no separator, but the report shows the directory with
  // one at its end, since that is what the search pattern *.TIC is added to. Sep makes the
  // expected text fit the system.
  const std::string in = "inbound" + Sep;
  // UTILS is the one echo here whose AREA.DAT path differs from TIC.CFG in letter case. The pair
  // is made on both systems, but the advice differs: where names ignore case nothing needs doing,
  // and elsewhere the two spellings would be two directories.
  const std::string utilsCase =
      OnWindows ? "            AREA.DAT writes it /BBS/FILES/UTIL: the same, as names here ignore\n"
                  "              letter case.\n"
                : "            AREA.DAT writes it /BBS/FILES/UTIL: VELDRO pairs them ignoring\n"
                  "              letter case, but on this system names keep their case: neither\n"
                  "              spelling exists on disk; write both the same way.\n";
  // The column widths are part of what is compared. An argument is padded so that its meaning
  // starts at column 22: -fFBP.bat takes 9 characters and 10 blanks, -f./FBP takes 7 and 12. A
  // setting's value starts two columns later, whatever the length of its name.
  const std::string arguments =
      std::string("Arguments, as VELDRO reads them\n") +
      "  -l                 -l: log to VELDRO.LOG\n"
      "  -iinbound          -i: the inbound is " +
      in + (OnWindows ? "\n  -fFBP.bat          " : "\n  -f./FBP            ") +
      "-f: the file-base program is " + fileBase +
      "\n"
      "  VELDRO's settings, defaults included:\n"
      "    TIC.CFG            TIC.CFG\n"
      "    AREA.DAT           AREA.DAT\n"
      "    inbound            " +
      in +
      "\n"
      "    file-base program  " +
      fileBase +
      "\n"
      "    mode               spawn: VELDRO starts the program (no -b)\n"
      "    log                VELDRO.LOG\n";
  // Part returns the text from the title up to the first empty line, with the line end of the last
  // line but without the empty line. That is why each expected text ends in one line break.
  EXPECT_EQ(Part(r.out, "Arguments"), arguments);
  // Part matches a title only at the start of the report or right after a line break. The settings
  // above also hold lines with TIC.CFG and AREA.DAT, but those are indented, so they are not taken
  // for the headings of these parts.
  EXPECT_EQ(Part(r.out, "TIC.CFG"),
            "TIC.CFG: TIC.CFG\n  6 echoes (AREA lines), of the 499 VELDRO can take.\n");
  // Seven records but six paths: record 6 has no file path. The pairing below therefore lists it
  // apart, as a record that never pairs, and not as an area that some echo has missed.
  EXPECT_EQ(Part(r.out, "AREA.DAT"),
            "AREA.DAT: AREA.DAT\n  record length 1120, 7 records, 6 with a file path.\n");
  // One comparison holds several rules of the pairing. A final separator does not matter (UTILS
  // has one in TIC.CFG and none in AREA.DAT), nor does letter case. HOLD has no path near it, so
  // it is marked with '*' as a note and not with '!' as a problem. The directories count as
  // missing from disk because their scratch spellings were never created.
  EXPECT_EQ(Part(r.out, "Pairing"),
            "Pairing: each echo and the file area with its directory\n"
            "  UTILS     /bbs/files/util/\n"
            "            -> Utilities (record 1)\n" +
                utilsCase +
                "  GAMES     /bbs/files/games\n"
                "            -> Games (record 2)\n"
                "  NODELIST  /bbs/files/nodelist/\n"
                "            -> Nodelist (record 3)\n"
                "  TEXTS     /bbs/files/text\n"
                "            -> Texts (record 4)\n"
                "  PASCAL    /bbs/files/pascal/\n"
                "            -> Pascal (record 5)\n"
                "* HOLD      /bbs/files/hold\n"
                "            -> no file area\n"
                "            no AREA.DAT path is near it.\n"
                "            a pass-through echo, as a hub has them: its files wait in the\n"
                "              inbound, and VELDRO updates no file area for them.\n"
                "            fix: to have VELDRO update a file area for it, give a file area the\n"
                "              path /bbs/files/hold in AREA.DAT.\n"
                "  file areas no echo feeds (information):\n"
                "    Upload (record 0): /bbs/files/upload\n"
                "    record 6: no file path, so it never pairs\n"
                "  echo directories that are not on disk:\n"
                "    UTILS: /bbs/files/util/\n"
                "    GAMES: /bbs/files/games\n"
                "    NODELIST: /bbs/files/nodelist/\n"
                "    TEXTS: /bbs/files/text\n"
                "    PASCAL: /bbs/files/pascal/\n"
                "    HOLD: /bbs/files/hold\n");
  // The tags come in alphabetical order, not in the order of TIC.CFG, where UTILS stands first.
  // HOLD is explained again with a pointer to Pairing, but it is counted once: the last line of
  // the report still says 1 note.
  EXPECT_EQ(Part(r.out, "Inbound"),
            "Inbound: " + in + " (VELDRO searches " + in +
                "*.TIC)\n"
                "  4 .TIC files.\n"
                "  tag       files  what VELDRO does\n"
                "  GAMES         1  the area it updates: Games\n"
                "  HOLD          1  not updated: the echo has no file area\n"
                "                   no file area has its directory, "
                "/bbs/files/hold: see\n"
                "                     Pairing.\n"
                "  NODELIST      1  the area it updates: Nodelist\n"
                "  UTILS         1  the area it updates: Utilities\n");
  const std::string run = Part(r.out, "The run");
  // The comparison stops before the line on the file-base program, which is looked at separately
  // below. The areas follow the order of the inbound's tags: GAMES, NODELIST and UTILS give Games,
  // Nodelist and Utilities, while HOLD adds nothing because it has no area. The blank at the end
  // of the command line is part of the expected text.
  EXPECT_EQ(run.substr(0, run.find("  the file-base program")),
            "The run VELDRO would make\n"
            "  spawn mode: VELDRO prints this line, then starts " +
                fileBase +
                " with the words after\n"
                "    it and waits:\n"
                "    Spawn Command: " +
                fileBase + " AREA.DAT Games Nodelist Utilities \n");
  // Only the beginning of this sentence is checked, so the test does not depend on how the found
  // path is written or where the line breaks after it. ProgramFoundAlongPath compares such a line
  // in full.
  EXPECT_NE(run.find("  the file-base program " + fileBase + " is found as "), std::string::npos)
      << run;
  EXPECT_NE(run.find("  the log VELDRO.LOG can be created.\n"), std::string::npos) << run;
  // The single note is HOLD. A note leaves the exit code at 0 and the count of problems at none,
  // which is the difference between '*' and '!' in the parts above.
  EXPECT_EQ(LastLine(r.out), "no problems, 1 note\n");
  // A backward search that starts at position 0 can match only there, so this tests that the
  // report begins with the title line and the empty line after it.
  EXPECT_EQ(r.out.rfind("veldro-check " VELDRO_VERSION ": what VELDRO would do, and why\n\n", 0),
            0u);
  // The limit is tested on the text after OnHost, which is as valid as on the raw report, since
  // the respelling replaces five characters by five. A line that fails is printed by itself.
  for (const std::string& line : SplitLines(r.out)) EXPECT_LE(line.size(), 79u) << line;
}

// ------------------------------------------------------------ near misses

struct NearMissCase {
  const char* kind;
  std::string echoDir;   // as written in TIC.CFG
  std::string areaPath;  // as stored in AREA.DAT
  // The text also steers the test: a hint that says no AREA.DAT path is near turns the row into a
  // note, with '*', exit code 0 and another last line. A change to that sentence has to be made in
  // the row and in the test's search for it.
  std::string hint;      // the lines under "-> no file area"
};

// Each row is one echo and one file area whose paths almost agree, and the report must name the
// nearest path, say what differs and offer a fix. Where both spellings mean one directory, the fix
// names either file; where one directory lies inside the other, it first asks whether the files
// belong in that area at all. The side with the odd spelling is mended first: TIC.CFG for most
// rows, AREA.DAT where the second separator is there.
TEST_F(CheckSetup, EachNearMissNamesTheAreaPathWhatDiffersAndTheFix) {
  const std::vector<NearMissCase> cases = {
      {"doubled separator", "/bbs/files//games", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the same directory written another way: TIC.CFG doubles a\n"
       "              separator.\n"
       "            fix: in TIC.CFG line 1, write the directory /bbs/files/games, or\n"
       "              give the file area Games (record 0) the path /bbs/files//games in\n"
       "              AREA.DAT.\n"},
      {"./ component", "/bbs/./files/games", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the same directory written another way: TIC.CFG has a '.'\n"
       "              component.\n"
       "            fix: in TIC.CFG line 1, write the directory /bbs/files/games, or\n"
       "              give the file area Games (record 0) the path /bbs/./files/games\n"
       "              in AREA.DAT.\n"},
      {"second trailing separator in TIC.CFG", "/bbs/files/games//", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the same directory written another way: TIC.CFG ends it with a\n"
       "              second separator.\n"
       "            fix: in TIC.CFG line 1, write the directory /bbs/files/games, or\n"
       "              give the file area Games (record 0) the path /bbs/files/games//\n"
       "              in AREA.DAT.\n"},
      {"second trailing separator in AREA.DAT", "/bbs/files/games", "/bbs/files/games//",
       "            nearest AREA.DAT path: /bbs/files/games// (record 0, Games)\n"
       "            the same directory written another way: AREA.DAT ends it with a\n"
       "              second separator.\n"
       "            fix: give the file area Games (record 0) the path /bbs/files/games\n"
       "              in AREA.DAT, or in TIC.CFG line 1, write the directory\n"
       "              /bbs/files/games//.\n"},
      {"/ against \\", "\\bbs\\files\\games", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the same directory written another way: one writes '/' where the\n"
       "              other writes '\\'.\n"
       "            fix: in TIC.CFG line 1, write the directory /bbs/files/games, or\n"
       "              give the file area Games (record 0) the path \\bbs\\files\\games in\n"
       "              AREA.DAT.\n"},
      {"inside the area's directory", "/bbs/files/games/new", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the echo's directory is inside that area's directory.\n"
       "            fix: if the echo's files belong in Games, in TIC.CFG line 1, write\n"
       "              the directory /bbs/files/games; else give a file area the path\n"
       "              /bbs/files/games/new in AREA.DAT.\n"},
      {"the area's directory inside", "/bbs/files", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            that area's directory is inside the echo's directory.\n"
       "            fix: if the echo's files belong in Games, in TIC.CFG line 1, write\n"
       "              the directory /bbs/files/games; else give a file area the path\n"
       "              /bbs/files in AREA.DAT.\n"},
      {"another last part", "/bbs/files/gmaes", "/bbs/files/games",
       "            nearest AREA.DAT path: /bbs/files/games (record 0, Games)\n"
       "            the same folder holds both; the last part differs: gmaes against\n"
       "              games.\n"
       "            fix: if that is a typing error, in TIC.CFG line 1, write the\n"
       "              directory /bbs/files/games.\n"},
      // With no near miss, an echo whose files wait is a pass-through echo: a note.
      {"nothing near", "/srv/incoming/games", "/bbs/files/games",
       "            no AREA.DAT path is near it.\n"
       "            a pass-through echo, as a hub has them: its files wait in the\n"
       "              inbound, and VELDRO updates no file area for them.\n"
       "            fix: to have VELDRO update a file area for it, give a file area the\n"
       "              path /srv/incoming/games in AREA.DAT.\n"},
  };
  // The rows share one scratch folder. OneEcho writes TIC.CFG, AREA.DAT and in/G.TIC anew for each
  // row, so a row sees its own echo and its own area.
  for (const NearMissCase& c : cases) {
    // Both paths are respelled, with either separator: \bbs\files\games becomes _bbs\files\games
    // and /bbs/files/games becomes _bbs/files/games. The first separator is lost on both sides
    // alike, so the difference under test, '\' against '/', stays in the rest of the path. The
    // directories are not created, which keeps VELDRO from pairing two spellings by the directory
    // they reach.
    OneEcho(OffHost(c.echoDir), OffHost(c.areaPath));
    ProgramResult r = Check({"-iin", "-bUPDATE.BAT"});
    r.out = OnHost(r.out);
    // An echo with no near path is taken as a pass-through echo and gives a note; any other row is
    // a likely mistake and gives a problem. This flag picks the exit code, the mark in front of
    // GAMES and the last line.
    const bool note = c.hint.find("no AREA.DAT path is near it") != std::string::npos;
    EXPECT_EQ(r.exitCode, note ? 0 : 1) << c.kind;
    // Each path as written in its file.
    const std::string& stored = c.echoDir;
    // The report is expected to show the paths as the two files write them, doubled separators and
    // '.' components included, and not in a tidied form. So the row's own texts are used for
    // comparison.
    const std::string& storedArea = c.areaPath;
    // The unpaired echo shows up three times in this part: as the echo without an area, through
    // Games, which is then fed by no echo, and in the list of directories that are not on disk.
    // The text is compared whole so that a wrong or extra line in any of them fails.
    EXPECT_EQ(Part(r.out, "Pairing"), "Pairing: each echo and the file area with its directory\n" +
                                          std::string(note ? "* " : "! ") + "GAMES     " + stored +
                                          "\n            -> no file area\n" + c.hint +
                                          "  file areas no echo feeds (information):\n"
                                          "    Games (record 0): " +
                                          storedArea +
                                          "\n"
                                          "  echo directories that are not on disk:\n"
                                          "    GAMES: " +
                                          stored + "\n")
        << c.kind;
    // The same problem in the inbound, counted once, in Pairing.
    EXPECT_NE(r.out.find("\n  GAMES         1  not updated: the echo has no file area\n"),
              std::string::npos)
        << c.kind;
    // The inbound names the same echo again as not updated, and still the count is one. A report
    // that counted both places would say 2 problems here.
    EXPECT_EQ(LastLine(r.out), note ? "no problems, 1 note\n" : "1 problem\n") << c.kind;
  }
}

// The stand-in beside the setup, named so that a start finds that very file.
const std::string LocalFbp = OnWindows ? "FBP.exe" : "./FBP";

// ------------------------------------------------------------ one hint each

class CheckSetupCase;

// A text the report must hold; made when the case runs where it holds a
// path of the case's scratch directory.
struct Expected {
  // Not explicit, so that a row writes its texts as they are.
  Expected(const char* fixed) : text(fixed) {}
  // Takes the texts that a row builds with +, such as those that hold Sep or LocalFbp. Those are
  // known when the table is made, so they need no maker.
  Expected(std::string fixed) : text(std::move(fixed)) {}
  // For texts that hold a path of the scratch directory, which does not exist yet when the table
  // is built. It is explicit, so a row shows by writing Expected(...) around its lambda that its
  // text is made later.
  explicit Expected(std::function<std::string(const CheckSetupCase&)> maker)
      : make(std::move(maker)) {}
  // The maker wins where there is one, and the fixed text is used otherwise. It has to be given
  // the case that is running, because a maker asks it for Path, and that answer belongs to this
  // case's scratch directory alone.
  std::string For(const CheckSetupCase& run) const { return make ? make(run) : text; }

  std::string text;
  // Empty for a fixed text, which is what For tests. CheckSetupCase is only declared at this
  // point, which is enough for a reference in the signature; the class itself needs SetupCase
  // first.
  std::function<std::string(const CheckSetupCase&)> make;
};

// The usual comparison ends at the first empty line after the title. A report that stops early has
// its closing message after such an empty line, so those rows set toTheEnd to include it. With an
// empty title the whole report is compared and toTheEnd has no effect.
struct ExpectedPart {
  std::string title;      // the part's title; empty for the whole report
  Expected text;          // the part compared whole
  bool toTheEnd = false;  // the report from the part's title to its end
};

// One setup, the switches veldro-check is given, and what the report says.
// Every member has its default, so that a row names only what it checks.
struct SetupCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits, as GoogleTest asks of such names.
  std::string name{};
  // Called for each row without a test for emptiness, and calling an empty std::function throws. A
  // row that needs no files therefore gives a lambda with an empty body.
  std::function<void(CheckSetupCase&)> setup{};
  std::vector<std::string> arguments{};
  int exitCode = 0;
  std::vector<ExpectedPart> parts{};
  // For a sentence outside the parts that are compared whole. The text is searched in the report
  // after OnHost, so it is written with /bbs/ and must include line breaks exactly where the
  // report has them.
  std::vector<Expected> lines{};  // each found somewhere in the report
  std::string lastLine{};         // empty when the case does not look at it
};

// Shown in the case's name in ctest's list: the switches, stable from run to run.
void PrintTo(const SetupCase& c, std::ostream* out) {
  *out << "veldro-check";
  // Several rows use the same switches, so this text alone does not tell them apart; the row's
  // name does that. Without a PrintTo of its own, GoogleTest would show the bytes of the struct.
  for (const std::string& argument : c.arguments) *out << ' ' << argument;
}

// The fixture of the table below, with the row as its parameter. The setups and the text makers
// are lambdas outside the class, and the helpers of its base classes are protected, so the using
// declarations make public those that the lambdas call.
class CheckSetupCase : public CheckRun, public ::testing::WithParamInterface<SetupCase> {
 public:
  // What the setups and the expected texts use.
  using CheckRun::OneEcho;
  using VeldroRun::MakeDir;
  using VeldroRun::Path;
  using VeldroRun::Remove;
  using VeldroRun::Write;
  using VeldroRun::WriteAreaDat;
  using VeldroRun::WriteStandIn;

 protected:
  // The setups name directories under /bbs: TIC.CFG and AREA.DAT are
  // respelled off the host. Each respelling keeps its length, so the
  // fields of AREA.DAT stay in place.
  void MoveOffHost() {
    // AREA.DAT is handled as plain bytes, which works because no byte is added or removed. A row
    // need not have both files: one that tests a missing TIC.CFG writes neither, and one that
    // gives another file with -a has no AREA.DAT, so each is looked for first.
    for (const std::string name : {"TIC.CFG", "AREA.DAT"}) {
      if (FileExists(Path(name))) Write(name, OffHost(Read(name)));
    }
  }

  // The report from a part's title to its end.
  static std::string FromPart(const std::string& report, const std::string& title) {
    // The same search as in Part: the title counts at the very start of the report or straight
    // after a line break, not in the middle of a line. Only the end differs, as this text runs on
    // over empty lines.
    const std::size_t start =
        report.compare(0, title.size(), title) == 0 ? 0 : report.find("\n" + title);
    // The returned text names the title that was sought, so a comparison that fails for want of
    // the part says so and does not show an empty string.
    if (start == std::string::npos) return "<no part " + title + ">";
    // The search found the line break before the title, so one character is skipped; at position 0
    // there is none to skip.
    return report.substr(start == 0 ? 0 : start + 1);
  }
};
// The order of the steps matters. The row's setup writes its files with /bbs/ paths, MoveOffHost
// then respells them on disk, the check reads them, and OnHost turns its report back to the
// spelling the rows use. A setup that wrote TIC.CFG after the respelling would let the report
// depend on the host's own directories.
TEST_P(CheckSetupCase, ReportGivesTheHint) {
  const SetupCase& c = GetParam();
  c.setup(*this);
  MoveOffHost();
  const ProgramResult r = Check(c.arguments);
  const std::string report = OnHost(r.out);
  EXPECT_EQ(r.exitCode, c.exitCode);
  // Holds for the rows that stop with exit code 2 as well: problems and usage errors are told in
  // the report on standard output, and nothing is written to standard error.
  EXPECT_EQ(r.err, "");
  for (const ExpectedPart& part : c.parts) {
    // An empty title is tested first and takes the whole report, then toTheEnd chooses between the
    // two ways to cut out a part.
    const std::string text = part.title.empty() ? report
                             : part.toTheEnd    ? FromPart(report, part.title)
                                                : Part(report, part.title);
    EXPECT_EQ(text, part.text.For(*this)) << (part.title.empty() ? "the report" : part.title);
  }
  // These texts need only occur somewhere. The full report is printed with a failure, since a text
  // that was not found says nothing about what stood there in its place.
  for (const Expected& line : c.lines) {
    EXPECT_NE(report.find(line.For(*this)), std::string::npos) << line.For(*this) << report;
  }
  if (!c.lastLine.empty()) {
    EXPECT_EQ(LastLine(report), c.lastLine);
  }
}

// Line 2 is a comment of 131 characters: its second piece begins with AREA.
const std::string LongComment = "; " + std::string(116, '-') + "AREA /bbs/x\r\n";

// TIC.CFG with `count` AREA lines, and an empty AREA.DAT.
void ManyEchoes(CheckSetupCase& t, int count) {
  // The tags run from T0 to T(count - 1) without a repeat, so the report has no line about
  // duplicate tags and the part holds nothing but the count and, from 450 on, the note.
  std::string config;
  for (int i = 0; i < count; ++i) {
    config += "AREA /bbs/a" + std::to_string(i) + " T" + std::to_string(i) + "\r\n";
  }
  t.Write("TIC.CFG", config);
  // With no records at all, every echo is left without an area and with no path near it. Those are
  // notes, so the rows that use this can expect exit code 0 for hundreds of unpaired echoes.
  t.WriteAreaDat({});
  t.WriteStandIn("FBP");
}

// One row per hint, grouped by the part of the report it concerns. Globals of one source file are
// initialised from top to bottom, so LongComment and LocalFbp, whose values go into these rows,
// have to stay above the table. The named members must keep the order in which SetupCase declares
// them.
const std::vector<SetupCase> SetupCases = {
    // ---------------------------------------------------- pairing
    {.name = "SameDirectoryOnDiskByAnotherSpelling",
     .setup =
         [](CheckSetupCase& t) {
           // The directory has to exist, because VELDRO can pair two different spellings only by
           // finding that they reach one directory. In the near-miss test the directories are not
           // on disk, and there a different spelling does not pair.
           t.MakeDir("files/games");
           // An absolute and a relative spelling reach one directory on every
           // system; TIC.CFG's is written in full.
           t.OneEcho(t.Path("files") + Sep + "games", "files/games");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Pairing", Expected([](const CheckSetupCase& t) {
                  // The absolute path is known only while the case runs, so the expected text is
                  // made then, with the same expression the setup used for TIC.CFG. The lists of
                  // unfed areas and of missing directories are absent from it, since the area is
                  // fed and the directory exists.
                  const std::string absolute = t.Path("files") + Sep + "games";
                  return "Pairing: each echo and the file area with its directory\n"
                         "  GAMES     " +
                         absolute +
                         "\n"
                         "            -> Games (record 0)\n" +
                         "            AREA.DAT writes it files/games: the same directory, written\n"
                         "              differently; VELDRO pairs them by the directory itself.\n";
                })}}},

    // ---------------------------------------------------- TIC.CFG
    {.name = "DuplicateTagNamesTheAreaThatIsNeverUpdated",
     .setup =
         [](CheckSetupCase& t) {
           t.Write("TIC.CFG", "AREA /bbs/games GAMES\r\nAREA /bbs/more GAMES\r\n");
           t.WriteAreaDat({{"Games", "/bbs/games"}, {"More", "/bbs/more"}});
           t.MakeDir("in");
           t.WriteStandIn("FBP");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "  2 echoes (AREA lines), of the 499 VELDRO can take.\n"
                "! the tag GAMES is on lines 1, 2: VELDRO marks only the first of them that\n"
                "    pairs with a file area.\n"
                "    so More (TIC.CFG line 2) is never updated for GAMES; Games is.\n"}},
     .lastLine = "1 problem\n"},
    {.name = "LineInErrorInsideALongLineNamesBothLineNumbers",
     .setup =
         [](CheckSetupCase& t) {
           t.Write("TIC.CFG",
                   "AREA /bbs/games GAMES\r\n" + LongComment + "AREA /bbs/util UTIL\r\n");
           t.WriteAreaDat({{"Games", "/bbs/games"}});
           t.MakeDir("in");
           t.Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
           t.WriteStandIn("FBP");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "! line 2 is in error: AREA /bbs/x has no tag after the directory. VELDRO says\n"
                "    \"Error in TIC.CFG line 3\", stops reading TIC.CFG there and does not read\n"
                "    AREA.DAT: no echo pairs, and no area is updated.\n"
                "    the line: " +
                    LongComment.substr(0, LongComment.size() - 2) +
                    "\n"
                    "    VELDRO reads TIC.CFG in pieces of at most 118 characters and counts "
                    "each\n"
                    "      piece as a line. Line 2 of the file is 131 characters long; its piece "
                    "2,\n"
                    "      which VELDRO calls line 3, begins with AREA and is read as an AREA "
                    "line\n"
                    "      of its own.\n"
                    "    fix: in TIC.CFG, make line 2 at most 118 characters long, line end\n"
                    "      included.\n"},
               {"Pairing",
                "Pairing: each echo and the file area with its directory\n"
                "  VELDRO pairs no echo this run: it stops at TIC.CFG line 2.\n"}},
     .lines = {"  GAMES         1  not updated: TIC.CFG line 2 is in error\n"},
     .lastLine = "1 problem\n"},
    {.name = "LineInErrorAfterALongLineGivesTheFileLine",
     .setup =
         [](CheckSetupCase& t) {
           t.Write("TIC.CFG", "; " + std::string(200, '=') + "\r\nAREA /bbs/games\r\n");
           t.WriteAreaDat({});
         },
     .arguments = {"-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "! line 2 is in error: AREA /bbs/games has no tag after the directory. VELDRO\n"
                "    says \"Error in TIC.CFG line 3\", stops reading TIC.CFG there and does not\n"
                "    read AREA.DAT: no echo pairs, and no area is updated.\n"
                "    the line: AREA /bbs/games\n"
                "    VELDRO reads TIC.CFG in pieces of at most 118 characters and counts each\n"
                "      piece as a line; lines above this one are longer, so VELDRO's line 3 is\n"
                "      line 2 of the file.\n"
                "    fix: in TIC.CFG line 2, give the AREA line its tag (AREA <directory>\n"
                "      <tag>), or make the line a comment.\n"}}},
    {.name = "TagPastTheFirst118CharactersIsNotSeen",
     .setup =
         [](CheckSetupCase& t) {
           // "AREA /bbs/" is 10 characters, so the first 118 hold 108 of the 120 letters d and the
           // tag LONG falls into the next piece. With the tag and the line end the line has 10 +
           // 120 + 5 + 2 = 137 characters, the number the report gives.
           t.Write("TIC.CFG", "AREA /bbs/" + std::string(120, 'd') + " LONG\r\n");
           t.WriteAreaDat({});
         },
     .arguments = {"-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "! line 1 is in error: AREA\n"
                "    /bbs/" +
                    std::string(108, 'd') +
                    "\n"
                    "    has no tag after the directory. VELDRO says \"Error in TIC.CFG line "
                    "1\",\n"
                    "    stops reading TIC.CFG there and does not read AREA.DAT: no echo pairs, "
                    "and\n"
                    "    no area is updated.\n"
                    "    the line: AREA /bbs/" +
                    std::string(120, 'd') +
                    " LONG\n"
                    "    the line is 137 characters long, and VELDRO reads only its first 118 as "
                    "one\n"
                    "      line: the tag lies past them.\n"
                    "    fix: in TIC.CFG, make line 1 at most 118 characters long, line end\n"
                    "      included.\n"}}},
    {.name = "FiveHundredthAreaLineEndsTheRun",
     .setup =
         [](CheckSetupCase& t) {
           // The loop writes 499 lines, as many as VELDRO takes, and the one after it is the first
           // too many. It reuses T0, which shows that the check still compares the tags of all 500
           // lines though VELDRO would have ended. That line has no '!', so the duplicate is
           // information and the limit is the problem.
           std::string config;
           for (int i = 0; i < 499; ++i) {
             config += "AREA /bbs/a" + std::to_string(i) + " T" + std::to_string(i) + "\r\n";
           }
           config += "AREA /bbs/last T0\r\n";  // the 500th, with the tag of the first
           t.Write("TIC.CFG", config);
           t.WriteAreaDat({});
           // The part about the run is compared whole here, down to where the program is found.
           // The row names it by LocalFbp, so the report repeats that name and not a path that
           // changes with the scratch directory.
           t.WriteStandIn("FBP");
         },
     .arguments = {"-bUPDATE.BAT", "-f" + LocalFbp},
     .exitCode = 1,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "! line 500 holds the 500th AREA line: VELDRO says \"Error: Maximum number of\n"
                "    AREAS reached!  Aborting...\" and ends with exit code 1 before it reads\n"
                "    AREA.DAT or the inbound. VELDRO can take at most 499 AREA lines.\n"
                "    fix: keep at most 499 AREA lines in TIC.CFG.\n"
                "  the tag T0 is on lines 1, 500: VELDRO marks only the first of them that "
                "pairs\n"
                "    with a file area.\n"},
               {"The run",
                "The run VELDRO would make\n"
                "  none: VELDRO ends at TIC.CFG line 500 with exit code 1, before the inbound.\n"
                "  the file-base program " +
                    LocalFbp + " is found as " + LocalFbp +
                    ", and can be started.\n"
                    "  the batch file UPDATE.BAT can be written (VELDRO creates it).\n"}}},
    {.name = "CloseToTheLimit",
     .setup =
         [](CheckSetupCase& t) {
           // 499 - 480 = 19, the number of lines the note says still fit. The two rows after this
           // one fix where the note begins: 450 lines have it and 449 do not.
           std::string config;
           for (int i = 0; i < 480; ++i) {
             config += "AREA /bbs/a" + std::to_string(i) + " T" + std::to_string(i) + "\r\n";
           }
           t.Write("TIC.CFG", config);
           t.WriteAreaDat({});
           t.WriteStandIn("FBP");
         },
     .arguments = {"-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "  480 echoes (AREA lines), of the 499 VELDRO can take.\n"
                "  close to the limit: 19 more fit; a 500th AREA line ends VELDRO's run with\n"
                "    exit code 1.\n"}}},
    // The note comes from 450 AREA lines on, 50 before the limit.
    {.name = "AtTheEdgeOfCloseToTheLimit",
     .setup = [](CheckSetupCase& t) { ManyEchoes(t, 450); },
     .arguments = {"-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "  450 echoes (AREA lines), of the 499 VELDRO can take.\n"
                "  close to the limit: 49 more fit; a 500th AREA line ends VELDRO's run with\n"
                "    exit code 1.\n"}}},
    {.name = "JustBeforeCloseToTheLimit",
     .setup = [](CheckSetupCase& t) { ManyEchoes(t, 449); },
     .arguments = {"-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"TIC.CFG",
                "TIC.CFG: TIC.CFG\n"
                "  449 echoes (AREA lines), of the 499 VELDRO can take.\n"}}},
    {.name = "TicCfgThatCannotBeOpenedStopsWith2",
     .setup = [](CheckSetupCase&) {},
     .arguments = {"-tnone/TIC.CFG"},
     .exitCode = 2,
     .parts = {{"TIC.CFG: none",
                "TIC.CFG: none/TIC.CFG\n"
                "! cannot be opened: No such file or directory. VELDRO says \"Error opening\n"
                "    none/TIC.CFG!\" and ends with exit code 255.\n"
                "\n"
                "veldro-check stopped: TIC.CFG cannot be read.\n"
                "1 problem\n",
                true}}},
    {.name = "AreaDatThatCannotBeReadStopsWith2",
     .setup =
         [](CheckSetupCase& t) {
           // A TIC.CFG without errors, so that the check gets past it and the stop is due to
           // AREA.DAT alone.
           t.Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
           // The length is given because a string made from the literal alone would end at its
           // first zero byte and be empty. Three bytes cannot hold the record length that the file
           // must begin with.
           t.Write("short.dat", std::string("\0\0\0", 3));
         },
     .arguments = {"-ashort.dat"},
     .exitCode = 2,
     .parts = {{"AREA.DAT: short",
                "AREA.DAT: short.dat\n"
                "! cannot be read as AREA.DAT: it is too short to hold a record length, or its\n"
                "    record length is 0. VELDRO says \"Error: Unable to open AREA.DAT\" and ends\n"
                "    with exit code 1.\n"
                "\n"
                "veldro-check stopped: AREA.DAT cannot be read.\n"
                "1 problem\n",
                true}}},

    // ---------------------------------------------------- arguments
    {.name = "UsageErrorIsTheWholeReport",
     .setup = [](CheckSetupCase&) {},
     .arguments = {"-q"},
     .exitCode = 2,
     .parts = {{"",
                "Arguments, as VELDRO reads them\n"
                "! none: given no argument, VELDRO shows its usage text and does nothing else.\n"
                "    Give veldro-check the switches VELDRO runs with (veldro-check --help tells\n"
                "    more).\n"
                "\n"
                "veldro-check stopped: usage error: no arguments: VELDRO shows its usage text\n"
                "  and does nothing else.\n"
                "1 problem\n"}}},

    // ---------------------------------------------------- the inbound
    {.name = "UnknownTagNamesTheNearestTagInTicCfg",
     .setup =
         [](CheckSetupCase& t) {
           // The one good echo gives the check a tag to suggest: GMAES is GAMES with two letters
           // swapped. The file for GAMES stays in the inbound, which shows that the unknown tag
           // does not keep the known one from its update.
           t.OneEcho("/bbs/games", "/bbs/games");
           t.Write("in/H.TIC", TicFileText("GMAES", "h.zip"));
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"Inbound",
                "Inbound: in" + Sep + " (VELDRO searches in" + Sep +
                    "*.TIC)\n"
                    "  2 .TIC files.\n"
                    "  tag       files  what VELDRO does\n"
                    "  GAMES         1  the area it updates: Games\n"
                    "! GMAES         1  not updated: the tag is not in TIC.CFG\n"
                    "                   TIC.CFG has the echo GAMES: a typing error in the tag?\n"
                    "                   fix: to have VELDRO update a file area for it, add an "
                    "AREA\n"
                    "                     line with its directory and the tag GMAES to "
                    "TIC.CFG.\n"}},
     .lastLine = "1 problem\n"},
    {.name = "AreaLineAfterTheStopIsNotSeen",
     .setup =
         [](CheckSetupCase& t) {
           // OneEcho's G.TIC is replaced on the next line, so no file here yields a tag and the
           // part has no table of tags. For the same reason the batch file would be written empty.
           t.OneEcho("/bbs/games", "/bbs/games");
           t.Write("in/G.TIC", "Area \r\nArea GAMES\r\nFile g.zip\r\n");
           t.Write("in/S.TIC", "Desc a file\r\n" + std::string(100, ' ') + "\r\nArea GAMES\r\n");
           t.Write("in/N.TIC", "Desc no area at all\r\nFile n.zip\r\n");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"Inbound",
                "Inbound: in" + Sep + " (VELDRO searches in" + Sep +
                    "*.TIC)\n"
                    "  3 .TIC files.\n"
                    "! G.TIC: VELDRO stops reading it at line 1, where 'Area' has no tag, and "
                    "does\n"
                    "    not see 'Area GAMES' on line 2.\n"
                    "    VELDRO ends a .TIC file at a line of only blanks, or at an Area line\n"
                    "      without its tag; whatever follows, it does not read.\n"
                    "! S.TIC: VELDRO stops reading it at line 2, which holds only blanks, and "
                    "does\n"
                    "    not see 'Area GAMES' on line 3.\n"
                    "    VELDRO ends a .TIC file at a line of only blanks, or at an Area line\n"
                    "      without its tag; whatever follows, it does not read.\n"
                    "  .TIC files with no Area line (VELDRO passes them over):\n"
                    "    N.TIC\n"}},
     .lines = {"batch mode, nothing to do: VELDRO writes UPDATE.BAT empty.\n"},
     .lastLine = "2 problems\n"},
    {.name = "FileNotYetInTheAreaDirectoryIsInformation",
     .setup =
         [](CheckSetupCase& t) {
           // The area's directory must be on disk, and the same relative path stands in both
           // files, so the pair is made without a remark.
           t.MakeDir("files/games");
           t.OneEcho("files/games", "files/games");
           // One of the two named files is there and the other is not, so the list must hold g.zip
           // and leave out here.zip. The exit code stays 0, because a file may still be on its
           // way.
           t.Write("files/games/here.zip", "zip");
           t.Write("in/H.TIC", TicFileText("GAMES", "here.zip"));
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Inbound",
                "Inbound: in" + Sep + " (VELDRO searches in" + Sep +
                    "*.TIC)\n"
                    "  2 .TIC files.\n"
                    "  tag       files  what VELDRO does\n"
                    "  GAMES         2  the area it updates: Games\n"
                    "  files named by .TIC files that are not in their area's directory\n"
                    "    (information: the TIC processor may not have moved them yet):\n"
                    "    G.TIC: g.zip is not in files/games\n"
                    "    when TIC.CFG names another directory for the echo than the one the TIC\n"
                    "      processor puts its files in, they never come: for htick, write TIC.CFG\n"
                    "      from its configuration with mkticcfg.\n"}},
     .lastLine = "no problems\n"},
    // "File" at the start of a long line's later chunk is no File line.
    {.name = "FileWordInALongLinesLaterChunkNamesNoFile",
     .setup =
         [](CheckSetupCase& t) {
           t.MakeDir("files/games");
           t.OneEcho("files/games", "files/games");
           // The file that OneEcho's G.TIC names is put in place, so the list of missing files
           // could hold only ghost.zip.
           t.Write("files/games/g.zip", "zip");
           // "Desc " and 93 letters put the word File 98 characters into its line. A check that
           // took it for a line of its own would report ghost.zip as missing from files/games, and
           // the expected text has no such list.
           t.Write("in/H.TIC", TicFileText("GAMES", "g.zip") + "Desc " + std::string(93, 'x') +
                                   "File ghost.zip\r\n");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Inbound", "Inbound: in" + Sep + " (VELDRO searches in" + Sep +
                               "*.TIC)\n"
                               "  2 .TIC files.\n"
                               "  tag       files  what VELDRO does\n"
                               "  GAMES         2  the area it updates: Games\n"}},
     .lastLine = "no problems\n"},
    {.name = "MissingInboundIsAProblem",
     .setup = [](CheckSetupCase& t) { t.OneEcho("/bbs/games", "/bbs/games"); },
     .arguments = {"-imissing", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"Inbound",
                "Inbound: missing" + Sep + " (VELDRO searches missing" + Sep +
                    "*.TIC)\n"
                    "! does not exist: VELDRO says \"No files found.\" and updates nothing.\n"}}},
    {.name = "EmptyInboundHasNothingToDo",
     .setup =
         [](CheckSetupCase& t) {
           // The directory stays and only its one .TIC file goes. An inbound that is there but
           // empty is a normal state with exit code 0, while the missing directory in the row
           // above is a problem, though VELDRO says "No files found." in both cases.
           t.OneEcho("/bbs/games", "/bbs/games");
           t.Remove("in/G.TIC");
         },
     .arguments = {"-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"Inbound",
                "Inbound: in" + Sep + " (VELDRO searches in" + Sep +
                    "*.TIC)\n"
                    "  no .TIC files: VELDRO says \"No files found.\" and has nothing to do.\n"}}},

    // ---------------------------------------------------- the run
    {.name = "ProgramNotFound",
     .setup = [](CheckSetupCase& t) { t.OneEcho("/bbs/games", "/bbs/games"); },
     .arguments = {"-iin", "-fNOSUCH"},
     .exitCode = 1,
     .parts = {{"The run",
                "The run VELDRO would make\n"
                "  spawn mode: VELDRO prints this line, then starts NOSUCH with the words after\n"
                "    it and waits:\n"
                "    Spawn Command: NOSUCH AREA.DAT Games \n"
                "! the file-base program NOSUCH is not found. VELDRO prints \"Return Code = -1\"\n"
                "    and \"Errno = 2\", and no area is updated.\n"
                "    fix: give its full path with -f, or put its folder on PATH.\n"}},
     .lastLine = "1 problem\n"},
    {.name = "BatchFolderThatDoesNotExist",
     .setup = [](CheckSetupCase& t) { t.OneEcho("/bbs/games", "/bbs/games"); },
     .arguments = {"-iin", "-bspool/UPDATE.BAT", "-f" + LocalFbp},
     .exitCode = 1,
     .parts =
         {{"The run",
           "The run VELDRO would make\n"
           "  batch mode: VELDRO writes this line to spool/UPDATE.BAT:\n"
           "    " +
               LocalFbp +
               " AREA.DAT Games \n"
               "  the file-base program " +
               LocalFbp + " is found as " + LocalFbp +
               ", and can be started.\n"
               "! the batch folder spool does not exist: VELDRO says \"Error: Unable to write\n"
               "    batch file spool/UPDATE.BAT\" and ends with exit code 1.\n"}}},

    // ---------------------------------------------------- its own switches
    {.name = "QuietShowsOnlyTheProblems",
     .setup = [](CheckSetupCase& t) { t.OneEcho("/bbs/games//", "/bbs/games"); },
     .arguments = {"-q", "-iin", "-bUPDATE.BAT"},
     .exitCode = 1,
     .parts = {{"",
                "Pairing: each echo and the file area with its directory\n"
                "! GAMES     /bbs/games//\n"
                "            -> no file area\n"
                "            nearest AREA.DAT path: /bbs/games (record 0, Games)\n"
                "            the same directory written another way: TIC.CFG ends it with a\n"
                "              second separator.\n"
                "            fix: in TIC.CFG line 1, write the directory /bbs/games, or give "
                "the\n"
                "              file area Games (record 0) the path /bbs/games// in AREA.DAT.\n"
                "\n"
                "1 problem\n"}}},
    {.name = "NoProblems",
     .setup = [](CheckSetupCase& t) { t.OneEcho("/bbs/games", "/bbs/games"); },
     .arguments = {"-q", "-iin", "-bUPDATE.BAT"},
     .exitCode = 0,
     .parts = {{"", "no problems\n"}}},
};

// Makes one test out of each row, so a row can be run or fail by itself, each in a fixture and a
// scratch directory of its own.
INSTANTIATE_TEST_SUITE_P(SetupsAndTheirReports, CheckSetupCase, ::testing::ValuesIn(SetupCases),
                         [](const ::testing::TestParamInfo<SetupCase>& row) {
                           return row.param.name;
                         });

// ------------------------------------------------------------ arguments

struct ArgumentCase {
  // The first argument also labels the row in a failure; the row without arguments is labelled
  // "(none)".
  std::vector<std::string> arguments;
  std::string part;  // the Arguments part of the report, settings left out
  // 1 for a problem in the switches, 0 where an argument is merely ignored or replaced, and 2 for
  // the row in which no argument is given at all.
  int exitCode;
  // Where the check reads nothing further: its last line but the count.
  std::string stopped = {};
};

// Switches that look right and are read otherwise. The rows run over one setup, which is possible
// because the check leaves the disk as it was. Apart from the exit code, only the Arguments part
// and whether the check went on are compared, so what the later parts say about this setup does
// not matter.
TEST_F(CheckSetup, EachArgumentTrapIsFlagged) {
  Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
  WriteAreaDat({{"Games", "/bbs/games"}});
  WriteStandIn("FBP");  // in batch mode a program the script cannot find is a problem too
  // One character more than the 127 that a value may hold.
  const std::string tooLong(128, 'x');
  // The rows also draw the line between a trap and a harmless extra: a word after -bUPDATE.BAT is
  // ignored with exit code 0, but the same kind of word after a bare -l is a problem, since it was
  // probably meant as the log's name.
  const std::vector<ArgumentCase> cases = {
      {{"-a", "/bbs/AREA.DAT"},
       "! -a                 -a without its value\n"
       "                     VELDRO says \"No path specifed after -a switch.\" and ends\n"
       "                       with exit code 1: a value is written right after the\n"
       "                       letter, so the next argument is not taken. Write\n"
       "                       -a/bbs/AREA.DAT.\n"
       "  /bbs/AREA.DAT      not read: VELDRO has ended before it\n",
       1,
       "veldro-check stopped: VELDRO's run ends at its switches: -a has no value."},
      {{"/bbs/inbound"},
       "! /bbs/inbound       /b: batch mode: the batch file is bs/inbound\n"
       "                     '/' starts a switch, so this path is read as /b with the\n"
       "                       value bs/inbound. A path cannot stand alone: write it\n"
       "                       right after the letter of its switch, as in\n"
       "                       -i/bbs/inbound.\n",
       1},
      {{"-l", "v.log", "-bUPDATE.BAT"},
       "! -l                 -l: log to VELDRO.LOG\n"
       "                     -l alone logs to VELDRO.LOG, and the next argument is not\n"
       "                       taken as the log's name: to log to v.log, write -lv.log.\n"
       "  v.log              ignored: not a switch\n"
       "  -bUPDATE.BAT       -b: batch mode: the batch file is UPDATE.BAT\n",
       1},
      {{"-bUPDATE.BAT", "extra"},
       "  -bUPDATE.BAT       -b: batch mode: the batch file is UPDATE.BAT\n"
       "  extra              ignored: not a switch\n",
       0},
      {{"-bA.BAT", "-BUPDATE.BAT"},
       "  -bA.BAT            -b: batch mode: the batch file is A.BAT\n"
       "                     a later -b replaces it\n"
       "  -BUPDATE.BAT       -B: batch mode: the batch file is UPDATE.BAT\n",
       0},
      {{"-bUPDATE.BAT", "-x"},
       "  -bUPDATE.BAT       -b: batch mode: the batch file is UPDATE.BAT\n"
       "! -x                 -x: no such switch\n"
       "                     VELDRO says \"Error: x is not a valid option\" and goes on\n"
       "                       without it; a run with a switch it does not know ends\n"
       "                       with exit code 1.\n",
       1},
      {{"-bUPDATE.BAT", "-"},
       "  -bUPDATE.BAT       -b: batch mode: the batch file is UPDATE.BAT\n"
       "! -                  -: no such switch\n"
       "                     a switch character alone: VELDRO says \"Error:  is not a\n"
       "                       valid option\" and goes on without it; a run with a\n"
       "                       switch it does not know ends with exit code 1.\n",
       1},
      {{"--verbose"},
       "! --verbose          --: no such switch\n"
       "                     VELDRO's only long options are --help and --version: it\n"
       "                       reads the second '-' of any other as the letter, says\n"
       "                       \"Error: - is not a valid option\" and goes on without it;\n"
       "                       a run with a switch it does not know ends with exit code\n"
       "                       1. (Given before VELDRO's first argument, --help, --json\n"
       "                       and --version are veldro-check's own.)\n",
       1},
      {{"-b" + tooLong},
       "! -b" + tooLong +
           "\n"
           "                     -b with a value of 128 characters\n"
           "                     VELDRO says \"Error: Batch File specification is too long.\"\n"
           "                       and ends with exit code 1: a value may hold at most 127\n"
           "                       characters.\n",
       1,
       "veldro-check stopped: VELDRO's run ends at its switches: the value of -b is\n"
       "  longer than 127 characters."},
      {{"-bUPDATE.BAT", "-i"},
       "  -bUPDATE.BAT       -b: batch mode: the batch file is UPDATE.BAT\n"
       "! -i                 -i without its value\n"
       "                     VELDRO says \"No path specified after -i switch.\" and ends\n"
       "                       with exit code 1.\n",
       1,
       "veldro-check stopped: VELDRO's run ends at its switches: -i has no value."},
      {{},
       "! none: given no argument, VELDRO shows its usage text and does nothing else.\n"
       "    Give veldro-check the switches VELDRO runs with (veldro-check --help tells\n"
       "    more).\n",
       2,
       "veldro-check stopped: usage error: no arguments: VELDRO shows its usage text\n"
       "  and does nothing else."},
  };
  for (const ArgumentCase& c : cases) {
    const ProgramResult r = Check(c.arguments);
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(r.exitCode, c.exitCode) << label << "\n" << r.out;
    std::string part = Part(r.out, "Arguments");
    // Cuts off the settings, which follow the arguments in the same part. Where the run ends at
    // its switches and no settings are printed, find returns npos and substr keeps the whole part,
    // so the same line serves both kinds of row.
    part = part.substr(0, part.find("  VELDRO's settings"));
    EXPECT_EQ(part, "Arguments, as VELDRO reads them\n" + c.part) << label;
    // A row with a stopping message must end there, and any other row must go on to TIC.CFG. The
    // colon in the text sought matters: the settings name TIC.CFG too, but without one.
    if (!c.stopped.empty()) {
      EXPECT_EQ(r.out.find("TIC.CFG: "), std::string::npos) << label;  // nothing further is read
      // The empty line before and the line end after are part of the search, so the message must
      // stand as a paragraph of its own with nothing added to its last line.
      EXPECT_NE(r.out.find("\n\n" + c.stopped + "\n"), std::string::npos) << label << r.out;
    } else {
      EXPECT_NE(r.out.find("\nTIC.CFG: "), std::string::npos) << label;  // the run is walked
    }
  }
}

// ------------------------------------------------------------ the run

// The file-base program, found along PATH in a folder whose path has a
// length of its own, so that the line's break is written out.
TEST_F(CheckSetup, ProgramFoundAlongPath) {
  OneEcho(OffHost("/bbs/games"), OffHost("/bbs/games"));
  // The folder's full path has 56 characters on every machine. With the indent of 4, the
  // separator, FB and ", and can be" the line comes to 75 characters, and to 79 with .exe. The
  // word "started." fits in neither case, so the break falls in the same place on both systems.
  const std::string bin = FixedFolder();
  WriteStandIn(bin + "/FB");
  const ProgramResult r = Check({"-iin", "-fFB"}, Path(bin));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n  the file-base program FB is found as\n    " + Path(bin) + Sep + "FB" +
                       ExeSuffix + ", and can be\n    started.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(LastLine(r.out), "no problems\n");
}

// The two good answers and the reasons why a log cannot be opened: a directory, a missing folder,
// and files that the run itself needs, namely AREA.DAT, a name in the inbound that counts as a
// .TIC file even in small letters, and the file-base program.
TEST_F(CheckSetup, LogThatCanBeAppendedTo) {
  OneEcho("/bbs/games", "/bbs/games");
  // This file exists and VELDRO.LOG does not, which is the difference between "can be appended to"
  // and "can be created" in the first two rows.
  Write("V.LOG", "earlier runs\n");
  MakeDir("logdir");
  for (const auto& [log, says] : std::vector<std::pair<std::string, std::string>>{
           {"-lV.LOG", "  the log V.LOG can be appended to.\n"},
           {"-l", "  the log VELDRO.LOG can be created.\n"},
           {"-llogdir",
            "! the log logdir is not a file: VELDRO says \"Error opening logfile logdir\" and\n"
            "    ends with exit code 1 before it reads anything.\n"},
           {"-lnone/V.LOG",
            "! the log's folder none does not exist: VELDRO says \"Error opening logfile\n"
            "    none/V.LOG\" and ends with exit code 1 before it reads anything.\n"},
           {"-lAREA.DAT",
            "! the log AREA.DAT is AREA.DAT, which VELDRO only reads: VELDRO says \"Error\n"
            "    opening logfile AREA.DAT\" and ends with exit code 1 before it reads\n"
            "    anything.\n"},
           {"-lin/run.tic",
            "! the log in/run.tic is in the inbound and named like a .TIC file, which VELDRO\n"
            "    only reads: VELDRO says \"Error opening logfile in/run.tic\" and ends with\n"
            "    exit code 1 before it reads anything.\n"},
           {"-l./FBP" + ExeSuffix,
            OnWindows
                ? "! the log ./FBP.exe is the file-base program, which appending to it would\n"
                  "    change: VELDRO says \"Error opening logfile ./FBP.exe\" and ends with exit\n"
                  "    code 1 before it reads anything.\n"
                : "! the log ./FBP is the file-base program, which appending to it would change:\n"
                  "    VELDRO says \"Error opening logfile ./FBP\" and ends with exit code 1 "
                  "before\n"
                  "    it reads anything.\n"}}) {
    // UPDATE.BAT does not exist in any turn of the loop, because the check only tells what VELDRO
    // would write. The search below relies on that when it looks for "VELDRO creates it".
    const ProgramResult r = Check({"-iin", "-bUPDATE.BAT", log});
    const std::string run = Part(r.out, "The run");
    // The text sought has 36 characters with its line end, so the comparison covers everything in
    // the part after the batch file's line. It therefore also fails when the report says something
    // more after the log.
    EXPECT_EQ(run.substr(run.find("can be written (VELDRO creates it).\n") + 36), says) << log;
    // The mark at the start of the expected text decides the exit code, so a row cannot state a
    // problem and an exit code that contradict each other.
    EXPECT_EQ(r.exitCode, says[0] == '!' ? 1 : 0) << log;
  }
}

// ------------------------------------------------------------ what it leaves

// Every file under the scratch directory with its bytes and time.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  // A map, so two snapshots compare equal whatever order the file system lists its entries in.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).generic_string();
    if (entry.is_directory()) {
      // The added slash sets a directory apart from a file of the same name. Its time is not kept,
      // so a directory counts as changed only when it appears or goes, or when something in it
      // does.
      files[name + "/"] = "";
      continue;
    }
    // The time is kept next to the bytes so that a file written again with the same contents shows
    // up as a change.
    files[name] = ReadFile(entry.path().string()) + "@" +
                  std::to_string(entry.last_write_time().time_since_epoch().count());
  }
  return files;
}

// The three runs cover the ways in which VELDRO itself would touch the disk: starting the program
// and creating a log, writing over an existing batch file, and creating a new one. The check must
// describe these without doing them.
TEST_F(CheckSetup, ChangesNothingOnDiskAndStartsNothing) {
  OneEcho("/bbs/games", "/bbs/games");
  // Gives each run a problem to report, so exit code 1 shows that the check went through the setup
  // and did not end early.
  Write("in/U.TIC", TicFileText("UNKNOWN", "u.zip"));
  WriteStandIn("FB");
  Write("UPDATE.BAT", "an earlier line\n");
  // Taken after the last Write of the setup and compared once after all three runs. A difference
  // therefore shows that some run changed the disk, not which one.
  const auto before = Snapshot(dir.path());
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-iin", "-fFB", "-l"},
                                             {"-iin", "-fFB", "-bUPDATE.BAT", "-lV.LOG"},
                                             {"-iin", "-fFB", "-bNEW.BAT", "-q"}}) {
    const ProgramResult r = Check(arguments);
    EXPECT_EQ(r.exitCode, 1) << arguments.back();  // the unknown tag
    EXPECT_EQ(r.out.find("stand-in ran"), std::string::npos) << r.out;
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
  // The snapshot would show these files as well, but a failure here says directly that the
  // file-base program was started.
  EXPECT_FALSE(FileExists(Path("ARGS")));
  EXPECT_FALSE(FileExists(Path("RAN")));
}

// ------------------------------------------------------------ its own switches

TEST_F(CheckSetup, HelpAndVersion) {
  ProgramResult r = Check({"--version"});
  EXPECT_EQ(r.out, "veldro-check " VELDRO_VERSION "\n");
  EXPECT_EQ(r.exitCode, 0);
  // --help is answered at once: the -tX after it names no existing file, and it brings neither an
  // error nor a report. Exit code 0 and an empty standard error are checked below.
  r = Check({"--help", "-tX"});
  // As with the title of the report, searching backwards from position 0 tests that the output
  // begins with this line.
  EXPECT_EQ(r.out.rfind("Usage: veldro-check [-q | --json] [--] VELDRO's switches\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("These options are veldro-check's own only before VELDRO's first argument,"),
            std::string::npos);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // Both are plain text with --json too, as the help text and the man page say.
  const ProgramResult help = Check({"--json", "--help"});
  // Compared with the output of the earlier --help, which r still holds, so r must not be given
  // another run before this line.
  EXPECT_EQ(help.out, r.out);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(Check({"--json", "--version"}).out, "veldro-check " VELDRO_VERSION "\n");
}

}  // namespace
}  // namespace veldro::testing
