#include "check/Render.h"

#include <algorithm>

#include "core/Version.h"

namespace veldro {

// Text that fills the column is never cut and still gets one blank, so the next column stays
// apart: at width 4, "ab" gives "ab  " and "abcd" gives "abcd ".
std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

namespace {

// Where the word at `at` ends: at the next blank, or, for a word that begins
// with a quote as a fix's sh words do, at the first blank outside quotes, so
// that a command pasted from the report never gets a line end in a path.
std::size_t WordEnd(const std::string& text, std::size_t at) {
  bool quoted = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == ' ' && !quoted) return i;
    if (text[at] != '\'') continue;
    if (text[i] == '\'') {
      quoted = !quoted;
    } else if (text[i] == '\\' && !quoted && i + 1 < text.size()) {
      ++i;  // \' between two quoted parts is a quote of the path's own
    }
  }
  return text.size();
}

}  // namespace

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
    const std::size_t end = WordEnd(text, blanks);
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

std::string Tally(std::size_t problems, std::size_t notes) {
  std::string tally =
      problems == 0 ? std::string("no problems") : Count(problems, "problem", "problems");
  if (notes > 0) tally += ", " + Count(notes, "note", "notes");
  return tally;
}

namespace {

// The width of the argument's column, and of the setting's name's.
constexpr std::size_t ArgumentWidth = 19;
// The tag's column; the count of files is set right in the next.
constexpr std::size_t TagWidth = 10;
constexpr std::size_t CountWidth = 5;

// The cells of `row` as the lines that show them, set in under the text.
void AddRow(Columns columns, const std::vector<std::string>& row, std::vector<std::string>& lines) {
  const auto cell = [&row](std::size_t i) { return i < row.size() ? row[i] : std::string(); };
  switch (columns) {
    case Columns::Lines:
      lines.push_back("    " + Joined(row, " "));
      return;
    case Columns::Argument:
      // An argument too wide for its column has its reading on a line of its own.
      if (cell(0).size() >= ArgumentWidth) {
        lines.push_back("  " + cell(0));
        lines.push_back("  " + std::string(ArgumentWidth, ' ') + cell(1));
      } else {
        lines.push_back("  " + Padded(cell(0), ArgumentWidth) + cell(1));
      }
      return;
    case Columns::Setting:
      lines.push_back("    " + Padded(cell(0), ArgumentWidth) + cell(1));
      return;
    case Columns::InboundTag: {
      const std::string count = cell(1);
      lines.push_back("  " + Padded(cell(0), TagWidth) +
                      std::string(CountWidth - std::min(CountWidth, count.size()), ' ') + count +
                      "  " + cell(2));
      return;
    }
    case Columns::Pairing:
      // The tag and the directory; a row of one cell stands under the directory.
      lines.push_back("  " + (row.size() == 1 ? std::string(TagWidth, ' ') + cell(0)
                                              : Padded(cell(0), TagWidth) + cell(1)));
      return;
  }
}

// Where an entry's details begin: under the last column of its rows.
std::size_t DetailIndent(Columns columns) {
  switch (columns) {
    case Columns::Argument:
      return 2 + ArgumentWidth;
    case Columns::InboundTag:
      return TagWidth + CountWidth + 4;
    case Columns::Pairing:
      return TagWidth + 2;
    case Columns::Lines:
    case Columns::Setting:
      break;
  }
  return 4;
}

}  // namespace

std::string RenderReport(const Report& report, bool quiet) {
  std::string out;
  if (!quiet)
    out = "veldro-check " + std::string(VersionText) + ": what VELDRO would do, and why\n\n";
  const auto add = [&out](const std::vector<std::string>& lines, Level level) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (i == 0 && level == Level::Problem) line.replace(0, 2, "! ");
      if (i == 0 && level == Level::Note) line.replace(0, 2, "* ");
      out += line + '\n';
    }
  };
  const auto shown = [quiet](const ReportEntry& entry) {
    return !quiet || entry.level == Level::Problem;
  };
  for (const ReportSection& section : report.sections) {
    if (std::none_of(section.entries.begin(), section.entries.end(), shown)) continue;
    add(WrapText(section.title, 0, 2), Level::Information);
    for (const ReportEntry& entry : section.entries) {
      if (!shown(entry)) continue;
      std::vector<std::string> lines;
      if (!entry.text.empty()) {
        for (std::string& wrapped : WrapText(entry.text, 2, 4)) lines.push_back(std::move(wrapped));
      }
      for (const std::vector<std::string>& row : entry.rows) AddRow(entry.columns, row, lines);
      std::vector<std::string> details = entry.details;
      if (!entry.fix.empty()) details.push_back("fix: " + entry.fix);
      const std::size_t indent = DetailIndent(entry.columns);
      for (const std::string& detail : details) {
        for (std::string& wrapped : WrapText(detail, indent, indent + 2)) {
          lines.push_back(std::move(wrapped));
        }
      }
      add(lines, entry.level);
    }
    out += '\n';
  }
  if (!report.stop.empty())
    add(WrapText("veldro-check stopped: " + report.stop + ".", 0, 2), Level::Information);
  // Quiet leaves the notes out, and their count with them.
  out += Tally(report.problems, quiet ? 0 : report.notes);
  out += '\n';
  return out;
}

}  // namespace veldro
