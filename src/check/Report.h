// The report veldro-check prints: built from the facts alone, so that what
// it says is decided without touching the disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/Setup.h"

namespace veldro {

struct ReportEntry {
  // Non-empty for a problem: its key. One problem may show in two sections
  // (an echo in the pairing and its files in the inbound); it counts once.
  std::string problem;
  std::vector<std::string> rows;     // laid out already, printed as they are
  std::string text;                  // wrapped
  std::vector<std::string> details;  // each wrapped, further in
  std::size_t detailIndent = 4;
};

struct ReportSection {
  std::string title;
  std::vector<ReportEntry> entries;
};

struct Report {
  std::vector<ReportSection> sections;
  std::string stop;  // why the check could not go on; empty when it did
  std::size_t problems = 0;
  int exitCode =
      0;  // 0 no problem, 1 problems, 2 a usage error or an unreadable TIC.CFG or AREA.DAT
};

Report BuildReport(const SetupFacts& facts);

// The report as text, lines of at most 79 characters where words allow.
// Quiet: only the problems, under their sections' titles, and the last line.
std::string RenderReport(const Report& report, bool quiet);

// `text` broken at blanks into lines of at most `width` characters, the
// first indented by `first`, the rest by `rest`; a longer word stays whole.
std::vector<std::string> WrapText(const std::string& text, std::size_t first, std::size_t rest,
                                  std::size_t width = 79);

}  // namespace veldro
