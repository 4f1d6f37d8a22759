#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MemorySource.h"
#include "base/ChunkReader.h"
#include "base/LineSkip.h"
#include "base/Text.h"

namespace veldro {
namespace {

TEST(CaseRules, FoldOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringCase("Area", "aREA"));
  EXPECT_FALSE(EqualsIgnoringCase("Area", "Areas"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC4rea", "\xE4rea"));  // Latin-1 letters stay as they are
  std::string text = "c:\\files\\\xE4_util";
  UpperCase(text);
  EXPECT_EQ(text, "C:\\FILES\\\xE4_UTIL");
  EXPECT_EQ(FoldCase('@'), '@');
  EXPECT_EQ(FoldCase('['), '[');
  EXPECT_TRUE(EndsWithIgnoringCase("C:\\BBS\\FB.CMD", ".cmd"));
  EXPECT_FALSE(EndsWithIgnoringCase("cmd", ".cmd"));
  EXPECT_EQ(FoldedHash{}("Utils"), FoldedHash{}("UTILS"));
}

TEST(CaseRules, CompareFoldsBeforeComparing) {
  // Folding to lower case puts '_' (0x5F) before the letters, not after them.
  EXPECT_LT(CompareIgnoringCase("_X", "a"), 0);
  EXPECT_LT(CompareIgnoringCase("beta", "Gamma"), 0);
  EXPECT_LT(CompareIgnoringCase("Gamma", "UTIL"), 0);
  EXPECT_LT(CompareIgnoringCase("UTIL", "UTILS"), 0);
  EXPECT_EQ(CompareIgnoringCase("Utils", "uTILS"), 0);
  EXPECT_GT(CompareIgnoringCase("\xE4", "z"), 0);  // bytes compare unsigned
}

TEST(SplitWord, SkipsLeadingDelimitersAndConsumesTheOneAfter) {
  std::string_view rest = "  AREA\tC:\\X UTIL\r\n";
  EXPECT_EQ(SplitWord(rest, " \r\n\t"), "AREA");
  EXPECT_EQ(rest, "C:\\X UTIL\r\n");
  EXPECT_EQ(SplitWord(rest, " \t"), "C:\\X");
  EXPECT_EQ(SplitWord(rest, " \r\n\t"), "UTIL");
  EXPECT_EQ(rest, "\n");
  EXPECT_EQ(SplitWord(rest, " \r\n\t"), "");
  EXPECT_EQ(SplitWord(rest, " \r\n\t"), "");
}

TEST(StripTrailingSeparator, RemovesOneSeparatorAndKeepsTheCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c:\\files\\util\\", "c:\\files\\util"},
      {"C:\\", "C:"},
      {"/bbs/Util/", "/bbs/Util"},
      {"/bbs/util//", "/bbs/util/"},
      {"x\\\\", "x\\"},
      {"/", ""},
      {"./files", "./files"},
      {"", ""},
  };
  for (const auto& [given, expected] : cases) {
    std::string dir = given;
    StripTrailingSeparator(dir);
    EXPECT_EQ(dir, expected) << given;
    EXPECT_EQ(WithoutTrailingSeparator(given), expected) << given;
  }
}

TEST(SplitWords, EveryWordInOrderAndNoEmptyOnes) {
  EXPECT_EQ(SplitWords("AREA.DAT  Games Utils ", SpaceOnly),
            (std::vector<std::string>{"AREA.DAT", "Games", "Utils"}));
  EXPECT_EQ(SplitWords(";C:\\BIN;;D:\\X;", ";"), (std::vector<std::string>{"C:\\BIN", "D:\\X"}));
  EXPECT_TRUE(SplitWords("   ", SpaceOnly).empty());
}

// Texts equal ignoring case hash alike, whatever their length (the hash
// takes eight bytes at a time); the ones below also hash apart.
TEST(FoldedHash, EqualIgnoringCaseHashesAlike) {
  const std::vector<std::pair<std::string, std::string>> alike = {
      {"", ""},
      {"Utils", "UTILS"},
      {"/bbs/files/echo1000", "/BBS/FILES/ECHO1000"},
      {"c:\\Files\\Util", "C:\\FILES\\UTIL"},
      {"12345678", "12345678"},
      {"abcdefghABCDEFGHz", "ABCDEFGHabcdefghZ"},
  };
  for (const auto& [left, right] : alike) {
    EXPECT_TRUE(FoldedEqual{}(left, right)) << left;
    EXPECT_EQ(FoldedHash{}(left), FoldedHash{}(right)) << left;
  }
  const std::vector<std::pair<std::string, std::string>> apart = {
      {"/bbs/files/echo1000", "/bbs/files/echo1001"},
      {"a", std::string("a\0", 2)},
      {"abcdefgh", "abcdefgi"},
      {"/BBS/FILES/ECHO1000", "/BBS/FILES/ECHO1000/"},
  };
  for (const auto& [left, right] : apart) {
    EXPECT_FALSE(FoldedEqual{}(left, right)) << left;
    EXPECT_NE(FoldedHash{}(left), FoldedHash{}(right)) << left;
  }
}

// The chunks of `bytes` as fgets into a buffer of maxChars + 1 and strlen
// see them: the behaviour the reader keeps.
std::vector<std::string> StdioChunks(const std::string& bytes, std::size_t maxChars) {
  std::vector<std::string> chunks;
  std::FILE* stream = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::rewind(stream);
  std::vector<char> buffer(maxChars + 1);
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), stream) != nullptr) {
    chunks.emplace_back(buffer.data());
  }
  std::fclose(stream);
  return chunks;
}

