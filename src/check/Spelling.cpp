/*
 * Measures how far apart an echo's directory and an area's path are as text, without looking at
 * the disk. CompareSpellings notes the quirks of both raw spellings first, because splitting into
 * components loses them. It then tests for equal text, for the same components, for one path
 * inside the other, and last for a single differing part, whose edit distance it takes. The first
 * test that fits decides, and fields that belong to other outcomes keep their defaults.
 */
#include "check/Spelling.h"

#include <algorithm>
#include <vector>

#include "base/Text.h"

namespace veldro {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The first `count` components of both are equal ignoring case.
bool SameStart(const std::vector<std::string>& left, const std::vector<std::string>& right,
               std::size_t count) {
  if (left.size() < count || right.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!EqualsIgnoringCase(left[i], right[i])) return false;
  }
  return true;
}

SpellingQuirks QuirksOf(std::string_view path) {
  SpellingQuirks quirks;
  // A lone separator is the root itself, so it does not count as trailing.
  quirks.trailingSeparator = path.size() > 1 && IsSeparator(path.back());
  // Separators at the end count as a trailing one; a doubled one at the very
  // front is a network name's (\\server\share).
  std::size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  // Starting at 2 passes over the pair at positions 0 and 1: in //srv//x only the pair at 5 and 6
  // counts.
  for (std::size_t i = 2; i < end; ++i) {
    if (IsSeparator(path[i]) && IsSeparator(path[i - 1])) quirks.doubledSeparator = true;
  }
  std::string_view rest = path;
  for (std::string_view part = SplitWord(rest, "/\\"); !part.empty();
       part = SplitWord(rest, "/\\")) {
    if (part == ".") quirks.dotComponent = true;
  }
  return quirks;
}

bool UsesSeparator(std::string_view path, char separator) {
  return path.find(separator) != std::string_view::npos;
}

}  // namespace

std::vector<std::string> PathComponents(std::string_view path, bool folded) {
  std::vector<std::string> parts;
  // The root alone gives one empty component, so /a, with two, counts as inside / by one part.
  if (!path.empty() && IsSeparator(path.front())) parts.emplace_back();
  std::string_view rest = path;
  for (std::string_view part = SplitWord(rest, "/\\"); !part.empty();
       part = SplitWord(rest, "/\\")) {
    if (part == ".") continue;
    std::string component(part);
    if (folded) {
      for (char& c : component) c = FoldCase(c);
    }
    parts.push_back(std::move(component));
  }
  return parts;
}

std::size_t EditDistance(std::string_view from, std::string_view to) {
  // One row of the table is enough: after pass i, row[j] is the distance from the first i
  // characters of `from` to the first j of `to`. For "ab" to "b" the row goes 0 1, then 1 1, then
  // 2 1, so the result is 1.
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      // Saved before the overwrite, since the next column needs it as its diagonal.
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (FoldCase(from[i - 1]) == FoldCase(to[j - 1]) ? 0 : 1);
      row[j] = std::min({replace, above + 1, row[j - 1] + 1});
      diagonal = above;
    }
  }
  return row[to.size()];
}

Closeness CompareSpellings(std::string_view echoDir, std::string_view areaPath) {
  Closeness closeness;
  closeness.echo = QuirksOf(echoDir);
  closeness.area = QuirksOf(areaPath);
  closeness.separatorKind = (UsesSeparator(echoDir, '/') && UsesSeparator(areaPath, '\\')) ||
                            (UsesSeparator(echoDir, '\\') && UsesSeparator(areaPath, '/'));
  if (EqualsIgnoringCase(echoDir, areaPath)) {
    closeness.nearness = Nearness::Equal;
    closeness.letterCase = echoDir != areaPath;
    return closeness;
  }
  const std::vector<std::string> echo = PathComponents(echoDir);
  const std::vector<std::string> area = PathComponents(areaPath);
  if (echo.size() == area.size() && SameStart(echo, area, echo.size())) {
    closeness.nearness = Nearness::Spelling;
    closeness.letterCase = echo != area;
  } else if (echo.size() > area.size() && SameStart(echo, area, area.size())) {
    closeness.nearness = Nearness::Inside;
    closeness.partsApart = echo.size() - area.size();
  } else if (area.size() > echo.size() && SameStart(echo, area, echo.size())) {
    closeness.nearness = Nearness::Contains;
    closeness.partsApart = area.size() - echo.size();
  } else if (echo.size() == area.size() && echo.size() > 1) {
    // All parts but one alike: the one that differs may be on the way.
    std::size_t differing = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < echo.size(); ++i) {
      if (!EqualsIgnoringCase(echo[i], area[i])) {
        ++differing;
        at = i;
      }
    }
    // An empty part marks an absolute path, so /a and b/a, which differ only in their first part,
    // stay Far.
    if (differing == 1 && !echo[at].empty() && !area[at].empty()) {
      closeness.nearness = Nearness::Sibling;
      closeness.echoLast = echo[at];
      closeness.areaLast = area[at];
      // /files/games and /files/game differ at index 2 of 3 parts, so this is true and the
      // distance is 1.
      closeness.lastPart = at + 1 == echo.size();
      closeness.distance = EditDistance(echo[at], area[at]);
    }
  }
  return closeness;
}

}  // namespace veldro
