// How two spellings of a directory differ, for an echo that pairs with no
// file area: VELDRO compares the text, ignoring only letter case and one
// trailing separator, so any other difference keeps them apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veldro {

// What one spelling holds that a plain one would not. A spelling here is
// as VELDRO compares it: one trailing separator already removed.
struct SpellingQuirks {
  bool doubledSeparator = false;   // '//' or '\\' inside
  bool dotComponent = false;       // a '.' component: '/./', './' at the front, '/.' at the end
  bool trailingSeparator = false;  // still ends in a separator: it was written with two
};

enum class Nearness {
  Equal,     // equal ignoring letter case: VELDRO pairs them, unless they are two directories
  Spelling,  // the same path once the quirks and the kind of separator are set aside
  Inside,    // the echo's directory is inside the area's
  Contains,  // the area's path is inside the echo's directory
  Sibling,   // the same parts but one: another last part, or one on the way (a typing error)
  Far,       // nothing of the above
};

struct Closeness {
  Nearness nearness = Nearness::Far;
  SpellingQuirks echo;             // the TIC.CFG side
  SpellingQuirks area;             // the AREA.DAT side
  bool separatorKind = false;      // one side writes '/' where the other writes '\'
  bool letterCase = false;         // they differ in letter case (too)
  std::size_t partsApart = 0;      // Inside, Contains: how many parts deeper the one is
  std::size_t distance = 0;        // Sibling: edits between the parts that differ
  std::string echoLast, areaLast;  // Sibling: the parts that differ
  bool lastPart = true;            // Sibling: they are the last parts
};

// The spelling's components, '.' and empty ones left out; a leading
// separator gives an empty first one, so an absolute path never equals a
// relative one. `folded`: each in lower case, for keys.
std::vector<std::string> PathComponents(std::string_view path, bool folded = false);

Closeness CompareSpellings(std::string_view echoDir, std::string_view areaPath);

// Edits (insert, delete, replace) from one text to the other, ignoring letter case.
std::size_t EditDistance(std::string_view from, std::string_view to);

}  // namespace veldro
