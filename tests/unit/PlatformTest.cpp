#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileSearch.h"

namespace veldro {
namespace {

TEST(Wildcard, MatchesIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"A1B2C3D4.TIC", "*.TIC", true}, {"a1b2c3d4.tic", "*.TIC", true}, {".TIC", "*.TIC", true},
      {"x.TIC.bak", "*.TIC", false},   {"notes.ticket", "*.TIC", false}, {"xTIC", "*.TIC", false},
      {"a.b.TIC", "*.TIC", true},      {"ab", "a?", true},                {"a", "a?", false},
      {"abc", "*", true},              {"", "*", true},                   {"aXbXc", "a*b*c", true},
      {"aXbXd", "a*b*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

}  // namespace
}  // namespace veldro
