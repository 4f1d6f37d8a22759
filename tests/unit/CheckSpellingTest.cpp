#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/Spelling.h"

namespace veldro {
namespace {

struct SpellingCase {
  std::string echo;
  std::string area;
  Nearness nearness;
  // The quirks found, as letters: d doubled, o '.' component, t trailing,
  // on the echo's side in upper case, the area's in lower case; s for the
  // kind of separator and c for letter case.
  std::string quirks;
};

std::string QuirkLetters(const Closeness& c) {
  std::string letters;
  if (c.echo.doubledSeparator) letters += 'D';
  if (c.echo.dotComponent) letters += 'O';
  if (c.echo.trailingSeparator) letters += 'T';
  if (c.area.doubledSeparator) letters += 'd';
  if (c.area.dotComponent) letters += 'o';
  if (c.area.trailingSeparator) letters += 't';
  if (c.separatorKind) letters += 's';
  if (c.letterCase) letters += 'c';
  return letters;
}

TEST(CompareSpellings, Table) {
  const std::vector<SpellingCase> cases = {
      {"/bbs/util", "/bbs/util", Nearness::Equal, ""},
      {"/bbs/util", "/BBS/UTIL", Nearness::Equal, "c"},
      {"/bbs//util", "/bbs/util", Nearness::Spelling, "D"},
      {"/bbs/util", "/bbs///util", Nearness::Spelling, "d"},
      {"/bbs/./util", "/bbs/util", Nearness::Spelling, "O"},
      {"./util", "util", Nearness::Spelling, "O"},
      {"/bbs/util/.", "/bbs/util", Nearness::Spelling, "O"},
      {"/bbs/util/", "/bbs/util", Nearness::Spelling, "T"},
      {"/bbs/util", "/bbs/util\\", Nearness::Spelling, "ts"},
      {"/bbs/util//", "/bbs/util", Nearness::Spelling, "T"},  // trailing, not doubled
      {"C:\\FILES\\UTIL", "C:/files/util", Nearness::Spelling, "sc"},
      {"/BBS//UTIL", "/bbs/util", Nearness::Spelling, "Dc"},
      {"\\\\server\\files", "\\\\server\\files\\", Nearness::Spelling, "t"},  // a network name
      {"/bbs/util/new", "/bbs/util", Nearness::Inside, ""},
      {"/bbs", "/bbs/util", Nearness::Contains, ""},
      {"/", "/bbs", Nearness::Contains, ""},  // the root's separator is no trailing one
      {"/bbs/utl", "/bbs/util", Nearness::Sibling, ""},
      {"/bbs/util", "bbs/util", Nearness::Far, ""},  // absolute against relative
      {"/srv/in", "/bbs/util", Nearness::Far, ""},
      {"util", "games", Nearness::Far, ""},  // one part: no common folder
      {"/bbs/util.old", "/bbs/util", Nearness::Sibling, ""},
      // One part on the way: a typing error in a folder the path passes through.
      {"/bbs/file/games", "/bbs/files/games", Nearness::Sibling, ""},
      {"/bsb/files/games", "/bbs/files/games", Nearness::Sibling, ""},
      {"/bbs/file/game", "/bbs/files/games", Nearness::Far, ""},  // two parts apart
      {"/a/x", "a/x", Nearness::Far, ""},                         // the root is no part to mistype
  };
  for (const SpellingCase& c : cases) {
    const Closeness closeness = CompareSpellings(c.echo, c.area);
    EXPECT_EQ(closeness.nearness, c.nearness) << c.echo << " | " << c.area;
    EXPECT_EQ(QuirkLetters(closeness), c.quirks) << c.echo << " | " << c.area;
  }
}

TEST(CompareSpellings, SiblingTellsTheLastPartsAndTheirDistance) {
  const Closeness closeness = CompareSpellings("/bbs/files/Gmaes", "/bbs/files/games");
  EXPECT_EQ(closeness.nearness, Nearness::Sibling);
  EXPECT_EQ(closeness.echoLast, "Gmaes");
  EXPECT_EQ(closeness.areaLast, "games");
  EXPECT_EQ(closeness.distance, 2u);
  EXPECT_TRUE(closeness.lastPart);
  const Closeness onTheWay = CompareSpellings("/bbs/file/games", "/bbs/files/games");
  EXPECT_EQ(onTheWay.nearness, Nearness::Sibling);
  EXPECT_EQ(onTheWay.echoLast, "file");
  EXPECT_EQ(onTheWay.areaLast, "files");
  EXPECT_EQ(onTheWay.distance, 1u);
  EXPECT_FALSE(onTheWay.lastPart);
}

TEST(EditDistance, IgnoresCaseAndCountsEachEdit) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("UTIL", "util"), 0u);
  EXPECT_EQ(EditDistance("UTIL", "UTILS"), 1u);
  EXPECT_EQ(EditDistance("UTILS", "UTIL"), 1u);
  EXPECT_EQ(EditDistance("GAMES", "GMAES"), 2u);
  EXPECT_EQ(EditDistance("abc", ""), 3u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

}  // namespace
}  // namespace veldro
