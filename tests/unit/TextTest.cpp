#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areas/Text.h"

namespace veldro {
namespace {

TEST(CaseRules, FoldOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringCase("Area", "aREA"));
  EXPECT_FALSE(EqualsIgnoringCase("Area", "Areas"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC4rea", "\xE4rea"));  // Latin-1 letters stay as they are
  std::string text = "c:\\files\\\xE4_util";
  UpperCase(text);
  EXPECT_EQ(text, "C:\\FILES\\\xE4_UTIL");
}

TEST(CaseRules, CompareFoldsBeforeComparing) {
  // Folding to lower case puts '_' (0x5F) before the letters, as on the original.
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

TEST(NormaliseDirectory, RemovesOneTrailingSeparatorAndUpperCases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c:\\files\\util\\", "C:\\FILES\\UTIL"}, {"C:\\", "C:"},        {"/bbs/util/", "/BBS/UTIL"},
      {"/bbs/util//", "/BBS/UTIL/"},            {"x\\\\", "X\\"},       {"/", ""},
      {"./files", "./FILES"},                   {"", ""},
  };
  for (const auto& [given, expected] : cases) {
    std::string dir = given;
    NormaliseDirectory(dir);
    EXPECT_EQ(dir, expected) << given;
  }
}

TEST(ReadNextChunk, SplitsLongLinesAndStopsAtLineFeeds) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fputs("abcdefgh\r\nxy\n\nlast", stream);
  std::rewind(stream);
  char buffer[6];
  std::string_view chunk;
  std::vector<std::string> chunks;
  while (ReadNextChunk(stream, buffer, 5, chunk)) chunks.emplace_back(chunk);
  std::fclose(stream);
  EXPECT_EQ(chunks, (std::vector<std::string>{"abcde", "fgh\r\n", "xy\n", "\n", "last"}));
}

}  // namespace
}  // namespace veldro
