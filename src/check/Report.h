// The report veldro-check prints: built from the facts alone, so that what
// it says is decided without touching the disk.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/Setup.h"

namespace veldro {

// What a problem is about. One problem may show in two sections (an echo in
// the pairing and its files in the inbound); with one key, it counts once.
struct ProblemKey {
  enum class Kind {
    Usage,        // no arguments
    Argument,     // `subject`: the argument's number, from 1
    TicCfg,
    Duplicate,    // `subject`: the tag
    AreaDat,
    Case,         // `subject`: the tag
    Echo,         // `subject`: the tag
    Tag,          // `subject`: the tag
    Inbound,
    Unopened,     // `subject`: the .TIC file
    Stop,         // `subject`: the .TIC file
    Program,
    Interpreter,
    BatchLine,
    Batch,
    BatchOpen,
    Log,
  };
  ProblemKey(Kind kindOf, std::string about = std::string())
      : kind(kindOf), subject(std::move(about)) {}
  Kind kind;
  std::string subject;
  friend auto operator<=>(const ProblemKey&, const ProblemKey&) = default;
};

struct ReportEntry {
  std::optional<ProblemKey> problem;  // none: information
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

}  // namespace veldro
