// veldro-after-session's settings: veldro.conf read as systemd reads an
// EnvironmentFile=, the environment over the file over the defaults, a value
// written back so that the file reads it as it was, the inbound list, and the
// lists of the summary line.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Scratch.h"
#include "kit/KitRun.h"
#include "kit/Settings.h"
#include "platform/KitFiles.h"

namespace veldro {

// So that a failed comparison shows the assignments it compared.
bool operator==(const EnvAssignment& a, const EnvAssignment& b) {
  // The line takes part in the comparison, so a parser that finds the right name and value but
  // counts the starting line wrongly still fails the tests.
  return a.name == b.name && a.value == b.value && a.line == b.line;
}
// Like the operator above, this stands outside the unnamed namespace because EnvAssignment belongs
// to veldro: googletest and std::vector find both by argument-dependent lookup, which would not
// look into the unnamed namespace. PrintToString escapes line ends and control bytes, so a value
// over several lines stays readable in a failure message.
void PrintTo(const EnvAssignment& a, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(a.name) << ", " << ::testing::PrintToString(a.value)
       << ", line " << a.line << "}";
}

namespace {

using testing::ScratchDir;
using testing::WriteFile;
using Assignments = std::vector<EnvAssignment>;

// One input for ParseEnvironmentFile() and what it must give. In `assignments`, each entry's last
// number is the physical line its assignment begins on, counted from 1.
struct EnvFileCase {
  const char* what;
  std::string text;
  Assignments assignments;
  // 0 stands for a file read to its end without an error; most rows leave it out and rely on this
  // default.
  int errorLine = 0;
};

// Shows only the row's description where googletest prints the parameter. It can stay in the
// unnamed namespace, as EnvFileCase is declared there too and lookup by argument finds it.
void PrintTo(const EnvFileCase& c, std::ostream* out) {
  *out << c.what;
}

// Adds nothing of its own; the name ties the TEST_P body to the table that instantiates it.
class KitEnvFile : public ::testing::TestWithParam<EnvFileCase> {};

TEST_P(KitEnvFile, ReadsAsSystemdDoes) {
  const EnvFileCase& c = GetParam();
  const EnvFileResult result = ParseEnvironmentFile(c.text);
  EXPECT_EQ(result.errorLine, c.errorLine) << ::testing::PrintToString(c.text);
  EXPECT_EQ(result.assignments, c.assignments) << ::testing::PrintToString(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFileLines, KitEnvFile,
    ::testing::Values(
        EnvFileCase{"comments with # and ;, also after blanks",
                    "# A=1\n; B=2\n  # C=3\n\t; D=4\nE=5\n",
                    {{"E", "5", 5}}},
        EnvFileCase{"blank lines", "\n\n   \n\t\nA=1\n\n \nB=2\n", {{"A", "1", 5}, {"B", "2", 8}}},
        EnvFileCase{"blanks around the name and the value dropped, inner ones kept",
                    "  A \t=  \t x  y \t\n",
                    {{"A", "x  y", 1}}},
        EnvFileCase{"'#' after a value is part of it", "A=x # y\n", {{"A", "x # y", 1}}},
        EnvFileCase{"'=' in the value", "A=b=c\n", {{"A", "b=c", 1}}},
        EnvFileCase{"an empty value",
                    "A=\nB=  \t\nC=''\nD=\"\"\n",
                    {{"A", "", 1}, {"B", "", 2}, {"C", "", 3}, {"D", "", 4}}},
        EnvFileCase{"CRLF file: the CR before the line end dropped",
                    "# note\r\nA=1\r\nB = two words \t\r\n\r\nC='q'\r\nD=\"d\" \r\n",
                    {{"A", "1", 2}, {"B", "two words", 3}, {"C", "q", 5}, {"D", "d", 6}}},
        EnvFileCase{"every line kept in order, the same name twice",
                    "A=1\nB=2\nA=3\n",
                    {{"A", "1", 1}, {"B", "2", 2}, {"A", "3", 3}}},
        EnvFileCase{"single quotes verbatim: $, backslashes, double quotes, backticks",
                    "A='$HOME \\n \\\\ \"q\" `id` \\'\n",
                    {{"A", "$HOME \\n \\\\ \"q\" `id` \\", 1}}},
        EnvFileCase{"single quotes: blanks inside kept, outside dropped",
                    "A=  '  x  '  \n",
                    {{"A", "  x  ", 1}}},
        EnvFileCase{"single quotes span lines, a backslash-newline kept in them",
                    "A='one\\\ntwo\nthree'\nB=4\n",
                    {{"A", "one\\\ntwo\nthree", 1}, {"B", "4", 4}}},
        EnvFileCase{"double quotes: \\\" \\\\ \\` \\$ are escapes",
                    "A=\"q\\\" b\\\\s t\\` d\\$HOME\"\n",
                    {{"A", "q\" b\\s t` d$HOME", 1}}},
        EnvFileCase{"double quotes: other backslashes kept with their character",
                    "A=\"C:\\dir\\n\\'x\\q\"\n",
                    {{"A", "C:\\dir\\n\\'x\\q", 1}}},
        EnvFileCase{"double quotes: single quotes and $ inside kept",
                    "A=\"it's $X\"\n",
                    {{"A", "it's $X", 1}}},
        EnvFileCase{"double quotes: backslash-newline continues, the newline dropped",
                    "A=\"one \\\ntwo\"\nB=3\n",
                    {{"A", "one two", 1}, {"B", "3", 3}}},
        EnvFileCase{"double quotes span lines",
                    "A=\"one\ntwo\"\nB=3\n",
                    {{"A", "one\ntwo", 1}, {"B", "3", 3}}},
        EnvFileCase{"unquoted: backslash-newline continues, the newline dropped",
                    "A=one \\\n two\nB=3\n",
                    {{"A", "one  two", 1}, {"B", "3", 3}}},
        EnvFileCase{"unquoted: a backslash keeps the character after it, also a blank at the end",
                    "A=a\\b\\\\c\\$d\\ \nB=\\  x\n",
                    {{"A", "ab\\c$d ", 1}, {"B", "  x", 2}}},
        EnvFileCase{"unquoted: quotes after the first character kept",
                    "A=it's \"x\"\n",
                    {{"A", "it's \"x\"", 1}}},
        EnvFileCase{"quoted parts joined", "A='a b'\"c d\"e\n", {{"A", "a bc de", 1}}},
        EnvFileCase{"the last line without a line end",
                    "A=1\nB=two words",
                    {{"A", "1", 1}, {"B", "two words", 2}}},
        EnvFileCase{"the last line quoted, without a line end",
                    "A='x y'\nB=\"z\"",
                    {{"A", "x y", 1}, {"B", "z", 2}}},
        EnvFileCase{"the last line an empty value, without a line end", "A=", {{"A", "", 1}}},
        // A backslash as the very last byte of the file (no line end after
        // it) ends the assignment, as systemd takes it: A=x.
        EnvFileCase{"the last line ends in a backslash, without a line end",
                    "B=1\nA=x\\",
                    {{"B", "1", 1}, {"A", "x", 2}}},
        // In a CRLF file a value ending in a backslash keeps no CR: a CR
        // ends a line for systemd as well as a line feed.
        EnvFileCase{"CRLF file: a backslash before the CR LF keeps no CR in the value",
                    "A=one\\\r\nB=2\r\n",
                    {{"A", "one", 1}, {"B", "2", 2}}},
        // A comment line that ends in a backslash does not swallow the next
        // line: systemd.exec(5) ignores only lines that begin with # or ;,
        // and systemd reads the next line as its own since v254 (252, in
        // Debian 12, swallowed it).
        EnvFileCase{"a comment ending in a backslash does not hide the next line",
                    "# a note \\\nA=1\n",
                    {{"A", "1", 2}}},
        EnvFileCase{"a line with no '='", "A=1\nnonsense\nB=2\n", {{"A", "1", 1}}, 2},
        EnvFileCase{
            "a name alone on the last line, without a line end", "A=1\nB", {{"A", "1", 1}}, 2},
        EnvFileCase{"the error line counted in physical lines after a continued line",
                    "A=one\\\ntwo\nBAD\n",
                    {{"A", "onetwo", 1}},
                    3},
        EnvFileCase{"the error line after a double-quoted value over lines",
                    "# c\nA=\"x\\\ny\nz\"\nBAD\n",
                    {{"A", "xy\nz", 2}},
                    5},
        EnvFileCase{"the error line after a single-quoted value over lines",
                    "A='x\ny'\n\nBAD\n",
                    {{"A", "x\ny", 1}},
                    4},
        EnvFileCase{"the error line in a CRLF file", "A=1\r\n\r\nBAD\r\n", {{"A", "1", 1}}, 3}));

// An unterminated quote: systemd takes the rest of the file as the value; an
// error at the quote's line would do too. Dropping the assignment without a
// word does not: the setting would silently be its default.
// A quote left open takes the rest of the file, as systemd has it, rather
// than losing the setting unseen.
TEST(KitEnvFileQuote, UnterminatedQuoteIsNotDroppedUnseen) {
  // In the first two rows the line C=3 follows the open quote, so it must end up inside A's value
  // and not as an assignment of its own. The last row ends straight after the value, with no line
  // end to take in.
  const struct {
    std::string text;
    std::string systemdValue;
  } cases[] = {
      {"B=1\nA='abc\nC=3\n", "abc\nC=3\n"},
      {"B=1\nA=\"abc\nC=3\n", "abc\nC=3\n"},
      {"B=1\nA='abc", "abc"},
  };
  for (const auto& c : cases) {
    const EnvFileResult result = ParseEnvironmentFile(c.text);
    const bool systemds =
        result.errorLine == 0 &&
        result.assignments == Assignments{{"B", "1", 1}, {"A", c.systemdValue, 2}};
    const bool error = result.errorLine == 2;
    EXPECT_TRUE(systemds || error)
        << ::testing::PrintToString(c.text) << " gave error line " << result.errorLine << " and "
        << ::testing::PrintToString(result.assignments);
  }
}

// --- the settings as a run sees them ---------------------------------------

using Environment = std::map<std::string, std::string>;

// Runs ReadKitSettings() with a lookup in the given map in place of the process's environment, so
// a variable set on the machine that runs the tests cannot reach them through it. A name that is
// absent gives nullopt, while one mapped to "" gives an empty string; the settings treat the two
// differently, so the lookup must not merge them.
KitSettingsResult Read(const Environment& environment) {
  return ReadKitSettings([&environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

// Turns a name into its position, which KitSettingNames, KitDefaultValues and KitSettings::values
// share. An unknown name marks the test as failed but still returns 0, so the caller goes on with
// a usable index.
std::size_t IndexOf(const std::string& name) {
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    if (name == KitSettingNames[i]) return i;
  }
  ADD_FAILURE() << "no setting " << name;
  return 0;
}

// Gives each source something to win: VELDRO_TICCFG is in both the file and the environment,
// VELDRO_SPOOL is in the environment only, VELDRO_FBP and VELDRO_LOG are in the file only, and the
// remaining names are left to their defaults. The loop then goes through every setting, so one
// added later is checked against its default without a change here.
TEST(KitSettings, EnvironmentOverFileOverDefault) {
  ScratchDir dir;
  const std::string conf = dir / "veldro.conf";
  WriteFile(conf,
            "# the kit's settings\n"
            "VELDRO_TICCFG=/file/TIC.CFG\n"
            "VELDRO_FBP='/file/fbp -v'\n"
            "VELDRO_LOG=/file/first.log\n"
            "VELDRO_LOG=/file/second.log\n");
  const KitSettingsResult result =
      Read({{"VELDRO_CONF", conf}, {"VELDRO_TICCFG", "/env/TIC.CFG"}, {"VELDRO_SPOOL", ""}});
  // An assertion that ends the test, since the next line dereferences the optional.
  ASSERT_TRUE(result.settings.has_value()) << result.error;
  const KitSettings& settings = *result.settings;
  EXPECT_EQ(settings.conf, conf);
  // Must hold before the loop, which indexes `values` by the position of each name.
  ASSERT_EQ(settings.values.size(), KitSettingCount);
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    const std::string name = KitSettingNames[i];
    const KitSetting& setting = settings.values[i];
    SCOPED_TRACE(name);
    if (name == "VELDRO_TICCFG") {
      EXPECT_EQ(setting.value, "/env/TIC.CFG");
      EXPECT_EQ(setting.from, KitSetting::From::Environment);
    } else if (name == "VELDRO_SPOOL") {
      // Set, though empty: the environment still wins.
      EXPECT_EQ(setting.value, "");
      EXPECT_EQ(setting.from, KitSetting::From::Environment);
    } else if (name == "VELDRO_FBP") {
      EXPECT_EQ(setting.value, "/file/fbp -v");
      EXPECT_EQ(setting.from, KitSetting::From::File);
      EXPECT_EQ(setting.line, 3);
    } else if (name == "VELDRO_LOG") {
      EXPECT_EQ(setting.value, "/file/second.log");
      EXPECT_EQ(setting.from, KitSetting::From::File);
      EXPECT_EQ(setting.line, 5);
    } else {
      EXPECT_EQ(setting.value, KitDefaultValues[i]);
      EXPECT_EQ(setting.from, KitSetting::From::Default);
    }
    // Compares addresses: Get() must hand out the stored value itself, not a copy or an equal
    // string found elsewhere.
    EXPECT_EQ(&settings.Get(name), &setting.value);
  }
  // Neither the file nor the environment sets the wait, so this is the default after its
  // conversion to a number.
  EXPECT_EQ(settings.lockWait, 600U);
}

// A file that does not exist counts as an empty one: the environment and the defaults still apply,
// and `conf` still names the path that was looked for.
TEST(KitSettings, MissingFileIsNoError) {
  ScratchDir dir;
  const KitSettingsResult result =
      Read({{"VELDRO_CONF", dir / "none.conf"}, {"VELDRO_WORK", "/env/work"}});
  ASSERT_TRUE(result.settings.has_value()) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.settings->conf, dir / "none.conf");
  EXPECT_EQ(result.settings->Get("VELDRO_WORK"), "/env/work");
  const std::size_t inbound = IndexOf("VELDRO_INBOUND");
  EXPECT_EQ(result.settings->values[inbound].value, KitDefaultValues[inbound]);
  EXPECT_EQ(result.settings->values[inbound].from, KitSetting::From::Default);
}

// A folder stands where the file should be. The path exists but cannot be read as a file, and that
// must not pass for the harmless case of a missing file above.
TEST(KitSettings, UnreadableFileIsAnError) {
  ScratchDir dir;
  const KitSettingsResult result = Read({{"VELDRO_CONF", dir.path().string()}});
  EXPECT_FALSE(result.settings.has_value());
  EXPECT_NE(result.error.find(dir.path().string()), std::string::npos) << result.error;
}

// The error names the file and the line, as "FILE line N: ...".
void ExpectLineError(const KitSettingsResult& result, const std::string& conf, int line,
                     const std::string& mentioned) {
  EXPECT_FALSE(result.settings.has_value());
  const std::string where = conf + " line " + std::to_string(line) + ": ";
  // substr() cuts to the length of the expected start, so an error shorter than that compares
  // unequal instead of throwing, and the text after the colon stays free to change.
  EXPECT_EQ(result.error.substr(0, where.size()), where) << result.error;
  EXPECT_NE(result.error.find(mentioned), std::string::npos) << result.error;
}

// Every line error reads "FILE line N: ...".
TEST(KitSettings, UnknownNameNamesItsLine) {
  ScratchDir dir;
  const std::string conf = dir / "veldro.conf";
  WriteFile(conf, "VELDRO_TOSS=htick toss\n\nVELDRO_TOSSS=typo\n");
  ExpectLineError(Read({{"VELDRO_CONF", conf}}), conf, 3, "VELDRO_TOSSS");
}

TEST(KitSettings, LineWithoutAssignmentNamesItsLine) {
  ScratchDir dir;
  const std::string conf = dir / "veldro.conf";
  WriteFile(conf, "VELDRO_SPOOL=/s\\\n/pool\nVELDRO_TOSS\n");
  ExpectLineError(Read({{"VELDRO_CONF", conf}}), conf, 3, "NAME=value");
}

TEST(KitSettings, BadLockWaitInFileNamesItsLine) {
  // Only plain decimal digits from 0 to 86400 pass, and an empty value is an error, not a request
  // for the default. 86401 is one too many. 4294967896 is 2^32 + 600, which would shrink to an
  // acceptable 600 if it were cut to 32 bits, and the last value does not fit in 64 bits either.
  for (const char* value : {"", "abc", "-1", "+5", " 5x", "1e3", "600s", "0x10", "86401", "100000",
                            "4294967896", "99999999999999999999"}) {
    SCOPED_TRACE(value);
    ScratchDir dir;
    const std::string conf = dir / "veldro.conf";
    WriteFile(conf, std::string("VELDRO_WORK=/w\n# wait\nVELDRO_LOCK_WAIT='") + value + "'\n");
    ExpectLineError(Read({{"VELDRO_CONF", conf}}), conf, 3, "VELDRO_LOCK_WAIT");
  }
}

TEST(KitSettings, BadLockWaitInEnvironmentIsNamed) {
  ScratchDir dir;
  // There is no file here and so no line to point to; the error shows the name and the value as
  // NAME=value instead.
  const KitSettingsResult result =
      Read({{"VELDRO_CONF", dir / "none.conf"}, {"VELDRO_LOCK_WAIT", "86401"}});
  EXPECT_FALSE(result.settings.has_value());
  EXPECT_NE(result.error.find("VELDRO_LOCK_WAIT=86401"), std::string::npos) << result.error;
}

TEST(KitSettings, LockWaitFromZeroToADay) {
  // A null `file` means that no file is written, and a null `environment` that the variable is not
  // set. "0600" must be read as decimal 600; taken as octal it would be 384.
  const struct {
    const char* file;
    const char* environment;
    unsigned long wait;
  } cases[] = {
      {"0", nullptr, 0},
      {"86400", nullptr, MaxLockWait},
      {"0600", nullptr, 600},
      {nullptr, "0", 0},
      {nullptr, "86400", MaxLockWait},
      // The environment wins, so the file's bad value is never used.
      {"never", "7", 7},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    Environment environment{{"VELDRO_CONF", dir / "veldro.conf"}};
    if (c.file != nullptr) {
      WriteFile(dir / "veldro.conf", std::string("VELDRO_LOCK_WAIT=") + c.file + "\n");
    }
    if (c.environment != nullptr) environment["VELDRO_LOCK_WAIT"] = c.environment;
    const KitSettingsResult result = Read(environment);
    ASSERT_TRUE(result.settings.has_value()) << result.error;
    EXPECT_EQ(result.settings->lockWait, c.wait);
  }
}

// --- values written back -------------------------------------------------

TEST(KitConfValue, BareOnlyWhenNothingNeedsQuoting) {
  // None of these punctuation marks calls for quotes, so a path list or an address is written as
  // it is.
  EXPECT_EQ(ConfValue("/usr/local/bin:/usr/bin,a@b+c=d-e_f.g"),
            "/usr/local/bin:/usr/bin,a@b+c=d-e_f.g");
  // The blank is enough to require double quotes. Inside them, the double quote, the dollar sign,
  // the backtick and the backslash each get a backslash, the same four that the parser undoes.
  EXPECT_EQ(ConfValue("a\"b$c`d\\e f"), "\"a\\\"b\\$c\\`d\\\\e f\"");
  EXPECT_EQ(ConfValue(""), "\"\"");
}

// ConfValue() and ParseEnvironmentFile() have to be each other's inverse, so a change to the
// quoting in one needs its counterpart in the other. The values are those the parser would
// otherwise alter: blanks at the ends, a leading comment sign, an opening quote, a CR at the end,
// and a backslash before a line end, which unescaped would be dropped as a continuation.
TEST(KitConfValue, ReadsBackAsItWas) {
  for (const char* raw : {"",
                          " ",
                          "  lead and trail  ",
                          "\ttab\t",
                          "htick -c '/etc/ftn/htick cfg' toss",
                          "say \"hi\"",
                          "$HOME/$(id)",
                          "`id`",
                          "C:\\VELDRO\\BIN\\",
                          "\\",
                          "\\\\n",
                          "# not a comment",
                          "; nor this",
                          "a # b",
                          "'",
                          "'\"'",
                          "=",
                          "=x",
                          "one\ntwo",
                          "cr\r",
                          "\\\n",
                          "\xc3\xa9t\xc3\xa9",
                          "/plain/path"}) {
    const std::string value = raw;
    const std::string text = "VELDRO_TOSS=" + ConfValue(value) + "\n";
    const EnvFileResult read = ParseEnvironmentFile(text);
    EXPECT_EQ(read.errorLine, 0) << ::testing::PrintToString(text);
    EXPECT_EQ(read.assignments, (Assignments{{"VELDRO_TOSS", value, 1}}))
        << ::testing::PrintToString(text);
  }
}

// --- the inbound list -------------------------------------------------------

TEST(KitFolderList, SplitsAtTheSeparatorAndDropsEmptyParts) {
  // Building the inputs from the platform's own separator lets one table serve both platforms.
  // With ':' the fifth row is ":/a::/b:" and gives /a and /b. Blanks belong to a folder's name and
  // are not trimmed.
  const std::string s(1, FolderListSeparator);
  // The other platform's separator is part of a name: "C:\inb" on Windows,
  // "a;b" on POSIX.
  const std::string other(1, FolderListSeparator == ':' ? ';' : ':');
  const struct {
    std::string value;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {s + s, {}},
      {"/inb", {"/inb"}},
      {"/inb" + s + "/inb2", {"/inb", "/inb2"}},
      {s + "/a" + s + s + "/b" + s, {"/a", "/b"}},
      {" my inb " + s + "/x y", {" my inb ", "/x y"}},
      {"/a" + other + "b" + s + "/c", {"/a" + other + "b", "/c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderList(c.value), c.folders) << ::testing::PrintToString(c.value);
  }
}

// --- the summary line's lists ----------------------------------------------

TEST(KitSummaryList, SortedIgnoringCase) {
  // An empty list still gives a word, so the summary line never has a gap in that place.
  EXPECT_EQ(SummaryList({}), "none");
  EXPECT_EQ(SummaryList({"utilities"}), "utilities");
  // Plain byte order would put the capitals first: BBS, Games, apps, utilities.
  EXPECT_EQ(SummaryList({"utilities", "Games", "apps", "BBS"}), "apps, BBS, Games, utilities");
}

TEST(KitSummaryList, CutAfterTheLengthWithTheNumberLeft) {
  std::vector<std::string> tags;
  std::string shown;
  // Builds ATAG, BTAG and so on, exactly SummaryListLength of them. Each goes to the front of
  // `tags`, so the input runs backwards while `shown` runs in order, and only a list that is
  // really sorted can match. The steps below need these letters to come before x, which holds for
  // a SummaryListLength of up to 23.
  for (char c = 'A'; c < static_cast<char>('A' + SummaryListLength); ++c) {
    tags.insert(tags.begin(), std::string(1, c) + "TAG");
    shown += (shown.empty() ? "" : ", ") + std::string(1, c) + "TAG";
  }
  EXPECT_EQ(SummaryList(tags), shown);  // just the length: nothing left out
  tags.insert(tags.begin(), "ztag");
  // One tag over the length is already replaced by the count; it sorts last, so the ones shown do
  // not change.
  EXPECT_EQ(SummaryList(tags), shown + " and 1 more");
  tags.insert(tags.begin(), "Ytag");
  tags.insert(tags.begin(), "xtag");
  EXPECT_EQ(SummaryList(tags), shown + " and 3 more");
  // The first ones in order are shown, wherever they stood.
  tags.push_back("0TAG");
  // A digit sorts before the letters, so 0TAG takes the first place and pushes out the last
  // letter's tag, which the cut at the last comma removes from `shown`. Left out are that tag,
  // xtag, Ytag and ztag: 4.
  EXPECT_EQ(SummaryList(tags), "0TAG, " + shown.substr(0, shown.rfind(',')) + " and 4 more");
}

TEST(KitSummaryList, ControlBytesOfARemoteNodeShown) {
  // Each control byte comes out as \x and two capital hex digits, while the printable rest, such
  // as "[2J", stays. C2 9B is the UTF-8 form of the control character U+009B, so both its bytes
  // are written out. The literal for D is split because E is a hex digit and would otherwise be
  // read as part of the escape before it.
  EXPECT_EQ(SummaryList({"EVIL\x1b[2J", "A\x7f", "B\r\nC",
                         "D\xc2\x9b"
                         "E"}),
            "A\\x7F, B\\x0D\\x0AC, D\\xC2\\x9BE, EVIL\\x1B[2J");
}

}  // namespace
}  // namespace veldro
