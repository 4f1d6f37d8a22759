/*
 * Matches a whole name against a pattern of * and ?, folding case, in one loop without recursion.
 */
#include "base/Text.h"
#include "platform/FileSearch.h"

namespace veldro {

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Greedy match with one backtrack point: linear in practice, never exponential.
  std::size_t n = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    // Tested before the literal case, or a '*' in the name would use up the star.
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      // Let the latest star take one more character: "abab" against "*ab" retries from n = 1, then
      // 2.
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace veldro
