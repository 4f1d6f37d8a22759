#include "check/Render.h"

#include <algorithm>

#include "core/Version.h"

namespace veldro {

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += between;
    joined += parts[i];
  }
  return joined;
}

std::vector<std::string> WrapText(const std::string& text, std::size_t first, std::size_t rest,
                                  std::size_t width) {
  // Broken only at a single blank: a run of blanks inside a quoted message
  // stays as it is, as the message is the program's own text.
  std::vector<std::string> lines;
  std::string line(first, ' ');
  const std::size_t bare = first;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t blanks = text.find_first_not_of(' ', at);
    if (blanks == std::string::npos) break;
    std::size_t end = text.find(' ', blanks);
    if (end == std::string::npos) end = text.size();
    const std::string_view gap(text.data() + at, blanks - at);
    const std::string_view word(text.data() + blanks, end - blanks);
    const bool lineEmpty = line.size() == (lines.empty() ? bare : rest);
    if (!lineEmpty && gap.size() == 1 && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.assign(rest, ' ');
    } else if (!lineEmpty) {
      line += gap;
    }
    line += word;
    at = end;
  }
  lines.push_back(line);
  return lines;
}

std::string RenderReport(const Report& report, bool quiet) {
  std::string out;
  if (!quiet)
    out = "veldro-check " + std::string(VersionText) + ": what VELDRO would do, and why\n\n";
  const auto add = [&out](const std::vector<std::string>& lines, bool problem) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (i == 0 && problem) line.replace(0, 2, "! ");
      out += line + '\n';
    }
  };
  for (const ReportSection& section : report.sections) {
    const bool anyProblem =
        std::any_of(section.entries.begin(), section.entries.end(),
                    [](const ReportEntry& entry) { return entry.problem.has_value(); });
    if (quiet && !anyProblem) continue;
    add(WrapText(section.title, 0, 2), false);
    for (const ReportEntry& entry : section.entries) {
      if (quiet && !entry.problem) continue;
      std::vector<std::string> lines;
      if (!entry.text.empty()) {
        for (std::string& wrapped : WrapText(entry.text, 2, 4)) lines.push_back(std::move(wrapped));
      }
      for (const std::string& row : entry.rows) lines.push_back("  " + row);
      for (const std::string& detail : entry.details) {
        for (std::string& wrapped : WrapText(detail, entry.detailIndent, entry.detailIndent + 2)) {
          lines.push_back(std::move(wrapped));
        }
      }
      add(lines, entry.problem.has_value());
    }
    out += '\n';
  }
  if (!report.stop.empty())
    add(WrapText("veldro-check stopped: " + report.stop + ".", 0, 2), false);
  out += report.problems == 0 ? std::string("no problems")
                              : Count(report.problems, "problem", "problems");
  out += '\n';
  return out;
}

}  // namespace veldro
