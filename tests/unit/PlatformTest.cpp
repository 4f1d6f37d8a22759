/*
 * Checks the platform layer from outside: how names, words, paths and text are judged or
 * rewritten, then how directories are searched and files are opened and read. The first tests are
 * pure tables, each row holding an input and the result it must give. Where the systems differ, a
 * row or table exists for each and OnWindows picks one at run time, so both are compiled
 * everywhere but only one is checked. The tests that touch the disk build what they need in a
 * ScratchDir of their own and share no state.
 */
#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "base/ChunkReader.h"
#include "platform/BatchWord.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextForm.h"

namespace veldro {
namespace {

TEST(Wildcard, MatchesIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // The pattern must cover the whole name: "x.TIC.bak" fails for what follows the match, "xTIC"
  // for its missing dot. A star may stand for nothing, as ".TIC" shows, while a question mark
  // needs one character, so "a" does not match "a?".
  const std::vector<Case> cases = {
      {"A1B2C3D4.TIC", "*.TIC", true},
      {"a1b2c3d4.tic", "*.TIC", true},
      {".TIC", "*.TIC", true},
      {"x.TIC.bak", "*.TIC", false},
      {"notes.ticket", "*.TIC", false},
      {"xTIC", "*.TIC", false},
      {"a.b.TIC", "*.TIC", true},
      {"ab", "a?", true},
      {"a", "a?", false},
      {"abc", "*", true},
      {"", "*", true},
      {"aXbXc", "a*b*c", true},
      {"aXbXd", "a*b*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// The table of BatchWord.h for the interpreter of this platform's batch files.
TEST(BatchWord, WritesEachWordForTheInterpreter) {
  struct Case {
    std::string word;
    // No value means that the word cannot be written for the interpreter at all, which is not the
    // same as an empty word: that one is written as a pair of quotes.
    std::optional<std::string> written;
  };
  // Inside single quotes sh takes each character as it is, except the quote itself. That one
  // closes the quoting, is written as \' and opens it again, so It's becomes 'It'\''s'.
  const std::vector<Case> sh = {
      {"Games", "Games"},
      {"/bbs/max/AREA.DAT", "/bbs/max/AREA.DAT"},
      {"100%_a+b=c:d,e@f", "100%_a+b=c:d,e@f"},
      {"Under-score.v2", "Under-score.v2"},
      {"My  Files", "'My  Files'"},
      {"Games&Fun", "'Games&Fun'"},
      {"It's | $(touch x)", "'It'\\''s | $(touch x)'"},
      {"a;b>c", "'a;b>c'"},
      {"''", "''\\'''\\'''"},
      {"`date`", "'`date`'"},
      {"~root", "'~root'"},
      {"Games$HOME", "'Games$HOME'"},  // bare, sh would put its home in
      {"*.zip", "'*.zip'"},
      {"back\\slash", "'back\\slash'"},
      {"tab\there", "'tab\there'"},
      {"line\nend", "'line\nend'"},
      {"caf\xE9", "'caf\xE9'"},
      {"", "''"},
  };
  const std::vector<Case> cmd = {
      {"Games", "Games"},
      {"C:\\MAX\\AREA.DAT", "C:\\MAX\\AREA.DAT"},
      {"My  Files", "\"My  Files\""},
      {"Games&echo x>PWN.txt", "\"Games&echo x>PWN.txt\""},
      {"a|b", "\"a|b\""},
      {"a<b", "\"a<b\""},
      {"a^b", "\"a^b\""},
      {"(x)", "\"(x)\""},
      {"Hey!", "\"Hey!\""},
      {"100%", "100%%"},
      {"%TEMP%", "%%TEMP%%"},
      {"50% off", "\"50%% off\""},
      {"C:\\My BBS\\", "\"C:\\My BBS\\\\\""},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"Com,ma", "\"Com,ma\""},  // cmd.exe splits a batch program's parameters at , ; =
      {"Semi;colon", "\"Semi;colon\""},
      {"Eq=ual", "\"Eq=ual\""},
      {"It's", "It's"},
      {"say \"hi\"", std::nullopt},
      {"tab\there", std::nullopt},
      {"line\r\nend", std::nullopt},
      {"del\x7F", std::nullopt},
      {"", "\"\""},
  };
  for (const Case& c : veldro::testing::OnWindows ? cmd : sh)
    EXPECT_EQ(BatchWord(c.word), c.written) << c.word;
}

// The program word is the first sh reads: an assignment or a reserved word
// there would not start the program.
TEST(BatchProgramWord, QuotesWhatShWouldNotTakeForACommandsName) {
  struct Case {
    std::string word;
    std::string sh;
  };
  // Reserved words count only whole and in lower case, so "iffy" and "IF" stay bare. An equals
  // sign brings quotes here, though BatchWord leaves it bare for sh in a later word.
  const std::vector<Case> cases = {
      {"./FBP", "./FBP"}, {"FBP", "FBP"},     {"if", "'if'"},         {"A=B", "'A=B'"},
      {"then", "'then'"}, {"done", "'done'"}, {"coproc", "'coproc'"}, {"time", "'time'"},
      {"iffy", "iffy"},   {"IF", "IF"},       {"a b", "'a b'"},       {"/x/=y", "'/x/=y'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchProgramWord(c.word), veldro::testing::OnWindows ? BatchWord(c.word) : c.sh)
        << c.word;
  }
}

// A directory without a match is an empty search; one that is missing or
// is no directory is a search that failed, and says why.
// A path names its place by the current folder unless the system reads it
// as absolute: POSIX, one that begins with '/', "//host" too; Windows, a
// drive and its separator, or two separators of either kind (a UNC path).
TEST(PathDependsOnCurrentFolder, AsTheSystemReadsThePath) {
  struct Case {
    const char* path;
    bool posix;
    bool windows;
  };
  // On Windows "/bbs/files" lacks a drive and so depends on the current one, and "C:bbs" starts
  // from the current folder of drive C. A POSIX system takes a backslash as an ordinary character
  // of a name, which makes "\\host\files" relative there.
  const Case cases[] = {
      {"/bbs/files", false, true},      {"//host/files", false, false},
      {"\\\\host\\files", true, false}, {"\\/host\\files", true, false},
      {"/\\host/files", false, false},  {"C:\\bbs", true, false},
      {"C:/bbs", true, false},          {"C:bbs", true, true},
      {"bbs/files", true, true},        {"", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathDependsOnCurrentFolder(c.path), veldro::testing::OnWindows ? c.windows : c.posix)
        << c.path;
  }
}

TEST(InTextForm, EachLineEndAsATextFileHoldsIt) {
  const std::string end = veldro::testing::FileLineEnd;
  // An empty line keeps its own line end, hence two in a row. Only '\n' is turned into the
  // platform's line end; the lone '\r' in the next case stays as it is.
  EXPECT_EQ(InTextForm("AREA /f/a A\n\nAREA /f/b B\n"),
            "AREA /f/a A" + end + end + "AREA /f/b B" + end);
  EXPECT_EQ(InTextForm("no line end\r"), "no line end\r");
  EXPECT_EQ(InTextForm(""), "");
}

TEST(FileSearch, TellsNoMatchFromADirectoryThatCannotBeRead) {
  veldro::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "empty");
  std::filesystem::create_directories(dir.path() / "other");
  veldro::testing::WriteFile(dir / "other/NOTES.TXT", "");
  std::filesystem::create_directories(dir.path() / "some");
  veldro::testing::WriteFile(dir / "some/ONE.TIC", "");
  veldro::testing::WriteFile(dir / "some/TWO.TIC", "");
  // A plain file used below in the place of a directory, to get ENOTDIR rather than ENOENT.
  veldro::testing::WriteFile(dir / "file", "");
  struct Case {
    std::string directory;
    int found;
    int error;
  };
  const std::vector<Case> cases = {
      {"empty", 0, 0},
      {"other", 0, 0},
      {"some", 2, 0},
      {"missing", 0, ENOENT},
      {"missing/deeper", 0, ENOENT},
      {"file", 0, ENOTDIR},
  };
  for (const Case& c : cases) {
    const std::string pattern = dir / c.directory + veldro::testing::Sep + "*.TIC";
    FileSearch search;
    std::string name;
    int found = 0;
    // Both calls return false at the end of the matches and on a failure alike, so only Error()
    // after the loop tells an empty search from a failed one.
    for (bool more = search.FindFirst(pattern, name); more; more = search.FindNext(name)) ++found;
    EXPECT_EQ(found, c.found) << c.directory;
    EXPECT_EQ(search.Error(), c.error) << c.directory;
  }
}

#if !defined(_WIN32)
TEST(FileSearch, UnreadableDirectoryIsAFailedSearch) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory; the end-to-end test covers it";
  veldro::testing::ScratchDir dir;
  const std::filesystem::path locked = dir.path() / "locked";
  std::filesystem::create_directories(locked);
  veldro::testing::WriteFile((locked / "ONE.TIC").string(), "");
  // Taken away only after ONE.TIC is in place, since nothing could be created in the directory
  // afterwards.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  FileSearch search;
  std::string name;
  EXPECT_FALSE(search.FindFirst((locked / "*.TIC").string(), name));
  EXPECT_EQ(search.Error(), EACCES);
  // Given back so that the directory can be listed and emptied again. The checks above are EXPECT,
  // not ASSERT, so this line is reached even when they fail.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}
#endif

// A regular file ends at its first short read; whatever the file's size,
// the chunks are those of reading on until a read delivers nothing.
TEST(ReadOnlyFile, RegularFileReadsTheSameChunks) {
  veldro::testing::ScratchDir dir;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{16384}, std::size_t{40000}}) {
    std::string bytes;
    // Each line is 36 letters and a line end, well under the 98 asked for below. A size of 100
    // gives chunks of 37, 37 and 26, the last without a line end.
    for (std::size_t i = 0; i < size; ++i)
      bytes += (i % 37 == 36) ? '\n' : static_cast<char>('a' + i % 26);
    const std::string path = dir / ("f" + std::to_string(size));
    veldro::testing::WriteFile(path, bytes);
    std::vector<std::string> plain, whole;
    // The first round opens the file plainly and fills `plain`, the second opens it as a regular
    // file and fills `whole`. Open does not touch `regular`, which therefore stays false in the
    // first.
    for (const bool known : {false, true}) {
      ReadOnlyFile file;
      bool regular = false;
      ASSERT_TRUE(known ? file.OpenRegular(path, regular) : file.Open(path));
      EXPECT_EQ(regular, known);
      EXPECT_FALSE(file.IsDirectory());
      ChunkReader<ReadOnlyFile> reader(file);
      std::string_view chunk;
      while (reader.Next(98, chunk)) (known ? whole : plain).emplace_back(chunk);
    }
    EXPECT_EQ(whole, plain) << size;
    // Equal chunks alone would not show bytes that both ways lose, so the joined text is held
    // against what was written.
    std::string joined;
    for (const std::string& chunk : whole) joined += chunk;
    EXPECT_EQ(joined, bytes) << size;
  }
}

// A file opened as a regular one is kept only when it is one.
TEST(ReadOnlyFile, OpenRegularKeepsRegularFilesOnly) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(dir / "file", "text\n");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    bool opened;
    bool regular;
  };
  std::vector<Case> cases = {
      {dir / "file", true, true}, {dir / "folder", true, false}, {dir / "missing", false, false}};
  if (!veldro::testing::OnWindows) cases.push_back({"/dev/null", true, false});
  for (const Case& c : cases) {
    ReadOnlyFile file;
    // Starts as the opposite of what is expected, so that a call which leaves it unset fails the
    // check.
    bool regular = !c.regular;
    EXPECT_EQ(file.OpenRegular(c.path, regular), c.opened) << c.path;
    if (!c.opened) continue;
    EXPECT_EQ(regular, c.regular) << c.path;
    char buffer[16];
    // "text\n" is five bytes. A file that is not regular counts as opened but is not kept, so its
    // read fails with -1; /dev/null, if kept, would give 0.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), c.regular ? 5 : -1) << c.path;
  }
}

// Open by itself does not turn a directory away where the system lets one be opened, so a caller
// has to ask IsDirectory before reading.
TEST(ReadOnlyFile, DirectoryOpensButSaysSo) {
  veldro::testing::ScratchDir dir;
  ReadOnlyFile file;
  if (!file.Open(dir.path().string())) GTEST_SKIP() << "this platform refuses to open a directory";
  EXPECT_TRUE(file.IsDirectory());
}

}  // namespace
}  // namespace veldro
