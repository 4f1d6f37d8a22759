/*
 * Puts the report together from facts already gathered, section by section, in the order VELDRO
 * meets its inputs. BuildReport stops at the first stage that ends the check and records the
 * reason both as text and as a code. The counts and the exit code come last, because they are
 * taken from the finished entries. EscapedAndCut and Count also serve the sections' own wording.
 */
#include "check/Report.h"

#include "base/Text.h"
#include "check/ReportParts.h"

namespace veldro {

namespace {

// The longest value shown whole.
constexpr std::size_t LongestShown = 200;

}  // namespace

std::string EscapedAndCut(const std::string& value) {
  std::string shown = DisplayText(value);
  // The limit applies to the escaped text, as that is what is shown; the mark gives the raw
  // value's length instead.
  if (shown.size() <= LongestShown) return shown;
  shown.resize(LongestShown);
  return shown + "[... cut: " + std::to_string(value.size()) + " characters in all]";
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += between;
    joined += parts[i];
  }
  return joined;
}

Report BuildReport(const SetupFacts& facts) {
  Report report;
  report.facts = &facts;
  report.sections.push_back(report::ArgumentsSection(facts));
  const auto stop = [&report](StopCode code, std::string text) {
    report.stopCode = code;
    report.stop = std::move(text);
  };
  if (!facts.arguments.usageError.empty()) {
    stop(StopCode::UsageError, "usage error: " + EscapedAndCut(facts.arguments.usageError));
  } else if (!facts.arguments.runEnds.empty()) {
    // VELDRO reads nothing further: there is nothing more to check.
    stop(StopCode::RunEndsAtSwitches,
         "VELDRO's run ends at its switches: " + EscapedAndCut(facts.arguments.runEnds));
  } else {
    // Each section goes in before the stop for its own file is decided, so the report still tells
    // why that file could not be read.
    report.sections.push_back(report::TicCfgSection(facts));
    if (facts.reached == SetupFacts::Reached::Arguments) {
      stop(StopCode::TicCfgNotRead, "TIC.CFG cannot be read");
    } else {
      report.sections.push_back(report::AreaDatSection(facts));
      if (facts.reached == SetupFacts::Reached::TicCfg) {
        stop(StopCode::AreaDatNotRead, "AREA.DAT cannot be read");
      } else {
        report.sections.push_back(report::PairingSection(facts));
        report.sections.push_back(report::InboundSection(facts));
        report.sections.push_back(report::RunSection(facts));
      }
    }
  }
  for (const ReportSection& section : report.sections) {
    for (const ReportEntry& entry : section.entries) {
      if (entry.level == Level::Problem) ++report.problems;
      if (entry.level == Level::Note) ++report.notes;
    }
  }
  const bool predictedWhole = report.stop.empty() || report.stopCode == StopCode::RunEndsAtSwitches;
  // A run that ends at its switches counts as predicted: with one problem it gives 1, while an
  // unreadable TIC.CFG gives 2 whatever the counts.
  report.exitCode = !predictedWhole ? 2 : report.problems > 0 ? 1 : 0;
  return report;
}

}  // namespace veldro
