// mkticcfg's reading of fidoconfig: a table of configurations, each with the
// AREA lines it gives or the error it stops at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "core/Limits.h"
#include "fidoconfig/FidoConfig.h"

namespace veldro::tools {
namespace {

// One row of the table that ConvertsOrStopsAsMeant runs. The fields together pick what is
// expected: areas without an error means a conversion with just those lines, neither means a
// conversion that gives no AREA line, an error with leftOut means a conversion short of one echo,
// and an error alone means a stop. A row that sets an error without leftOut has its areas unread,
// and advice counts for such a row alone.
struct Shape {
  const char* name;
  // Converted under the name "config", so a position in an expected error reads "config:LINE:".
  std::string config;
  // Compared whole with what AreaLines returns, so the lines stand in the order written and the
  // last one ends in '\n' too.
  std::string areas;     // the AREA lines, when it converts
  std::string error;     // a part of the error, when it stops
  bool advice = false;   // whether the error says to run tparser -E
  bool leftOut = false;  // the error names the one echo left out, the others written
};

// A failing case names itself.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

// Stands in for the disk: path to content, found by the exact spelling of the path. Files the
// tests reach on both systems are here twice, once as a POSIX path and once in the form SystemPath
// gives on Windows, so a new one used through SystemPath needs both. The file top tests no
// [module] itself and just includes modules, which does; the tparser rows use the pair to show
// that the search for [module] follows includes.
const std::map<std::string, std::string> IncludedFiles = {
    {"/etc/fido/areas", "FileArea INC /f/inc 2:1/2\n"},
    {"C:\\etc\\fido\\areas", "FileArea INC C:\\f\\inc 2:1/2\n"},
    {"/etc/fido/self", "include /etc/fido/self\n"},
    {"/etc/fido/set", "set dir=/f/fromset\n"},
    {"/etc/fido/areas.inc", "FileArea CI [configdir]ci\n"},
    {"C:\\etc\\fido\\areas.inc", "FileArea CI [configdir]ci\n"},
    {"/etc/fido/top", "# the echoes\n  Include\t/etc/fido/modules \n"},
    {"/etc/fido/modules", "if [Module]==htick\nFileArea H /f/h\nelse\nFileArea O /f/o\nendif\n"},
    {"//host/fido/areas", "FileArea UNC //host/f/unc/\n"},
    {"\\\\host\\fido\\areas", "FileArea UNC \\\\host\\f\\unc\\\n"},
};

// Gives the converter its files and its environment from fixed data, so no result depends on the
// machine the tests run on. Each call builds a new source, which lets a test replace one function,
// as IncludesNestAtMost64Deep does with readFile, without touching the others.
FidoConfigSource Source() {
  FidoConfigSource source;
  // A path outside the table gives nullopt, which is how the row IncludeMissing gets its "cannot
  // be read" for /etc/fido/none.
  source.readFile = [](const std::string& path) -> std::optional<std::string> {
    const auto found = IncludedFiles.find(path);
    if (found == IncludedFiles.end()) return std::nullopt;
    return found->second;
  };
  // Defined but empty and not defined are two answers: EMPTY gives an empty string, so ifdef EMPTY
  // holds, while NOSUCH gives nullopt, so ifdef NOSUCH does not. IfdefIfndef depends on the
  // difference.
  source.getEnv = [](const std::string& name) -> std::optional<std::string> {
    if (name == "FIDODIR") return std::string("/f/env");
    if (name == "EMPTY") return std::string();
    return std::nullopt;
  };
  return source;
}

// Keeps the lines of a made TIC.CFG that begin with "AREA " and drops the rest, its header
// included, so the tables need to state the echoes alone. It counts on every line of the text, the
// last one too, ending in '\n', since the next line is taken to start one past the end found.
std::string AreaLines(const std::string& ticCfg) {
  std::string lines;
  std::size_t at = 0;
  while (at < ticCfg.size()) {
    const std::size_t end = ticCfg.find('\n', at);
    const std::string line = ticCfg.substr(at, end - at);
    // rfind from position 0 can match at the start of the line and nowhere else, so a comment that
    // mentions AREA further on is not taken. The '\n' cut off by substr is put back to match the
    // expected texts.
    if (line.rfind("AREA ", 0) == 0) lines += line + "\n";
    at = end + 1;
  }
  return lines;
}

// The line end of TIC.CFG on disk.
#ifdef _WIN32
constexpr std::size_t LineEnd = 2;
#else
// Counts toward the length of a line, so the rows at the limit take it off the tag. In LongestLine
// the tag has 61 - 1 = 60 characters: "AREA " is 5, the directory 51, the blank 1 and the tag 60,
// which makes 117, or 118 with the line end, and it converts. LongLine has one T more, comes to
// 119 and is left out.
constexpr std::size_t LineEnd = 1;
#endif

const std::string Pass = "PassFileAreaDir /f/pass\n";

// The shapes with the paths of POSIX systems; what differs on Windows is in
// WindowsShapes below.
#ifndef _WIN32
const Shape Shapes[] = {
    {"Plain", "FileArea A /f/a 2:1/2\n", "AREA /f/a A\n", "", false},
    {"KeywordInAnyCase", "fILEaREA A /f/a\n", "AREA /f/a A\n", "", false},
    {"LeadingBlanksAndCrLf", "  \tFileArea A /f/a\r\n", "AREA /f/a A\n", "", false},
    {"QuotedTag", "FileArea \"A\" /f/a\n", "AREA /f/a A\n", "", false},
    {"EmptyQuotedTag", "FileArea \"\" /f/a\n", "", "VELDRO would read its AREA line", false, true},
    {"OtherKeywordsIgnored", "Name My BBS `uname`\nEchoArea E /m/e\nBbsArea B /f/b\n", "", "",
     false},
    {"Comment", "# FileArea X /f/x\nFileArea A /f/a # a comment\n", "AREA /f/a A\n", "", false},
    {"HashInsideAWordIsNoComment", "FileArea A#1 /f/a\n", "AREA /f/a A#1\n", "", false},
    {"HashEndingAWordIsNoComment", "FileArea A /f/a# 2:1/2\n", "AREA /f/a# A\n", "", false},
    {"CommentChar", "CommentChar ;\nFileArea A /f/a ; x\n; FileArea X /f/x\n# not a comment now\n",
     "AREA /f/a A\n", "", false},
    {"ContinuedLine", "FileArea A \\\n/f/a\n", "AREA /f/a A\n", "", false},
    {"BackslashWithoutBlankDoesNotContinue", "FileArea A /f/a 2:1/2\\\nFileArea B /f/b\n",
     "AREA /f/a A\nAREA /f/b B\n", "", false},
    {"PassthroughWord", Pass + "FileArea P passthrough 2:1/2\n", "AREA /f/pass P\n", "", false},
    {"PassthroughWordAnyCase", Pass + "FileArea P PassThrough\n", "AREA /f/pass P\n", "", false},
    {"PassOption", Pass + "FileArea P /f/p -d x -PASS 2:1/2\n", "AREA /f/pass P\n", "", false},
    {"PassInsideADescriptionIsNone", "FileArea A /f/a -d \"not -pass here\"\n", "AREA /f/a A\n", "",
     false},
    {"PassAsTheWordOfAnOptionIsNone", "FileArea A /f/a -g -pass\n", "AREA /f/a A\n", "", false},
    {"PassAfterALink", Pass + "FileArea P /f/p 2:1/2 -def -pass\n", "AREA /f/pass P\n", "", false},
    {"FileAreaDefaultsPassthrough",
     Pass + "FileAreaDefaults passthrough\nFileArea P /f/p\nFileArea Q\nFileAreaDefaults\n"
            "FileArea A /f/a\n",
     "AREA /f/pass P\nAREA /f/pass Q\nAREA /f/a A\n", "", false},
    {"FileAreaDefaultsPassOptionThenOff",
     Pass + "FileAreaDefaults -p 4 -pass\nFileArea P /f/p\nFileAreaDefaults off\nFileArea A /f/a\n",
     "AREA /f/pass P\nAREA /f/a A\n", "", false},
    {"GroupDefaultsPass",
     Pass + "AreaGroup HUB hub.*,x?\nAreaGroupDefaults HUB -pass\nFileArea HUB.ONE /f/h/\n"
            "FileArea XY /f/x/\nFileArea XYZ /f/xyz\n",
     "AREA /f/pass HUB.ONE\nAREA /f/pass XY\nAREA /f/xyz XYZ\n", "", false},
    {"GroupDefaultsStartFromEchoAreaDefaults",
     Pass + "EchoAreaDefaults passthrough\nAreaGroup G g.*\nAreaGroupDefaults G -p 3\n"
            "FileArea G.A /f/g/\nFileArea B /f/b\n",
     "AREA /f/pass G.A\nAREA /f/b B\n", "", false},
    {"GroupWithoutDefaultsDropsFileAreaDefaults",
     Pass + "AreaGroup G g.*\nFileAreaDefaults passthrough\nFileArea G.A /f/g/\nFileArea B /f/b\n",
     "AREA /f/g/ G.A\nAREA /f/pass B\n", "", false},
    // One echo htick would misplace costs only itself: the others are written.
    {"GroupPathWithoutSeparator", "AreaGroup G g.*\nFileArea G.A /f/g\nFileArea B /f/b\n",
     "AREA /f/b B\n", "htick puts its files beside /f/g", false, true},
    {"TheFirstGroupDefinedWins",
     Pass + "AreaGroup G g.*\nAreaGroup H *.a\nAreaGroupDefaults H -pass\nAreaGroup G x.*\n"
            "FileArea G.A /f/g/\nFileArea X.A /f/x/\nAreaGroup I *.b\nAreaGroupDefaults I -pass\n"
            "AreaGroup J j.*\nFileArea J.B /f/j/\n",
     "AREA /f/g/ G.A\nAREA /f/x/ X.A\nAREA /f/pass J.B\n", "", false},
    {"GroupPatternAgainstTheTagAsWritten",
     Pass + "AreaGroup G qt*\nAreaGroupDefaults G -pass\nAreaGroup H \"qu*\"\n"
            "AreaGroupDefaults H -pass\nFileArea \"QTAREA\" /f/qt\nFileArea QTB /f/qtb/\n"
            "FileArea \"QUAREA\" /f/qu/\nFileArea QUB /f/qub\n",
     "AREA /f/qt QTAREA\nAREA /f/pass QTB\nAREA /f/pass QUAREA\nAREA /f/qub QUB\n", "", false},
    {"GroupPatternBeyondStars", "AreaGroup G g#*\nFileArea G1 /f/g/\n", "", "'#', '['", false},
    {"HashNoCommentAfterCommentChar", "CommentChar ;\nFileArea A /f/a # x\n", "",
     "config:2: the FileArea A has the word #, no comment since CommentChar ;", false},
    {"HashIsACommentAgain", "CommentChar ;\nCommentChar #\nFileArea A /f/a # x\n", "AREA /f/a A\n",
     "", false},
    {"DosfileOnAFileArea", "FileArea A /f/a -DosFile\n", "",
     "config:1: the FileArea A has -dosfile", false},
    {"DosfileInADescriptionIsNone", "FileArea A /f/a -d \"-dosfile\"\n", "AREA /f/a A\n", "",
     false},
    {"SendorigInAGroup", "AreaGroup G g.*\nFileArea G.A /f/g/ -sendorig\n", "",
     "config:2: the echo G.A is in the AreaGroup G and has -sendorig", false},
    {"SendorigInTheGroupDefaults",
     "AreaGroup G g.*\nAreaGroupDefaults G -SendOrig\nFileArea B /f/b -sendorig\n"
     "FileArea G.A /f/g/\n",
     "", "config:4: the echo G.A is in the AreaGroup G and has -sendorig", false},
    {"SendorigOutsideAGroup", "FileArea A /f/a -sendorig\n", "AREA /f/a A\n", "", false},
    {"PassInsideADescriptionOfLooseQuotes", "FileArea A /f/a -d \" new -pass files\"\n",
     "AREA /f/a A\n", "", false},
    {"PassThroughErrorNamesItsFileArea", "FileArea P passthrough\nFileArea A /f/a\n", "",
     "config:1: the pass-through echo P needs PassFileAreaDir", false},
    {"IfComparesIgnoringCase",
     "if \"[OS]\"==\"unix\"\nFileArea U /f/u\nendif\nif [module]!=HTICK\nFileArea X /f/x\nendif\n",
     "AREA /f/u U\n", "", false},
    {"AfterATrueIfNoOtherBranch",
     "if [module]==htick\nFileArea A /f/a\nelseif [module]==htick\nFileArea B /f/b\nelse\n"
     "FileArea C /f/c\nendif\nif [module]==hpt\nFileArea D /f/d\nelseif [module]==htick\n"
     "FileArea E /f/e\nelseif [module]==htick\nFileArea F /f/f\nelse\nFileArea G /f/g\nendif\n",
     "AREA /f/a A\nAREA /f/e E\n", "", false},
    {"SetVariable", "set base = /f/base\nFileArea A [BASE]/a\n", "AREA /f/base/a A\n", "", false},
    {"SetQuotedVariable", "set base=\"/f/q\" rest\nFileArea A [base]/a\n", "AREA /f/q/a A\n", "",
     false},
    {"EnvironmentVariable", "FileArea A [FIDODIR]/a\n", "AREA /f/env/a A\n", "", false},
    {"SetEmptyLetsTheEnvironmentShow", "set FIDODIR=/f/set\nset FIDODIR=\nFileArea A [FIDODIR]/a\n",
     "AREA /f/env/a A\n", "", false},
    {"UndefinedVariableIsEmpty", "FileArea A /f[NOSUCH]/a\n", "AREA /f/a A\n", "", false},
    {"EscapedBracket", "FileArea A[[]1] /f/a\n", "AREA /f/a A[1]\n", "", false},
    {"IfElse",
     "if [OS]==UNIX\nFileArea U /f/u\nelse\nFileArea W /f/w\nendif\nif not [module] == htick\n"
     "FileArea N /f/n\nelseif [module]!=hpt\nFileArea H /f/h\nendif\n",
#ifdef _WIN32
     "AREA /f/w W\nAREA /f/h H\n",
#else
     "AREA /f/u U\nAREA /f/h H\n",
#endif
     "", false},
    {"IfdefIfndef",
     "ifdef FIDODIR\nFileArea D /f/d\nendif\nifndef NOSUCH\nifdef EMPTY\nFileArea E /f/e\nendif\n"
     "endif\nifdef NOSUCH\nFileArea X /f/x\nendif\n",
     "AREA /f/d D\nAREA /f/e E\n", "", false},
    {"FalseBlockSkipsEverything",
     "if [OS]==NONE\nset x=1\ninclude relative\nFileArea X `cmd`\nif [x]==`cmd`\nendif\nendif\n",
     "", "", false},
    {"Include", "include /etc/fido/areas\nFileArea A /f/a\n", "AREA /f/inc INC\nAREA /f/a A\n", "",
     false},
    {"IncludeSetsForTheRest", "include /etc/fido/set\nFileArea A [dir]\n", "AREA /f/fromset A\n",
     "", false},
    {"IncludeOfAVariable", "set f=areas\ninclude /etc/fido/[f]\n", "AREA /f/inc INC\n", "", false},
    {"IncludeMissing", "include /etc/fido/none\n", "", "/etc/fido/none cannot be read", false},
    {"IncludeOfItself", "include /etc/fido/self\n", "", "includes itself", false},
    {"IncludeTwice", "include /etc/fido/areas\ninclude /etc/fido/areas\n", "",
     "included more than once", false},
    {"IncludeRelative", "FileArea A /f/a\ninclude areas\n", "", "config:2: the include of areas",
     true},
    {"CommandInFileArea", "FileArea A /f/`hostname`\n", "", "config:1: a backquoted command", true},
    {"CommandInKeyword", "`echo FileArea` A /f/a\n", "", "a backquoted command", true},
    {"CommandInSet", "set a=`date`\n", "", "a backquoted command", true},
    {"CommandInIf", "if `uname`==Linux\nendif\n", "", "a backquoted command", true},
    {"CommandInAVariable", "set c=`\nFileArea A /f/[c]x[c]\n", "AREA /f/`x` A\n", "", false},
    {"PatternComparison", "if [OS]=~UN*\nendif\n", "", "a comparison with a pattern", true},
    {"TparserExpansionIsReadAsItStands",
     "tparser/lnx 1.9 2024-03-31\nTest /etc/fido/config for all modules\nFileArea D[1] /f/d # x\n"
     "FileArea C /f/c/`x`\nif [OS]==NONE\nFileArea I /f/i \\\n 2:1/2\n",
     "AREA /f/d D[1]\nAREA /f/c/`x` C\nAREA /f/i I\n", "", false},
    {"TparserForAllModulesOfAConfigurationTestingModule",
     "tparser/lnx 1.9 2024-03-31\nTest /etc/fido/modules for all modules\nFileArea O /f/o\n", "",
     "config:2: tparser's output for all modules, of /etc/fido/modules, which tests [module]",
     true},
    {"TparserForAllModulesOfAnIncludeTestingModule",
     "tparser/lnx 1.9 2024-03-31\r\nTest /etc/fido/top for all modules\r\nFileArea O /f/o\r\n", "",
     "config:2: tparser's output for all modules, of /etc/fido/top, which tests [module]", true},
    {"TparserForAllModulesOfAConfigurationNotTestingModule",
     "tparser/lnx 1.9 2024-03-31\nTest /etc/fido/areas for all modules\nFileArea INC /f/inc\n",
     "AREA /f/inc INC\n", "", false},
    {"TparserForHtickOfAConfigurationTestingModule",
     "tparser/lnx 1.9 2024-03-31\nTest /etc/fido/modules for module htick\nFileArea H /f/h\n",
     "AREA /f/h H\n", "", false},
    {"ConfigdirOfARelativeName", "FileArea A [configdir]a/\n", "",
     "config:1: [configdir], the configuration's folder", true},
    {"ConfigdirOnlyWhereItCounts", "Logfile [ConfigDir]log\nFileArea A /f/a\n", "AREA /f/a A\n", "",
     false},
    {"ConfigdirSetByHand", "set configdir=/f/\nFileArea A [configdir]a\n", "AREA /f/a A\n", "",
     false},
    {"TparserOnlyAsTheFirstLine", "\ntparser/lnx 1.9\nFileArea D[1] /f/d\n", "AREA /f/d D\n", "",
     false},
    {"IfdefOfNothing", "ifdef [NOSUCH]\nendif\n", "", "config:1: an ifdef without a name", false},
    {"IfWithoutOperator", "if [OS]\nendif\n", "", "an if without ==", false},
    {"EndifWithoutIf", "endif\n", "", "config:1: an endif without its if", false},
    {"IfWithoutEndif", "if [OS]==UNIX\n", "", "an if without its endif", false},
    {"ContinuedLineCountsFromItsStart", "\nFileArea A \\\n /f/`x`\n", "", "config:2:", true},
    {"PassThroughWithoutPassDir", "FileArea A /f/a\nFileArea P passthrough\n", "",
     "config:2: the pass-through echo P needs PassFileAreaDir", false},
    {"SecondPassDir", Pass + Pass, "", "a second PassFileAreaDir", false},
    {"PassDirAfterTheEchoes", "FileArea P passthrough\n" + Pass, "AREA /f/pass P\n", "", false},
    {"RelativePassDir", "PassFileAreaDir pass\n", "",
     "config:1: the relative PassFileAreaDir pass, a directory htick reads relative to the folder "
     "it runs in",
     false},
    {"NoDirectory", "FileArea A -p 3\nFileArea B\n", "", "config:1: the FileArea A has no", false},
    {"RelativeDirectory", "FileArea A f/a\nFileArea B /f/b\n", "AREA /f/b B\n",
     "its directory f/a is relative, a directory htick reads relative to the folder it runs in",
     false, true},
    {"SameTagTwice", "FileArea A /f/a\nFileArea a /f/b\n", "",
     "config:2: the echo a: a second echo of that tag (the first is at config:1)", false},
    {"LongLine", "FileArea " + std::string(62 - LineEnd, 'T') + " /" + std::string(50, 'd') + "\n",
     "", "would read it in more than one piece", false, true},
    {"LongestLine",
     "FileArea " + std::string(61 - LineEnd, 'T') + " /" + std::string(50, 'd') + "\n",
     "AREA /" + std::string(50, 'd') + " " + std::string(61 - LineEnd, 'T') + "\n", "", false},
    {"LongDirectory", "FileArea A /" + std::string(79, 'd') + "/\n", "",
     "longer than the 79 characters", false, true},
    {"LongestDirectory", "FileArea A /" + std::string(78, 'd') + "/\n",
     "AREA /" + std::string(78, 'd') + "/ A\n", "", false},
    {"PassDirWithABlank", "PassFileAreaDir /f/pass word\nFileArea P passthrough\n", "",
     "VELDRO would read its AREA line", false, true},
    {"TrailingBackslash", "FileArea A /f/a\\\n", "",
     "VELDRO would read its directory /f/a\\ as /f/a, for it removes a trailing backslash", false,
     true},
    {"CtrlZInATag", "FileArea A\x1a /f/a\n", "", "VELDRO would read its AREA line", false, true},
    // Two slashes begin an absolute path here as one does, as the system reads it.
    {"TwoSlashesAreAbsolute", "FileArea A //host/f/a/\n", "AREA //host/f/a/ A\n", "", false},
    {"IncludeOfTwoSlashes", "include //host/fido/areas\n", "AREA //host/f/unc/ UNC\n", "", false},
    {"PassDirOfTwoSlashes", "PassFileAreaDir //host/pass\nFileArea P passthrough\n",
     "AREA //host/pass P\n", "", false},
    {"BackslashSlashIsRelative", "FileArea A \\/host/f/a/\nFileArea B /f/b\n", "AREA /f/b B\n",
     "its directory \\/host/f/a/ is relative", false, true},
};
#else
// There a path is one with a backslash, and a backquote is a character.
const Shape Shapes[] = {
    {"WindowsPath", "FileArea A C:\\f\\a 2:1/2\n", "AREA C:\\f\\a A\n", "", false},
    // Husky's Windows builds read '\\', an htick built with MinGW's defaults '/'.
    {"SlashPath", "FileArea A C:/f/a 2:1/2\n", "AREA C:/f/a A\n", "", false},
    {"MixedPath", "FileArea A C:\\f/a\n", "AREA C:\\f/a A\n", "", false},
    {"SlashPathInAGroup", "AreaGroup G g.*\nFileArea G.A C:/f/g/\nFileArea G.B C:\\f\\h\\\n",
     "AREA C:/f/g/ G.A\nAREA C:\\f\\h\\ G.B\n", "", false},
    {"SlashPathInAGroupWithoutSeparator",
     "AreaGroup G g.*\nFileArea G.A C:/f/g\nFileArea B C:\\f\\b\n", "AREA C:\\f\\b B\n",
     "htick puts its files beside C:/f/g", false, true},
    {"SlashesWithoutDriveAreRelative", "FileArea A /f/a\nFileArea B C:\\f\\b\n",
     "AREA C:\\f\\b B\n", "its directory /f/a is relative", false, true},
    {"SlashPassDir", "PassFileAreaDir C:/pass\nFileArea P passthrough\n", "AREA C:/pass P\n", "",
     false},
    {"RelativePath", "FileArea A f\\a\nFileArea B C:\\f\\b\n", "AREA C:\\f\\b B\n",
     "its directory f\\a is relative", false, true},
    {"BackquoteIsACharacter", "FileArea A C:\\f\\`a`\n", "AREA C:\\f\\`a` A\n", "", false},
    {"PassThrough", "PassFileAreaDir C:\\pass\nFileArea P passthrough\n", "AREA C:\\pass P\n", "",
     false},
    {"OsIsWin", "if [OS]==WIN\nFileArea W C:\\w\nendif\n", "AREA C:\\w W\n", "", false},
    {"Include", "include C:\\etc\\fido\\areas\n", "AREA C:\\f\\inc INC\n", "", false},
    {"IncludeRelative", "include areas\n", "", "the include of areas", true},
    // Two separators of either kind begin a UNC path, as Windows reads it.
    {"UncPath", "FileArea A \\\\host\\f\\a\n", "AREA \\\\host\\f\\a A\n", "", false},
    {"UncPathOfSlashes", "FileArea A //host/f/a/\n", "AREA //host/f/a/ A\n", "", false},
    {"UncPathOfMixedSeparators", "FileArea A \\/host\\f\\a\n", "AREA \\/host\\f\\a A\n", "", false},
    {"IncludeOfAUncPath", "include \\\\host\\fido\\areas\n", "AREA \\\\host\\f\\unc\\ UNC\n", "",
     false},
    {"UncPassDir", "PassFileAreaDir //host/pass\nFileArea P passthrough\n", "AREA //host/pass P\n",
     "", false},
};
#endif

// A path of the tests' own in the form of the system.
std::string SystemPath(std::string path) {
#ifdef _WIN32
  // Turns "/etc/fido/areas" into "C:\etc\fido\areas", the spelling under which IncludedFiles has
  // the same file. The path given should start with '/', or the result would be relative to the
  // current folder of the drive.
  std::replace(path.begin(), path.end(), '/', '\\');
  return "C:" + path;
#else
  // The tests write their paths in this form already, so nothing changes.
  return path;
#endif
}

// [configdir] from the configuration's own name.
TEST(FidoConfig, ConfigdirIsTheFolderOfTheConfiguration) {
  // These cases need a configuration name of their own, which the Shape table cannot give, for it
  // converts under the one name "config". An empty error marks a case that converts. The file
  // areas.inc has a [configdir] too, so the first case also shows the variable at work inside an
  // include.
  const struct {
    std::string name;
    std::string config;
    std::string areas;
    std::string error;
  } cases[] = {
      // fidoconfig's value ends in the separator.
      {SystemPath("/etc/fido/config"),
       "FileArea A [configdir]a\nFileArea B [CONFIGDIR]b\ninclude [configdir]areas.inc\n",
       "AREA " + SystemPath("/etc/fido/a") + " A\nAREA " + SystemPath("/etc/fido/b") + " B\nAREA " +
           SystemPath("/etc/fido/ci") + " CI\n",
       ""},
#ifdef _WIN32
      // A configuration named with '/' as an htick built with MinGW's defaults reads it.
      {"C:/etc/fido/config", "FileArea A [configdir]a\n", "AREA C:/etc/fido/a A\n", ""},
#endif
      // Two slashes begin an absolute name on every system.
      {"//host/fido/config", "FileArea A [configdir]a/\n", "AREA //host/fido/a/ A\n", ""},
      {"-", "FileArea A [configdir]files/a/\n", "", "-:1: [configdir], the configuration's folder"},
      {"etc/config", "include [configdir]areas.inc\n", "",
       "etc/config:1: [configdir], the configuration's folder"},
  };
  for (const auto& c : cases) {
    // The name is where [configdir] comes from: "/etc/fido/config" gives "/etc/fido/", and
    // "[configdir]a" becomes "/etc/fido/a". The names "-" and "etc/config" have no absolute folder
    // to give, so a use of the variable stops there.
    const TicCfgMade made = ConvertFidoConfig(c.name, c.config, Source());
    if (c.error.empty()) {
      // A failed ASSERT leaves the whole test, so the cases after it do not run; the EXPECT lines
      // let the loop go on. The name in the message tells which case it was.
      ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << c.name << ": " << made.error;
      EXPECT_EQ(AreaLines(made.ticCfg), c.areas) << c.name;
    } else {
      ASSERT_EQ(made.outcome, TicCfgMade::Outcome::ConfigError) << c.name;
      // The error has to begin with the expected text, not merely hold it, so the file name and
      // line number in front are checked too.
      EXPECT_EQ(made.error.rfind(c.error, 0), 0U) << made.error;
      // An unknown folder is something tparser can resolve, so these errors must carry the advice.
      EXPECT_NE(made.error.find(ResolveAdvice), std::string::npos) << made.error;
    }
  }
}

// The other tests look for ResolveAdvice by its constant and would pass with whatever words it
// had, so the command itself is pinned here. The -Dmodule=htick in it matters: output made for all
// modules is refused when the configuration tests [module], as the Tparser rows show, while output
// for module htick converts.
TEST(FidoConfig, TheAdviceNamesTheModule) {
  EXPECT_EQ(std::string(ResolveAdvice), "run `tparser -Dmodule=htick -E CONFIG | mkticcfg -`");
}

// Holds no state; it exists to hand each test its row through GetParam.
class FidoConfigShape : public ::testing::TestWithParam<Shape> {};

// Runs one row. The branches are tried in order: a row without an error must convert, with its
// areas or with none, then leftOut separates an echo skipped from a conversion stopped.
// GroupPathWithoutSeparator, for one, has an error and leftOut, so the outcome must still be Made,
// with B written and G.A reported.
TEST_P(FidoConfigShape, ConvertsOrStopsAsMeant) {
  const Shape& shape = GetParam();
  const TicCfgMade made = ConvertFidoConfig("config", shape.config, Source());
  if (shape.error.empty() && !shape.areas.empty()) {
    ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << made.error;
    EXPECT_EQ(AreaLines(made.ticCfg), shape.areas);
    // The first two header lines and the start of the third are fixed, and the second names the
    // configuration converted. AreaLines drops the header, so this is where the table checks it.
    EXPECT_EQ(
        made.ticCfg.rfind("; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration\n"
                          "; config\n;",
                          0),
        0U);
  } else if (shape.error.empty()) {
    // Rows such as OtherKeywordsIgnored and FalseBlockSkipsEverything: a configuration that gives
    // no echo is a success with no AREA lines, not an error.
    ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << made.error;
    EXPECT_EQ(AreaLines(made.ticCfg), "");
  } else if (shape.leftOut) {
    ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << made.error;
    // Has to be an ASSERT, as the next line reads element 0. Exactly one also shows that a bad
    // echo does not take its neighbours with it.
    ASSERT_EQ(made.leftOut.size(), 1U);
    EXPECT_NE(made.leftOut[0].why.find(shape.error), std::string::npos) << made.leftOut[0].why;
    // The others are written all the same.
    EXPECT_EQ(AreaLines(made.ticCfg), shape.areas);
  } else {
    ASSERT_EQ(made.outcome, TicCfgMade::Outcome::ConfigError);
    EXPECT_NE(made.error.find(shape.error), std::string::npos) << made.error;
    // Checked both ways: the advice must be there when the row says so and must be missing
    // otherwise, so an error that tparser cannot help with, such as an endif without its if, does
    // not send the user to it.
    EXPECT_EQ(made.error.find(ResolveAdvice) != std::string::npos, shape.advice) << made.error;
    // A stop gives no text at all, so the echoes read before the error cannot pass for a complete
    // TIC.CFG.
    EXPECT_EQ(made.ticCfg, "");
  }
}

// The row's name becomes part of the test's name, and GoogleTest takes just letters, digits and
// underscores there and wants no name twice. A new row must keep to that.
INSTANTIATE_TEST_SUITE_P(HtickConfigurations, FidoConfigShape, ::testing::ValuesIn(Shapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

// Checks both sides of the limit: MaxAreaLines echoes convert, and one more stops the whole
// conversion instead of being left out like a single bad echo.
TEST(FidoConfig, AtMost499Echoes) {
  std::string config;
  for (int i = 1; i <= MaxAreaLines; ++i) {
    // Tags and directories differ from echo to echo, so the error for a second echo of the same
    // tag cannot come before the limit is reached.
    config += "FileArea E" + std::to_string(i) + " " + SystemPath("/f/" + std::to_string(i)) + "\n";
  }
  const TicCfgMade full = ConvertFidoConfig("config", config, Source());
  ASSERT_EQ(full.outcome, TicCfgMade::Outcome::Made) << full.error;
  EXPECT_EQ(full.echoes.size(), static_cast<std::size_t>(MaxAreaLines));
  config += "FileArea LAST " + SystemPath("/f/last") + "\n";
  const TicCfgMade over = ConvertFidoConfig("config", config, Source());
  ASSERT_EQ(over.outcome, TicCfgMade::Outcome::ConfigError);
  EXPECT_NE(over.error.find("config:500: the echo LAST: more than 499 file echoes"),
            std::string::npos)
      << over.error;
}

TEST(FidoConfig, IncludesNestAtMost64Deep) {
  // Each file includes the next by a name of its own, as a loop through
  // other spellings of one file would.
  FidoConfigSource source = Source();
  // Any path can be read and includes its own name with an x added: /x includes /xx, that one
  // /xxx, and so on. No name comes twice, so the checks for a file that includes itself or is
  // included more than once find nothing, and the limit on depth alone ends the chain.
  source.readFile = [](const std::string& path) -> std::optional<std::string> {
    return "include " + path + "x\n";
  };
  const TicCfgMade made = ConvertFidoConfig("config", "include " + SystemPath("/x") + "\n", source);
  ASSERT_EQ(made.outcome, TicCfgMade::Outcome::ConfigError);
  // The first include, /x, has no x added and the second has one, so the 64th has 63. That is the
  // include refused, and the error names it.
  EXPECT_NE(made.error.find(": the include of " + SystemPath("/x") + std::string(63, 'x') +
                            ", 64 files deep"),
            std::string::npos)
      << made.error;
}

// The name is 151 characters long on POSIX systems and 153 on Windows, too long for one header
// line. The header has to split it over several, and the test puts the pieces together again to
// show that no character is lost or added.
TEST(FidoConfig, ALongNameTakesHeaderLinesVeldroReadsWhole) {
  const std::string name = SystemPath("/" + std::string(150, 'n'));
  const TicCfgMade made =
      ConvertFidoConfig(name, "FileArea A " + SystemPath("/f/a") + "\n", Source());
  ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << made.error;
  std::string joined;
  std::size_t at = 0;
  int lines = 0;
  while (at < made.ticCfg.size()) {
    const std::size_t end = made.ticCfg.find('\n', at);
    const std::string line = made.ticCfg.substr(at, end - at);
    // The line end counts as well, since it takes up room in the same chunk when the line is read.
    EXPECT_LE(line.size() + LineEnd, TicCfgChunkChars) << line;
    if (++lines >= 2 && line.rfind("; ", 0) == 0 && line.find("Make it") == std::string::npos) {
      // Drops the "; " in front, which leaves the piece of the name alone.
      joined += line.substr(2);
    }
    at = end + 1;
  }
  EXPECT_EQ(joined, name);
}

// The list of files read has the configuration first and then what it includes.
TEST(FidoConfig, NamesEveryFileRead) {
  const TicCfgMade made =
      ConvertFidoConfig("config", "include " + SystemPath("/etc/fido/areas") + "\n", Source());
  ASSERT_EQ(made.outcome, TicCfgMade::Outcome::Made) << made.error;
  EXPECT_EQ(made.filesRead, (std::vector<std::string>{"config", SystemPath("/etc/fido/areas")}));
  ASSERT_EQ(made.echoes.size(), 1U);
  // An echo remembers the file its FileArea line stands in, here the included one and not the
  // configuration, and its line is counted within that file.
  EXPECT_EQ(made.echoes[0].file, SystemPath("/etc/fido/areas"));
  EXPECT_EQ(made.echoes[0].line, 1);
}

}  // namespace
}  // namespace veldro::tools