// Every chunk; or, passing over, only those that may start with 'a'.
std::vector<std::string> ReaderChunks(const std::string& bytes, std::size_t maxChars,
                                      std::size_t step, bool passingOver = false) {
  veldro::testing::MemorySource source(bytes, step);
  ChunkReader<veldro::testing::MemorySource> reader(source);
  std::vector<std::string> chunks;
  std::string_view chunk;
  while (passingOver ? reader.NextThatMayStartWith(maxChars, 'a', chunk)
                     : reader.Next(maxChars, chunk)) {
    chunks.emplace_back(chunk);
  }
  return chunks;
}

TEST(ChunkReader, SplitsLongLinesAndStopsAtLineFeeds) {
  EXPECT_EQ(ReaderChunks("abcdefgh\r\nxy\n\nlast", 5, 3),
            (std::vector<std::string>{"abcde", "fgh\r\n", "xy\n", "\n", "last"}));
  EXPECT_EQ(ReaderChunks("", 5, 3), std::vector<std::string>{});
}

// A full chunk without its line feed goes on in the next; any other ends its line.
TEST(ChunkReader, OnlyAFullChunkWithoutItsLineFeedContinuesItsLine) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {std::string(8, 'x'), true},
      {std::string(7, 'x') + "\n", false},
      {std::string(7, 'x'), false},        // the end of the file, or a NUL that cut it short
      {std::string(7, 'x') + "\r", true},  // its line feed comes in the next
      {"", false},
  };
  for (const auto& [chunk, continues] : cases) {
    EXPECT_EQ(ContinuesItsLine(chunk, 8), continues) << chunk;
  }
}

TEST(ChunkReader, SameChunksAsStdioForEveryReadSize) {
  const std::vector<std::string> inputs = {
      "Area UTIL\r\nFile x.zip\r\n",
      std::string(250, 'x') + "\nAREA /a B\r\n",
      std::string("Area UTIL\0rest\r\n\0\nlast\0", 23),
      std::string(98, 'y') + "\n" + std::string(97, 'z') + "\n\n",
      std::string(70000, 'w') + "\nend",  // longer than the reader's buffer
  };
  for (const std::string& input : inputs) {
    for (const std::size_t maxChars : {std::size_t{1}, std::size_t{98}, std::size_t{118}}) {
      const auto expected = StdioChunks(input, maxChars);
      for (const std::size_t step :
           {std::size_t{1}, std::size_t{7}, std::size_t{99}, std::size_t{1} << 20}) {
        EXPECT_EQ(ReaderChunks(input, maxChars, step), expected) << maxChars << " " << step;
      }
    }
  }
}

// NextThatMayStartWith delivers the chunks of Next whose text is empty or
// begins with the letter in either case, a space or a NUL.
TEST(ChunkReader, PassesOverExactlyTheChunksThatCannotStartWithTheLetter) {
  // Short lines over several of the reader's blocks, now and then one that
  // begins with the letter, a space, a tab or a NUL.
  std::string inbound;
  for (int i = 0; i < 9000; ++i) {
    if (i % 97 == 0) inbound += "Area T" + std::to_string(i) + "\r\n";
    if (i % 101 == 0) inbound += "   area s\r\n";
    if (i % 499 == 0) inbound += "\tArea x\r\n";
    if (i % 1009 == 0) inbound += std::string("\0Area z\n", 8);
    inbound += i % 5 == 0 ? "Path 2:280/5 1766390400 Tue Dec 22 06:00:00 2026 UTC\r\n"
                          : "Seenby 2:280/" + std::to_string(i) + "\r\n";
  }
  // Lines about one chunk long, and longer ones whose later chunks begin
  // with the letter.
  std::string lengths;
  for (std::size_t n = 60; n < 200; ++n) {
    lengths += std::string(n, 'x') + (n % 3 == 0 ? "Area y\n" : "\n") + "Seenby 1\n";
  }
  // A line whose second chunk begins with the keyword, after short lines,
  // at every place against the stretches the reader looks at.
  std::string shifted;
  for (std::size_t shift = 0; shift < 130; ++shift) {
    for (int i = 0; i < 20; ++i) shifted += "Seenby 2:280/1\r\n";
    shifted += std::string(shift % 70, 'p') + "\n" + std::string(98, 'L') + "Area S\r\n";
  }
  const std::vector<std::string> inputs = {
      inbound,
      lengths,
      shifted,
      std::string(98, 'd') + "area A\r\n" + std::string(196, 'e') + " AREA B\n" + "Seenby 2\n",
      "Seenby 1\n" + std::string(60, 'f') + "\nggg   Area C\nArea D\n" + std::string(90, 'h'),
      "Seenby 1\nArea E",
  };
  for (const std::string& input : inputs) {
    for (const std::size_t maxChars : {std::size_t{40}, std::size_t{98}, std::size_t{118}}) {
      for (const std::size_t step :
           {std::size_t{1}, std::size_t{7}, std::size_t{99}, std::size_t{1} << 20}) {
        std::vector<std::string> expected;
        for (const std::string& chunk : ReaderChunks(input, maxChars, step)) {
          const auto folded = static_cast<char>(chunk.empty() ? ' ' : chunk.front() | 0x20);
          if (folded == 'a' || folded == ' ') expected.push_back(chunk);
        }
        EXPECT_EQ(ReaderChunks(input, maxChars, step, true), expected) << maxChars << " " << step;
      }
    }
  }
}

