#include "check/Report.h"

#include "base/Text.h"
#include "check/ReportParts.h"

namespace veldro {

namespace {

// The longest value shown whole.
constexpr std::size_t LongestShown = 200;

}  // namespace

std::string Shown(const std::string& value) {
  std::string shown = DisplayText(value);
  if (shown.size() <= LongestShown) return shown;
  shown.resize(LongestShown);
  return shown + "[... cut: " + std::to_string(value.size()) + " characters in all]";
}

Report BuildReport(const SetupFacts& facts) {
  Report report;
  report.facts = &facts;
  report.sections.push_back(report::ArgumentsSection(facts));
  if (!facts.arguments.usageError.empty()) {
    report.stop = "usage error: " + Shown(facts.arguments.usageError);
  } else {
    report.sections.push_back(report::TicCfgSection(facts));
    if (facts.reached == SetupFacts::Reached::Arguments) {
      report.stop = "TIC.CFG cannot be read";
    } else {
      report.sections.push_back(report::AreaDatSection(facts));
      if (facts.reached == SetupFacts::Reached::TicCfg) {
        report.stop = "AREA.DAT cannot be read";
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
  report.exitCode = !report.stop.empty() ? 2 : report.problems > 0 ? 1 : 0;
  return report;
}

}  // namespace veldro
