// How the report is shown: words wrapped to the terminal's width, rows set
// in columns, the problems marked. What the report says is decided apart
// from this, in Report.cpp and its sections.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/Report.h"

namespace veldro {

std::string Padded(const std::string& text, std::size_t width);

// `text` broken at blanks into lines of at most `width` characters, the
// first indented by `first`, the rest by `rest`; a longer word stays whole.
std::vector<std::string> WrapText(const std::string& text, std::size_t first, std::size_t rest,
                                  std::size_t width = 79);

// "2 problems, 1 note": the report's last line.
std::string Tally(std::size_t problems, std::size_t notes);

// The report as text, lines of at most 79 characters where words allow;
// a problem's first line begins with '!', a note's with '*'. Quiet: only
// the problems, under their sections' titles, and the count of problems.
std::string RenderReport(const Report& report, bool quiet);

}  // namespace veldro