// Whatever a way of looking passes over is whole lines, each at most
// ShortLineChars long and beginning with a byte that may not start with
// 'a'; the plain and the wide way pass over the same; and over short
// lines of other letters they go nearly to the end.
TEST(PassOverShortLines, BothWaysPassOverOnlyWholeShortLinesThatCannotStartWithTheLetter) {
  std::string seenBy;
  for (int i = 0; i < 700; ++i) seenBy += "Seenby 2:280/" + std::to_string(i) + "\r\n";
  std::string nearTheLimit;  // lines of 93 to 98 bytes with their line feed
  for (std::size_t n = 92; n < 98; ++n) {
    for (int i = 0; i < 9; ++i) nearTheLimit += std::string(n, 'q') + "\n";
  }
  std::string starts;  // now and then a line that begins as an Area line may
  for (int i = 0; i < 400; ++i) {
    starts += "Path 2:280/5\r\n";
    if (i % 37 == 0) starts += "AREA X\r\n";
    if (i % 41 == 0) starts += "  area y\n";
    if (i % 43 == 0) starts += std::string("\0Area z\n", 8);
    if (i % 47 == 0) starts += "\tArea t\n";  // a tab: passed over
    if (i % 53 == 0) starts += std::string(150, 'L') + "Area S\n";
  }
  const auto mayStart = [](char c) {
    const auto folded = static_cast<char>(static_cast<unsigned char>(c) | 0x20);
    return folded == 'a' || folded == ' ';
  };
  for (const std::string& input : {seenBy, nearTheLimit, starts}) {
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t i = 0; i + 1 < input.size() && lineStarts.size() < 400; ++i) {
      if (input[i] == '\n') lineStarts.push_back(i + 1);
    }
    for (const std::size_t from : lineStarts) {
      const std::size_t plain =
          PassOverShortLines(input.data(), from, input.size(), 'a', Vectors::Plain);
      const std::size_t wide =
          PassOverShortLines(input.data(), from, input.size(), 'a', Vectors::Wide);
      ASSERT_EQ(plain, wide) << from;
      ASSERT_LE(from, plain);
      ASSERT_LE(plain, input.size());
      ASSERT_TRUE(plain == from || input[plain - 1] == '\n') << from;
      for (std::size_t line = from; line < plain;) {
        const std::size_t lineEnd = input.find('\n', line) + 1;
        ASSERT_LE(lineEnd - line, ShortLineChars) << line;
        ASSERT_FALSE(mayStart(input[line])) << line;
        line = lineEnd;
      }
    }
  }
  EXPECT_GT(PassOverShortLines(seenBy.data(), 0, seenBy.size(), 'a'), seenBy.size() - 256);
  EXPECT_GT(PassOverShortLines(seenBy.data(), 0, seenBy.size(), 'p'), seenBy.size() - 256);
  EXPECT_EQ(PassOverShortLines(seenBy.data(), 0, seenBy.size(), 's'), 0u);
}

TEST(DisplayText, ControlBytesAreWrittenAsHexAndNothingElseChanges) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Games", "Games"},
      {"Ga\x1b"
       "m\x07"
       "es",
       "Ga\\x1Bm\\x07es"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"line\r\nnext", "line\\x0D\\x0Anext"},
      {"tab\there", "tab\\x09here"},
      {"del\x7f", "del\\x7F"},
      {"\x1f \x20 ~", "\\x1F   ~"},
      {"caf\xc3\xa9 \x80\xff", "caf\xc3\xa9 \x80\xff"},  // 8-bit bytes stay
      {"a\\x1B", "a\\x1B"},                              // a backslash stays as it is
      // C1 controls written in UTF-8: both bytes shown; their neighbours stay.
      {"x\xc2\x9b"
       "2J",
       "x\\xC2\\x9B2J"},
      {"\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F"},
      {"\xc2\x7f \xc2\xa0 \xc2", "\xc2\\x7F \xc2\xa0 \xc2"},
      {"\xc2\xc2\x9d", "\xc2\\xC2\\x9D"},
      {"\x9b\xc3\x9b", "\x9b\xc3\x9b"},  // a lone C1 byte is a code page's letter
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(DisplayText(text), shown) << text;
}

}  // namespace
}  // namespace veldro
