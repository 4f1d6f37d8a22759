// The report veldro-check gives: built from the facts alone, so that what
// it says is decided without touching the disk. Render.h shows it as text,
// Json.h as one JSON document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check/Facts.h"
#include "check/FindingCodes.h"

namespace veldro {

// How much an entry matters. A problem: VELDRO would fail, refuse, lose or
// mis-send something, or the setup is almost certainly not what was meant.
// A note: worth knowing, but normal (a hub's pass-through echo). All else
// is information.
enum class Level { Information, Note, Problem };

// One change that a fix offers, as a tool would make it: in TIC.CFG, the
// directory of the AREA line at `line`, or its tag; in AREA.DAT, the path of
// record `record`, or of a new record when there is none.
struct FixChange {
  enum class File { TicCfg, AreaDat } file = File::TicCfg;
  int line = 0;
  std::optional<std::size_t> record;
  std::string path;      // exactly as it is to be written
  std::string tag = {};  // TIC.CFG: the tag to write, where the change is the tag's
};

// What the cells of an entry's rows are; the renderer sets each kind in
// columns of its own, the JSON has the cells a blank apart.
enum class Columns {
  Lines,       // a text as VELDRO has it (a command line, a line of TIC.CFG): one row, whole
  Argument,    // an argument as given, and how VELDRO reads it
  Setting,     // a setting's name, and its value
  InboundTag,  // a tag, how many .TIC files name it, and what VELDRO does with it
  Pairing,     // an echo's tag and directory; then, of one cell, the area it pairs with
};

struct ReportEntry {
  Level level = Level::Information;
  std::optional<FindingCode> code;  // a note or problem: what kind
  std::string subject;              // what it is about (a tag, a file, a path), as the data has it
  std::string text;                 // words, wrapped where shown
  Columns columns = Columns::Lines;
  std::vector<std::vector<std::string>> rows;  // each a row's cells, after the text
  std::vector<std::string> details;            // words, each shown below the rows
  std::string fix;                             // what to change, shown last as "fix: ..."
  std::vector<FixChange> changes;              // the fix's changes, each one enough
};

struct ReportSection {
  std::string id;  // a word for the part: arguments, ticCfg, areaDat, pairing, inbound, run
  std::string title;
  std::vector<ReportEntry> entries;
};

struct Report {
  std::vector<ReportSection> sections;
  std::string stop;                  // why the check could not go on; empty when it did
  std::optional<StopCode> stopCode;  // the same as a code; none when it went on
  std::size_t problems = 0;
  std::size_t notes = 0;
  // 0 no problem, 1 problems (a run that ends at its switches among them),
  // 2 no prediction to the end: a usage error, or a TIC.CFG or AREA.DAT the
  // check cannot read
  int exitCode = 0;
  const SetupFacts* facts = nullptr;  // what it was built from; must outlive it
};

Report BuildReport(const SetupFacts& facts);

// "3 echoes": a count and the word for it.
std::string Count(std::size_t n, const char* one, const char* many);

// The parts, `between` each two.
std::string Joined(const std::vector<std::string>& parts, const char* between);

// A value from outside as the report shows it: control bytes as \xHH, and
// more than 200 characters cut, with a mark that gives the whole length.
std::string EscapedAndCut(const std::string& value);

}  // namespace veldro
