#include "check/Report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "base/Formatted.h"
#include "base/Text.h"
#include "check/Render.h"
#include "check/Spelling.h"
#include "core/Limits.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "platform/Spawn.h"
#include "update/DispatchUpdate.h"

namespace veldro {

namespace {

using Outcome = TicCfgResult::Outcome;
using Trap = ArgumentReading::Trap;

// TIC.CFG's last tenth: the report says how many more AREA lines fit.
constexpr std::size_t CloseToTheLimit = MaxTableEntries - 50;
// The longest value shown whole.
constexpr std::size_t LongestShown = 200;

// A text VELDRO shows, as the report quotes it: its values filled in, and
// the line ends before and after it left out.
std::string Said(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);
std::string Said(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const FormattedText made({}, format, values);
  va_end(values);
  const std::string_view text = made.Text();
  const std::size_t start = text.find_first_not_of('\n');
  return start == std::string::npos ? std::string()
                                    : std::string(WithoutLineEnd(text.substr(start)));
}

// The two lines VELDRO prints for a program it could not start, each quoted.
std::string ReturnCodeSaid(int error) {
  std::string lines = Said(message::SpawnReturn, -1, error);
  const std::size_t lineEnd = lines.find('\n');
  if (lineEnd != std::string::npos) lines.replace(lineEnd, 1, "\" and \"");
  return "\"" + lines + "\"";
}

std::string ChunkChars() {
  return std::to_string(TicCfgChunkChars);
}

std::string Ordinal(int n) {
  return std::to_string(n) + "th";
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

std::string FolderName(const std::string& folder) {
  return folder.empty() ? std::string("the current directory") : Shown(folder);
}

ReportEntry Info(std::string text) {
  ReportEntry entry;
  entry.text = std::move(text);
  return entry;
}

ReportEntry Finding(Level level, std::string code, std::string subject, std::string text) {
  ReportEntry entry;
  entry.level = level;
  entry.code = std::move(code);
  entry.subject = std::move(subject);
  entry.text = std::move(text);
  return entry;
}

ReportEntry Problem(std::string code, std::string subject, std::string text) {
  return Finding(Level::Problem, std::move(code), std::move(subject), std::move(text));
}

void MakeProblem(ReportEntry& entry, std::string code, std::string subject) {
  entry.level = Level::Problem;
  entry.code = std::move(code);
  entry.subject = std::move(subject);
}

std::string LineOf(const EchoFacts& echo) {
  return "TIC.CFG line " + std::to_string(echo.place.line);
}

// "and 12 more": the entries of a list past those it names.
std::string More(std::size_t count, std::size_t listed, const char* what) {
  return "and " + std::to_string(count - listed) + " more " + what +
         " (veldro-check names at most " + std::to_string(MaxListed) + ")";
}

// What a read of a FIFO or device would do, in VELDRO's run.
std::string StallText(OtherKind kind, const char* what) {
  if (kind == OtherKind::Fifo) {
    return std::string("is a FIFO: VELDRO opens it to read ") + what +
           " and waits there until a program writes into it; with none, it waits for good. "
           "veldro-check does not open it.";
  }
  if (std::string_view(what) == "AREA.DAT") {
    return "is a device: VELDRO reads it as AREA.DAT, and what comes of that is the device's "
           "bytes': from /dev/zero a record length of 0, which VELDRO refuses (\"" +
           Said(message::AreaDatUnreadable) +
           "\", exit code 1); from a device that gives other bytes, a read that may never end. "
           "veldro-check does not read it.";
  }
  return std::string("is a device: VELDRO reads it as ") + what +
         " for as long as it gives bytes, which for a device such as /dev/zero is without end. "
         "veldro-check does not read it.";
}

// ---------------------------------------------------------------- arguments

std::string ReadingText(const ArgumentReading& argument) {
  const std::string name = Shown(SwitchName(argument));
  switch (argument.trap) {
    case Trap::Ignored:
      return "ignored: not a switch";
    case Trap::NotRead:
      return "not read: VELDRO has ended before it";
    case Trap::Help:
      return name + ": the usage text";
    case Trap::Unknown:
    case Trap::LongOption:
      return name + ": no such switch";
    case Trap::MissingValue:
    case Trap::ValueApart:
      return name + " without its value";
    case Trap::TooLong:
      return name + " with a value of " + std::to_string(argument.reading.value.size()) +
             " characters";
    default:
      return name + ": " + Shown(EffectOf(argument.reading));
  }
}

void DescribeTrap(const ArgumentsRead& read, std::size_t i, ReportEntry& entry) {
  const ArgumentReading& argument = read.arguments[i];
  const std::string name = Shown(SwitchName(argument));
  const std::string next = i + 1 < read.arguments.size() ? Shown(read.arguments[i + 1].text) : "";
  const std::string subject = argument.text;
  const std::string says = "VELDRO says \"" + Said("%s", argument.reading.message) + "\"";
  switch (argument.trap) {
    case Trap::None:
    case Trap::Ignored:
    case Trap::NotRead:
      return;
    case Trap::Replaced:
      entry.details.push_back("a later -" + std::string(1, FoldCase(argument.reading.letter)) +
                              " replaces it");
      return;
    case Trap::BarePath: {
      const bool afterLog = i > 0 && read.arguments[i - 1].trap == Trap::LogNameApart;
      MakeProblem(entry, "bare-path", subject);
      entry.details.push_back("'/' starts a switch, so this path is read as " + name +
                              " with the value " + Shown(argument.reading.value) +
                              ". A path cannot stand alone: write it right after the letter of "
                              "its switch, as in " +
                              (afterLog ? "-l" : "-i") + Shown(argument.text) + ".");
      return;
    }
    case Trap::LogNameApart:
      MakeProblem(entry, "log-name-apart", subject);
      entry.details.push_back(name + " alone logs to " + std::string(DefaultLogFileName) +
                              ", and the next argument is not taken as the log's name: to log "
                              "to " +
                              next + ", write " + name + next + ".");
      return;
    case Trap::ValueApart:
      MakeProblem(entry, "value-apart", subject);
      entry.details.push_back(says +
                              " and ends with exit code 1: a value is written right after the "
                              "letter, so the next argument is not taken. Write " +
                              name + next + ".");
      return;
    case Trap::MissingValue:
      MakeProblem(entry, "missing-value", subject);
      entry.details.push_back(says + " and ends with exit code 1.");
      return;
    case Trap::TooLong:
      MakeProblem(entry, "value-too-long", subject);
      entry.details.push_back(says + " and ends with exit code 1: a value may hold at most " +
                              std::to_string(MaxValueChars) + " characters.");
      return;
    case Trap::QuoteSwallowed: {
      MakeProblem(entry, "quote-swallowed", subject);
      const std::string& value = argument.reading.value;
      const std::size_t quote = value.find('"');
      const std::string before = value.substr(0, quote);
      const std::string after = value.substr(value.find_first_not_of(' ', quote + 1));
      entry.details.push_back(
          "the value holds a '\"' and, after it, " + Shown(after) +
          ": on the command line a backslash stood before the closing quote (\"" + name +
          Shown(before) +
          "\\\"), and a backslash before a quote makes the quote part of the "
          "value, so the switches after it became part of it too.");
      entry.fix =
          "write no backslash before the closing quote: \"" + name + Shown(before) + "\"" +
          (FoldCase(argument.reading.letter) == 'i' ? " (VELDRO adds the separator to -i itself)."
                                                    : ".");
      return;
    }
    case Trap::Unknown:
      MakeProblem(entry, "unknown-switch", subject);
      entry.details.push_back(
          argument.reading.letter == '\0'
              ? "a switch character alone: VELDRO reports it as a letter it does not know and "
                "goes on; veldro-check takes it as a usage error."
              : "VELDRO says \"" +
                    Shown(Said(message::UnknownSwitch,
                               std::string(1, argument.reading.letter).c_str())) +
                    "\" and goes on without it; veldro-check takes an unknown switch as a "
                    "usage error.");
      return;
    case Trap::LongOption:
      MakeProblem(entry, "long-option", subject);
      entry.details.push_back(
          "VELDRO's only long options are --help and --version: it reads the second '-' of any "
          "other as the letter, says \"" +
          Said(message::UnknownSwitch, "-") +
          "\" and goes on without it, and ends with exit code 1. (Given to veldro-check, --help, "
          "--json and --version are its own.)");
      return;
    case Trap::Help:
      MakeProblem(entry, "usage-text", subject);
      entry.details.push_back(
          "VELDRO shows its usage text here and ends with exit code 1; it reads no further "
          "argument and does nothing else.");
      return;
  }
}

ReportEntry SettingsEntry(const RunFacts& run) {
  const RunSettings& settings = run.settings;
  ReportEntry entry;
  entry.rows = {
      "VELDRO's settings, defaults included:",
      "  TIC.CFG            " + Shown(settings.ticCfgPath),
      "  AREA.DAT           " + Shown(settings.areaDatPath),
      "  inbound            " + FolderName(settings.incomingDirectory),
      "  file-base program  " + Shown(settings.fileBaseProgram),
      "  mode               " + (settings.batchFileName.empty()
                                     ? std::string("spawn: VELDRO starts the program (no -b)")
                                     : "batch: VELDRO writes " + Shown(settings.batchFileName)),
      "  log                " +
          (run.logFileName ? Shown(*run.logFileName) : std::string("none (no -l)")),
  };
  return entry;
}

ReportSection ArgumentsSection(const SetupFacts& facts) {
  const ArgumentsRead& read = facts.arguments;
  ReportSection section{"arguments", "Arguments, as VELDRO reads them", {}};
  if (read.arguments.empty()) {
    section.entries.push_back(
        Problem("no-arguments", "",
                "none: given no argument, VELDRO shows its usage text and does nothing else. Give "
                "veldro-check the switches VELDRO runs with (veldro-check --help tells more)."));
    return section;
  }
  for (std::size_t i = 0; i < read.arguments.size(); ++i) {
    const ArgumentReading& argument = read.arguments[i];
    ReportEntry entry;
    const std::string reading = ReadingText(argument);
    const std::string text = Shown(argument.text);
    if (text.size() > 18) {
      entry.rows = {text, std::string(19, ' ') + reading};
    } else {
      entry.rows = {Padded(text, 19) + reading};
    }
    entry.detailIndent = 21;
    DescribeTrap(read, i, entry);
    section.entries.push_back(std::move(entry));
  }
  if (read.usageError.empty()) section.entries.push_back(SettingsEntry(facts.run));
  return section;
}

// ---------------------------------------------------------------- TIC.CFG

// Why a chunk that begins with AREA is in error: what is missing after it.
std::string WhyInError(const std::string& piece) {
  std::string_view rest = piece;
  SplitWord(rest, BlanksAndLineEnds);
  const std::string_view dir = SplitWord(rest, Blanks);
  if (dir.empty()) return "the AREA keyword has neither a directory nor a tag";
  return "AREA " + Shown(std::string(dir)) + " has no tag after the directory";
}

void LineInError(const TicCfgResult& result, ReportSection& section) {
  const TicCfgPlace& place = result.stopPlace;
  const std::string line = std::to_string(place.line);
  const std::string chunk = std::to_string(place.chunk);
  // The piece VELDRO read as the line: the stop text holds the whole line.
  const std::size_t start = static_cast<std::size_t>(place.piece - 1) * TicCfgChunkChars;
  const std::string piece =
      start < result.stopText.size() ? result.stopText.substr(start, TicCfgChunkChars) : "";
  ReportEntry entry = Problem(
      "tic-cfg-line-in-error", line,
      "line " + line + " is in error: " + WhyInError(piece) + ". VELDRO says \"" +
          Said(message::TicCfgLineInError, place.chunk) +
          "\", stops reading TIC.CFG there and does not read AREA.DAT: no echo pairs, and no "
          "area is updated.");
  const bool tagPastPiece = place.piece == 1 && place.lineLength > TicCfgChunkChars &&
                            ParseTicCfgLine(result.stopText).kind == TicCfgLine::Kind::Area;
  if (place.piece > 1) {
    entry.details.push_back("VELDRO reads TIC.CFG in pieces of at most " + ChunkChars() +
                            " characters and counts each piece as a line. Line " + line +
                            " of the file is " + std::to_string(place.lineLength) +
                            " characters long; its piece " + std::to_string(place.piece) +
                            ", which VELDRO calls line " + chunk +
                            ", begins with AREA and is read as an AREA line of its own.");
  } else if (place.chunk != place.line) {
    entry.details.push_back("VELDRO reads TIC.CFG in pieces of at most " + ChunkChars() +
                            " characters and counts each piece as a line; lines above this one "
                            "are longer, so VELDRO's line " +
                            chunk + " is line " + line + " of the file.");
  }
  if (tagPastPiece) {
    entry.details.push_back("the line is " + std::to_string(place.lineLength) +
                            " characters long, and VELDRO reads only its first " + ChunkChars() +
                            " as one line: the tag lies past them.");
  }
  // The line as it stands in the file, not broken at its blanks.
  entry.rows.push_back("  the line: " + Shown(result.stopText));
  if (place.piece > 1 || tagPastPiece) {
    entry.fix = "in TIC.CFG, make line " + line + " at most " + ChunkChars() +
                " characters long, line end included.";
  } else {
    entry.fix = "in TIC.CFG line " + line +
                ", give the AREA line its tag (AREA <directory> <tag>), or make the line a "
                "comment.";
  }
  section.entries.push_back(std::move(entry));
}

std::string AreaName(const SetupFacts& facts, const EchoFacts& echo) {
  if (!echo.record) return std::string();
  const RecordFacts* record = facts.areaDat.Paired(*echo.record);
  return record != nullptr ? record->name : std::string();
}

void DuplicateTags(const SetupFacts& facts, ReportSection& section) {
  const std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  const bool paired =
      facts.reached >= SetupFacts::Reached::AreaDat && facts.ticCfg.result.outcome == Outcome::Read;
  std::set<std::string> done;
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    if (!done.insert(echoes[q].tag).second) continue;
    std::vector<std::size_t> same;
    for (std::size_t r = q; r < echoes.size(); ++r) {
      if (echoes[r].tag == echoes[q].tag) same.push_back(r);
    }
    if (same.size() < 2) continue;
    std::vector<std::string> lines;
    lines.reserve(same.size());
    for (const std::size_t r : same) lines.push_back(std::to_string(echoes[r].place.line));
    const std::string tag = Shown(echoes[q].tag);
    ReportEntry entry = Info("the tag " + tag + " is on lines " + Joined(lines, ", ") +
                             ": VELDRO marks only the first of them that pairs with a file area.");
    if (paired) {
      std::string marked;
      for (const std::size_t r : same) {
        const std::string name = AreaName(facts, echoes[r]);
        if (marked.empty()) {
          marked = name;
        } else if (!name.empty() && name != marked) {
          MakeProblem(entry, "duplicate-tag", echoes[q].tag);
          std::string never = "so " + Shown(name);
          never.append(" (").append(LineOf(echoes[r])).append(") is never updated for ");
          never.append(tag).append("; ").append(Shown(marked)).append(" is.");
          entry.details.push_back(std::move(never));
        }
      }
    }
    section.entries.push_back(std::move(entry));
  }
}

ReportSection TicCfgSection(const SetupFacts& facts) {
  const TicCfgFacts& ticCfg = facts.ticCfg;
  ReportSection section{"ticCfg", "TIC.CFG: " + Shown(ticCfg.path), {}};
  if (!ticCfg.read) {
    section.entries.push_back(
        Problem(ticCfg.onDisk.other == OtherKind::Fifo ? "tic-cfg-waits" : "tic-cfg-device",
                ticCfg.path, StallText(ticCfg.onDisk.other, "TIC.CFG")));
    section.entries.back().fix = "name TIC.CFG itself with -t.";
    return section;
  }
  const std::size_t echoes = ticCfg.result.echoes;
  switch (ticCfg.result.outcome) {
    case Outcome::CannotOpen:
      section.entries.push_back(
          Problem("tic-cfg-unreadable", ticCfg.path,
                  "cannot be opened: " + ErrorText(ticCfg.result.error) + ". VELDRO says \"" +
                      Shown(Said(message::TicCfgUnopened, ticCfg.path.c_str())) +
                      "\" and ends with exit code 255."));
      return section;
    case Outcome::Read:
      if (echoes == 0) {
        section.entries.push_back(Info("no AREA lines: there is no echo to pair."));
      } else {
        section.entries.push_back(Info(Count(echoes, "echo", "echoes") + " (AREA lines), of the " +
                                       std::to_string(MaxAreaLines) + " VELDRO can take."));
      }
      if (echoes >= CloseToTheLimit) {
        section.entries.push_back(
            Info("close to the limit: " + std::to_string(MaxAreaLines - echoes) + " more fit; a " +
                 Ordinal(MaxTableEntries) + " AREA line ends VELDRO's run with exit code 1."));
      }
      break;
    case Outcome::LineInError:
      LineInError(ticCfg.result, section);
      break;
    case Outcome::TooManyAreas: {
      ReportEntry entry = Problem(
          "too-many-areas", std::to_string(ticCfg.result.stopPlace.line),
          "line " + std::to_string(ticCfg.result.stopPlace.line) + " holds the " +
              Ordinal(MaxTableEntries) + " AREA line: VELDRO says \"" +
              Said(message::TooManyAreas) +
              "\" and ends with exit code 1 before it reads AREA.DAT or the inbound. VELDRO can "
              "take at most " +
              std::to_string(MaxAreaLines) + " AREA lines.");
      entry.fix = "keep at most " + std::to_string(MaxAreaLines) + " AREA lines in TIC.CFG.";
      section.entries.push_back(std::move(entry));
      break;
    }
  }
  DuplicateTags(facts, section);
  return section;
}

// ---------------------------------------------------------------- AREA.DAT

ReportSection AreaDatSection(const SetupFacts& facts) {
  const AreaDatFacts& areaDat = facts.areaDat;
  ReportSection section{"areaDat", "AREA.DAT: " + Shown(areaDat.path), {}};
  const bool veldroReadsIt = facts.ticCfg.result.outcome == Outcome::Read;
  if (ReadStalls(areaDat.onDisk)) {
    section.entries.push_back(
        Problem(areaDat.onDisk.other == OtherKind::Fifo ? "area-dat-waits" : "area-dat-device",
                areaDat.path, StallText(areaDat.onDisk.other, "AREA.DAT")));
    section.entries.back().fix = "name AREA.DAT itself with -a.";
    return section;
  }
  if (!areaDat.read) {
    std::string why;
    std::string fix;
    switch (areaDat.failure) {
      case AreaDatFile::Failure::NoRecordLength:
        why =
            "cannot be read as AREA.DAT: it is too short to hold a record length, or its record "
            "length is 0";
        break;
      case AreaDatFile::Failure::RecordTooShort:
        why = "cannot be read as AREA.DAT: its record length, " +
              std::to_string(areaDat.recordLength) + ", is too short to hold the file path (" +
              std::to_string(AreaDatFieldsEnd) + " bytes)";
        break;
      case AreaDatFile::Failure::ReadError:
        why = "a read failed: " + ErrorText(areaDat.error);
        break;
      default:
        why = "cannot be opened: " + ErrorText(areaDat.error);
        break;
    }
    ReportEntry entry = Problem("area-dat-unreadable", areaDat.path,
                                why + ". VELDRO says \"" + Said(message::AreaDatUnreadable) +
                                    "\" and ends with exit code 1.");
    if (!veldroReadsIt) {
      entry.details.push_back(
          "VELDRO does not come to AREA.DAT this run, as it stops at TIC.CFG; it will once "
          "TIC.CFG is mended.");
    }
    section.entries.push_back(std::move(entry));
    return section;
  }
  if (areaDat.records == 0) {
    section.entries.push_back(Info("empty: no records, so no echo can pair."));
  } else {
    section.entries.push_back(Info("record length " + std::to_string(areaDat.recordLength) + ", " +
                                   Count(areaDat.records, "record", "records") + ", " +
                                   std::to_string(areaDat.withPath) + " with a file path."));
  }
  if (!veldroReadsIt) {
    section.entries.push_back(
        Info("VELDRO does not read AREA.DAT this run: it stops at TIC.CFG first."));
  }
  return section;
}

// ---------------------------------------------------------------- pairing

std::string RecordName(const RecordFacts& record) {
  return "record " + std::to_string(record.number) +
         (record.name.empty() ? std::string(", without a name") : ", " + Shown(record.name));
}

std::vector<std::string> SpellingDifferences(const Closeness& closeness) {
  std::vector<std::string> differences;
  const auto side = [&differences](const SpellingQuirks& quirks, const char* file) {
    if (quirks.doubledSeparator) differences.push_back(std::string(file) + " doubles a separator");
    if (quirks.dotComponent) differences.push_back(std::string(file) + " has a '.' component");
    if (quirks.trailingSeparator) {
      differences.push_back(std::string(file) + " ends it with a second separator");
    }
  };
  side(closeness.echo, "TIC.CFG");
  side(closeness.area, "AREA.DAT");
  if (closeness.separatorKind) differences.push_back("one writes '/' where the other writes '\\'");
  if (closeness.letterCase) differences.push_back("letter case differs too");
  return differences;
}

bool HasQuirks(const SpellingQuirks& quirks) {
  return quirks.doubledSeparator || quirks.dotComponent || quirks.trailingSeparator;
}

// A tried fix in words, with the area the echo then pairs with when that
// is not the near miss's own.
std::string FixText(const EchoFacts& echo, const TriedFix& fix, const RecordFacts& near) {
  std::string text;
  if (fix.where == TriedFix::Where::TicCfg) {
    text = "in " + LineOf(echo) + ", write the directory " + Shown(fix.path);
    if (fix.pairsWith && *fix.pairsWith != near.number) {
      text += " (it then pairs with " + Shown(fix.pairsWithName) + ", record " +
              std::to_string(*fix.pairsWith) + ", the first record of that path)";
    }
  } else {
    text = "give the file area " + Shown(near.name) + " (record " + std::to_string(near.number) +
           ") the path " + Shown(fix.path) + " in AREA.DAT";
  }
  return text;
}

// The fixes of one near miss that make the echo pair, in the order given:
// the side with the odd spelling is mended first.
FixChange ChangeOf(const EchoFacts& echo, const TriedFix& fix) {
  FixChange change;
  change.path = fix.path;
  if (fix.where == TriedFix::Where::TicCfg) {
    change.file = FixChange::File::TicCfg;
    change.line = echo.place.line;
  } else {
    change.file = FixChange::File::AreaDat;
    if (fix.where == TriedFix::Where::AreaDat) change.record = fix.record;
  }
  return change;
}

std::vector<std::string> WorkingFixes(const EchoFacts& echo, const NearMiss& miss,
                                      std::vector<FixChange>& changes) {
  std::vector<const TriedFix*> working;
  for (const TriedFix& fix : echo.fixes) {
    if (fix.record == miss.record.number && fix.where != TriedFix::Where::NewArea &&
        fix.pairsWith) {
      working.push_back(&fix);
    }
  }
  const bool areaFirst = miss.closeness.nearness == Nearness::Spelling &&
                         HasQuirks(miss.closeness.area) && !HasQuirks(miss.closeness.echo);
  std::stable_sort(working.begin(), working.end(),
                   [areaFirst](const TriedFix* l, const TriedFix* r) {
                     const bool lFirst = (l->where == TriedFix::Where::AreaDat) == areaFirst;
                     const bool rFirst = (r->where == TriedFix::Where::AreaDat) == areaFirst;
                     return lFirst && !rFirst;
                   });
  std::vector<std::string> texts;
  changes.clear();
  for (const TriedFix* fix : working) {
    texts.push_back(FixText(echo, *fix, miss.record));
    changes.push_back(ChangeOf(echo, *fix));
  }
  return texts;
}

const TriedFix* NewAreaFix(const EchoFacts& echo) {
  for (const TriedFix& fix : echo.fixes) {
    if (fix.where == TriedFix::Where::NewArea && fix.pairsWith) return &fix;
  }
  return nullptr;
}

// An echo that pairs with no area: the nearest record and the fixes that
// work, or, with no record near, what a new area needs.
void DescribeUnpaired(const EchoFacts& echo, ReportEntry& entry) {
  if (echo.nearMisses.empty()) {
    entry.details.push_back("no AREA.DAT path is near it.");
    if (echo.filesWaiting > 0) {
      MakeProblem(entry, "pass-through", echo.tag);
      entry.level = Level::Note;
      entry.details.push_back(
          "a pass-through echo, as a hub has them: its files wait in the inbound, and VELDRO "
          "updates no file area for them.");
    }
    if (const TriedFix* fix = NewAreaFix(echo)) {
      entry.fix = "to have VELDRO update a file area for it, give a file area the path " +
                  Shown(fix->path) + " in AREA.DAT.";
      entry.changes.push_back(ChangeOf(echo, *fix));
    } else {
      entry.details.push_back("no AREA.DAT path can pair with it: AREA.DAT holds at most " +
                              std::to_string(AreaDatPathChars) + " characters of a path.");
    }
    return;
  }
  MakeProblem(entry, "near-miss", echo.tag);
  // The nearest record a fix makes pair; the nearest of all when none does.
  const NearMiss* shown = &echo.nearMisses.front();
  std::vector<std::string> fixes;
  for (const NearMiss& miss : echo.nearMisses) {
    fixes = WorkingFixes(echo, miss, entry.changes);
    if (!fixes.empty()) {
      shown = &miss;
      break;
    }
  }
  const RecordFacts& record = shown->record;
  entry.details.push_back("nearest AREA.DAT path: " + Shown(record.storedPath) + " (" +
                          RecordName(record) + ")");
  switch (shown->closeness.nearness) {
    case Nearness::Spelling:
      entry.details.push_back("the same directory written another way: " +
                              Joined(SpellingDifferences(shown->closeness), "; ") + ".");
      break;
    case Nearness::Inside:
    case Nearness::Contains:
      if (shown->sameOnDisk) break;
      entry.details.push_back(shown->closeness.nearness == Nearness::Inside
                                  ? "the echo's directory is inside that area's directory."
                                  : "that area's directory is inside the echo's directory.");
      break;
    case Nearness::Sibling:
      if (shown->sameOnDisk) break;
      entry.details.push_back(
          "the same folder holds both; the last part differs: " + Shown(shown->closeness.echoLast) +
          " against " + Shown(shown->closeness.areaLast) + ".");
      break;
    default:
      break;
  }
  if (shown->sameOnDisk && shown->closeness.nearness != Nearness::Spelling) {
    entry.details.push_back(
        "on disk this is the same directory by another spelling, but VELDRO compares the "
        "spellings, not the directories.");
  }
  if (fixes.empty()) {
    entry.details.push_back(
        "no change of one path in TIC.CFG or AREA.DAT makes it pair with "
        "that area.");
    return;
  }
  const bool guess = shown->closeness.nearness != Nearness::Spelling && !shown->sameOnDisk;
  if (shown->closeness.nearness == Nearness::Sibling && guess) {
    entry.fix = "if that is a typing error, " + Joined(fixes, ", or ") + ".";
  } else if (guess) {
    const TriedFix* added = NewAreaFix(echo);
    entry.fix = "if the echo's files belong in " + Shown(record.name) + ", " +
                Joined(fixes, ", or ") +
                (added != nullptr
                     ? "; else give a file area the path " + Shown(added->path) + " in AREA.DAT."
                     : ".");
  } else {
    entry.fix = Joined(fixes, ", or ") + ".";
  }
}

// Where names keep their case, VELDRO still pairs spellings that differ in
// case alone; on disk they may be two directories, or one that is missing.
void DescribeCaseOnly(const EchoFacts& echo, const RecordFacts& record, ReportEntry& entry) {
  const PathFacts& ours = echo.onDisk;
  const PathFacts& theirs = record.onDisk;
  const bool oursThere = ours.kind == PathKind::Directory;
  const bool theirsThere = theirs.kind == PathKind::Directory;
  const std::string dir = Shown(echo.writtenDir);
  const std::string path = Shown(record.storedPath);
  const std::string pairs = "AREA.DAT writes it " + path +
                            ": VELDRO pairs them ignoring letter case, but on this system names "
                            "keep their case";
  if (oursThere && theirsThere) {
    if (ours.known && theirs.known && ours.identity == theirs.identity) return;
    MakeProblem(entry, "case-only-pair", echo.tag);
    entry.details.push_back(pairs + ", and " + dir + " and " + path +
                            " are two directories: the TIC processor puts the files into the "
                            "first, the file-base program looks into the second.");
  } else if (oursThere) {
    MakeProblem(entry, "case-only-pair", echo.tag);
    entry.details.push_back(pairs + ", and " + path +
                            " does not exist: the file-base program looks for the files of " +
                            Shown(record.name) + " in a directory that is not there.");
  } else if (theirsThere) {
    entry.details.push_back(pairs + ": only " + path + " exists, not " + dir + ".");
  } else {
    entry.details.push_back(pairs + ": neither spelling exists on disk; write both the same way.");
    return;
  }
  entry.fix = "write the directory the same way in both files: in " + LineOf(echo) + ", " + path +
              ", or in AREA.DAT, " + dir + ".";
  entry.changes.push_back(
      {FixChange::File::TicCfg, echo.place.line, std::nullopt, record.storedPath});
  if (echo.writtenDir.size() <= AreaDatPathChars) {
    entry.changes.push_back({FixChange::File::AreaDat, 0, record.number, echo.writtenDir});
  }
}

void SharedDirectories(const SetupFacts& facts, ReportSection& section) {
  const std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  std::set<std::size_t> done;
  ReportEntry entry = Info(
      "echoes that share a directory (information: each pairs with the "
      "area of that directory):");
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    if (done.count(q) != 0) continue;
    std::vector<std::string> tags{Shown(echoes[q].tag)};
    for (std::size_t r = q + 1; r < echoes.size(); ++r) {
      // Where names keep their case, /bbs/dos and /bbs/DOS are two directories.
      const bool same = facts.fileNamesIgnoreCase ? EqualsIgnoringCase(echoes[r].dir, echoes[q].dir)
                                                  : echoes[r].dir == echoes[q].dir;
      if (same) {
        tags.push_back(Shown(echoes[r].tag));
        done.insert(r);
      }
    }
    if (tags.size() < 2) continue;
    const std::string name = AreaName(facts, echoes[q]);
    entry.details.push_back(Joined(tags, ", ") + ": " + Shown(echoes[q].writtenDir) +
                            (name.empty() ? ", no file area" : ", " + Shown(name)));
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void UnfedAreas(const SetupFacts& facts, ReportSection& section) {
  const AreaDatFacts& areaDat = facts.areaDat;
  ReportEntry entry = Info("file areas no echo feeds (information):");
  for (const RecordFacts& record : areaDat.unfed) {
    const std::string number = "record " + std::to_string(record.number);
    if (!record.hasPath) {
      entry.details.push_back(number + ": no file path, so it never pairs");
      continue;
    }
    std::string line = Shown(record.name) + " (" + number + "): " + Shown(record.storedPath);
    if (record.shadowed) {
      line +=
          ", the path of record " + std::to_string(record.sameAs) + ", which VELDRO takes first";
    }
    entry.details.push_back(line);
  }
  if (areaDat.unfedCount > areaDat.unfed.size()) {
    entry.details.push_back(More(areaDat.unfedCount, areaDat.unfed.size(), "records"));
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void MissingDirectories(const SetupFacts& facts, ReportSection& section) {
  ReportEntry entry = Info("echo directories that are not on disk:");
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.onDisk.kind == PathKind::Directory) continue;
    std::string line = Shown(echo.tag) + ": " + Shown(echo.writtenDir);
    if (echo.onDisk.kind != PathKind::Missing) {
      line += " is not a directory";
    } else if (echo.onDisk.error != 0 && echo.onDisk.error != ENOENT) {
      line += " (" + ErrorText(echo.onDisk.error) + ")";
    } else if (!echo.otherCase.empty()) {
      line += " (in another letter case it exists: " + Shown(echo.otherCase) + ")";
    }
    entry.details.push_back(line);
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

ReportSection PairingSection(const SetupFacts& facts) {
  ReportSection section{"pairing", "Pairing: each echo and the file area with its directory", {}};
  const TicCfgFacts& ticCfg = facts.ticCfg;
  if (ticCfg.result.outcome != Outcome::Read) {
    section.entries.push_back(Info("VELDRO pairs no echo this run: it stops at TIC.CFG line " +
                                   std::to_string(ticCfg.result.stopPlace.line) + "."));
    return section;
  }
  if (ticCfg.echoes.empty()) {
    section.entries.push_back(Info("there is no echo to pair."));
    return section;
  }
  for (const EchoFacts& echo : ticCfg.echoes) {
    ReportEntry entry;
    entry.detailIndent = 12;
    entry.rows.push_back(Padded(Shown(echo.tag), 10) + Shown(echo.writtenDir));
    const std::string arrow(10, ' ');
    const RecordFacts* record = echo.record ? facts.areaDat.Paired(*echo.record) : nullptr;
    if (record != nullptr) {
      if (record->name.empty()) {
        entry.rows.push_back(arrow + "-> record " + std::to_string(record->number) +
                             ", a file area without a name: VELDRO leaves the echo out");
      } else {
        entry.rows.push_back(arrow + "-> " + Shown(record->name) + " (record " +
                             std::to_string(record->number) + ")");
      }
      if (record->path == echo.dir) {
        // the same spelling
      } else if (!EqualsIgnoringCase(record->path, echo.dir)) {
        // No spelling pairs them: VELDRO found the same directory on disk.
        entry.details.push_back("AREA.DAT writes it " + Shown(record->storedPath) +
                                ": the same directory, written differently; VELDRO pairs them "
                                "by the directory itself.");
      } else if (facts.fileNamesIgnoreCase) {
        entry.details.push_back("AREA.DAT writes it " + Shown(record->storedPath) +
                                ": the same, as names here ignore letter case.");
      } else {
        DescribeCaseOnly(echo, *record, entry);
      }
    } else {
      entry.rows.push_back(arrow + "-> no file area");
      DescribeUnpaired(echo, entry);
    }
    section.entries.push_back(std::move(entry));
  }
  SharedDirectories(facts, section);
  UnfedAreas(facts, section);
  MissingDirectories(facts, section);
  return section;
}

// ---------------------------------------------------------------- inbound

const EchoFacts* EchoWithTag(const SetupFacts& facts, const std::string& tag) {
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.tag == tag) return &echo;
  }
  return nullptr;
}

// The tag of TIC.CFG nearest to a mistyped one, when one is near.
std::string NearestTag(const SetupFacts& facts, const std::string& tag) {
  std::string nearest;
  std::size_t best = 3;
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    const std::size_t distance = EditDistance(tag, echo.tag);
    if (distance < best) {
      best = distance;
      nearest = echo.tag;
    }
  }
  return nearest;
}

ReportEntry TagEntry(const SetupFacts& facts, const TagFacts& tag) {
  ReportEntry entry;
  entry.detailIndent = 19;
  const std::string files = std::to_string(tag.files);
  const std::string start = Padded(Shown(tag.tag), 10) +
                            std::string(5 - std::min<std::size_t>(5, files.size()), ' ') + files +
                            "  ";
  const Outcome outcome = facts.ticCfg.result.outcome;
  // Where TIC.CFG or the pairing has the problem, it is counted there.
  if (tag.updates) {
    entry.rows.push_back(start + "the area it updates: " + Shown(*tag.updates));
  } else if (outcome == Outcome::LineInError) {
    entry.rows.push_back(start + "not updated: TIC.CFG line " +
                         std::to_string(facts.ticCfg.result.stopPlace.line) + " is in error");
  } else if (outcome == Outcome::TooManyAreas) {
    entry.rows.push_back(start + "not updated: VELDRO ends at TIC.CFG's " +
                         Ordinal(MaxTableEntries) + " AREA line");
  } else if (const EchoFacts* echo = EchoWithTag(facts, tag.tag)) {
    entry.rows.push_back(start + "not updated: the echo has no file area");
    entry.details.push_back("no file area has its directory, " + Shown(echo->writtenDir) +
                            ": see Pairing.");
  } else {
    MakeProblem(entry, "unknown-tag", tag.tag);
    entry.rows.push_back(start + "not updated: the tag is not in TIC.CFG");
    const std::string nearest = NearestTag(facts, tag.tag);
    if (!nearest.empty()) {
      entry.details.push_back("TIC.CFG has the echo " + Shown(nearest) +
                              ": a typing error in the tag?");
    }
    entry.fix =
        "to have VELDRO update a file area for it, add an AREA line with its directory "
        "and the tag " +
        Shown(tag.tag) + " to TIC.CFG.";
  }
  return entry;
}

ReportSection InboundSection(const SetupFacts& facts) {
  const InboundFacts& inbound = facts.inbound;
  ReportSection section{"inbound",
                        "Inbound: " + FolderName(inbound.directory) + " (VELDRO searches " +
                            Shown(inbound.pattern) + ")",
                        {}};
  const std::string noFiles =
      "VELDRO says \"" + Said(message::NoFilesFound) + "\" and updates nothing.";
  if (inbound.onDisk.kind == PathKind::Missing) {
    section.entries.push_back(
        Problem("inbound-missing", inbound.directory,
                inbound.onDisk.error == ENOTDIR ? "is not a directory: " + noFiles
                : inbound.onDisk.error == ENOENT || inbound.onDisk.error == 0
                    ? "does not exist: " + noFiles
                    : "cannot be reached: " + ErrorText(inbound.onDisk.error) + ". " + noFiles));
    return section;
  }
  if (inbound.onDisk.kind != PathKind::Directory) {
    section.entries.push_back(
        Problem("inbound-not-a-directory", inbound.directory, "is not a directory: " + noFiles));
    return section;
  }
  if (!inbound.readable) {
    section.entries.push_back(Problem("inbound-unreadable", inbound.directory,
                                      "cannot be read by this user: " + noFiles));
    return section;
  }
  if (!inbound.searched) {
    section.entries.push_back(Info("no .TIC files: VELDRO says \"" + Said(message::NoFilesFound) +
                                   "\" and has nothing to do."));
    return section;
  }
  section.entries.push_back(Info(Count(inbound.ticFiles, ".TIC file", ".TIC files") + "."));
  if (!inbound.tags.empty()) {
    ReportEntry header;
    header.rows.push_back("tag       files  what VELDRO does");
    section.entries.push_back(std::move(header));
    for (const TagFacts& tag : inbound.tags) section.entries.push_back(TagEntry(facts, tag));
  }
  if (inbound.otherTagFiles > 0) {
    section.entries.push_back(
        Problem("unknown-tag", "",
                "and " + Count(inbound.otherTagFiles, ".TIC file names", ".TIC files name") +
                    " further tags that are not in TIC.CFG (veldro-check names at most " +
                    std::to_string(MaxListed) + " such tags)."));
  }
  for (const TicFileFacts& file : inbound.unreadable.listed) {
    section.entries.push_back(Problem(
        "tic-unreadable", file.name,
        Shown(file.name) + " cannot be opened: " + ErrorText(file.error) + ". VELDRO says \"" +
            Shown(Said(message::TicFileUnopened, (inbound.directory + file.name).c_str())) +
            "\" and goes on with the next file."));
  }
  if (inbound.unreadable.count > inbound.unreadable.listed.size()) {
    section.entries.push_back(
        Problem("tic-unreadable", "",
                More(inbound.unreadable.count, inbound.unreadable.listed.size(), ".TIC files") +
                    " cannot be opened either."));
  }
  for (const TicFileFacts& file : inbound.stopped.listed) {
    const bool blanks = file.stopText.find_first_not_of(' ') == std::string::npos;
    std::vector<std::string> later;
    for (const TicFileFacts::LaterArea& area : file.tagsAfterStop) {
      later.push_back("'Area " + Shown(area.tag) + "' on line " + std::to_string(area.line));
    }
    ReportEntry entry = Problem(
        "tic-stop", file.name,
        Shown(file.name) + ": VELDRO stops reading it at line " + std::to_string(file.stopLine) +
            (blanks ? ", which holds only blanks," : ", where 'Area' has no tag,") +
            " and does not see " + Joined(later, ", ") + ".");
    entry.details.push_back(
        "VELDRO ends a .TIC file at a line of only blanks, or at an Area line without its tag; "
        "whatever follows, it does not read.");
    section.entries.push_back(std::move(entry));
  }
  if (inbound.stopped.count > inbound.stopped.listed.size()) {
    section.entries.push_back(
        Problem("tic-stop", "",
                More(inbound.stopped.count, inbound.stopped.listed.size(), ".TIC files") +
                    " have an Area line that VELDRO does not reach."));
  }
  ReportEntry noArea = Info(".TIC files with no Area line (VELDRO passes them over):");
  for (const std::string& name : inbound.noArea.listed) noArea.details.push_back(Shown(name));
  if (inbound.noArea.count > inbound.noArea.listed.size()) {
    noArea.details.push_back(More(inbound.noArea.count, inbound.noArea.listed.size(), "files"));
  }
  if (!noArea.details.empty()) section.entries.push_back(std::move(noArea));
  ReportEntry notInArea = Info(
      "files named by .TIC files that are not in their area's directory (information: the TIC "
      "processor may not have moved them yet):");
  for (const InboundFacts::Missing& missing : inbound.notInArea.listed) {
    notInArea.details.push_back(Shown(missing.ticFile) + ": " + Shown(missing.file) +
                                " is not in " + Shown(missing.directory));
  }
  if (inbound.notInArea.count > inbound.notInArea.listed.size()) {
    notInArea.details.push_back(
        More(inbound.notInArea.count, inbound.notInArea.listed.size(), "files"));
  }
  if (!notInArea.details.empty()) {
    notInArea.details.push_back(
        "when TIC.CFG names another directory for the echo than the one the TIC processor "
        "puts its files in, they never come: for htick, write TIC.CFG from its "
        "configuration with mkticcfg.");
    section.entries.push_back(std::move(notInArea));
  }
  return section;
}

// ---------------------------------------------------------------- the run

ReportEntry ProgramEntry(const RunFacts& run, bool spawn) {
  const ProgramLookup& lookup = run.program;
  const std::string program = Shown(run.settings.fileBaseProgram);
  const std::string what = "the file-base program " + program;
  const std::string found = Shown(lookup.path);
  // In batch mode VELDRO starts nothing: the script that runs the line does.
  const std::string outcome =
      spawn ? " VELDRO prints " + ReturnCodeSaid(lookup.error) + ", and no area is updated."
            : " In batch mode VELDRO does not start it, but the script that runs the batch "
              "file must find it, and there it fails the same way.";
  ReportEntry entry;
  if (lookup.error == 0) {
    entry.text = what + " is found as " + found +
                 (lookup.interpreter.empty() ? "" : ", run through " + Shown(lookup.interpreter)) +
                 ", and can be started.";
    return entry;
  }
  if (lookup.error == ENOENT && !lookup.script.empty()) {
    const bool carriageReturn =
        !lookup.missingInterpreter.empty() && lookup.missingInterpreter.back() == '\r';
    MakeProblem(entry, "script-interpreter-missing", run.settings.fileBaseProgram);
    entry.text = what + " is found as " + Shown(lookup.script) +
                 ", a script whose '#!' line names the interpreter " +
                 Shown(lookup.missingInterpreter) + ", which is not there" +
                 (carriageReturn ? ": the line ends in a carriage return (CR LF line ends), "
                                   "and the start takes it as part of the name."
                                 : ".") +
                 outcome;
    entry.fix = carriageReturn ? "give the script LF line ends (sed -i 's/\\r$//' " +
                                     Shown(lookup.script) + ")."
                               : "name an interpreter that is there in its first line.";
    return entry;
  }
  if (lookup.error == ENOENT && !lookup.path.empty()) {
    MakeProblem(entry, "interpreter-missing", run.settings.fileBaseProgram);
    entry.text = what + " is found as " + found +
                 ", but the command interpreter that runs it (COMSPEC, else cmd.exe along PATH) "
                 "is not." +
                 outcome;
  } else if (lookup.error == ENOENT) {
    MakeProblem(entry, "program-not-found", run.settings.fileBaseProgram);
    entry.text = what + " is not found." + outcome;
    if (!run.nearestProgram.empty()) {
      entry.details.push_back("beside where it should be is " + Shown(run.nearestProgram) +
                              ": a typing error in the name?");
      entry.fix = "if that is the program, give -f" + Shown(run.nearestProgram) + ".";
    } else if (run.settings.fileBaseProgram.find_first_of("/\\:") != std::string::npos) {
      entry.fix = "give -f the path of the program as it is on disk.";
    } else {
      entry.fix = "give its full path with -f, or put its folder on PATH.";
    }
  } else if (lookup.error == EACCES && !run.programIsFile) {
    MakeProblem(entry, "program-not-executable", run.settings.fileBaseProgram);
    entry.text = what + " is found as " + found +
                 ", but cannot be started: it is not a plain file." + outcome;
    entry.fix = "name the program itself with -f.";
  } else if (lookup.error == EACCES) {
    MakeProblem(entry, "program-not-executable", run.settings.fileBaseProgram);
    entry.text = what + " is found as " + found +
                 ", but cannot be started: it is not a file this user may execute." + outcome;
    entry.fix = "make it executable (chmod +x " + found + "), or name another with -f.";
  } else {
    MakeProblem(entry, "program-not-startable", run.settings.fileBaseProgram);
    entry.text = what + " is found as " + found +
                 ", but is neither a program nor a script with a '#!' first line: the start "
                 "fails." +
                 outcome;
    entry.fix = "begin the script with a line such as #!/bin/sh.";
  }
  return entry;
}

// A folder another user may write, as a problem: such a user can put a
// file of their own where VELDRO's is, or change it.
ReportEntry RiskEntry(const FolderRisk& risk, const std::string& file, bool batch) {
  const std::string kind = batch ? "the batch file" : "the log";
  const std::string folder = Shown(risk.folder);
  std::string who;
  std::string fix;
  if (risk.others.otherOwner) {
    who = "belongs to another user (user " + std::to_string(risk.others.owner) +
          "), who may change it at will";
    fix = "run VELDRO and this check as user " + std::to_string(risk.others.owner) +
          ", who owns the folder, or keep " + kind + " in a folder of VELDRO's user's own.";
  } else if (risk.others.everyone && risk.others.sticky) {
    who =
        "may be written by every user (a shared folder, as /tmp is: its sticky bit keeps "
        "others from replacing a file, not from making it first)";
    fix = "keep " + kind +
          " in a folder of its own that only VELDRO's user may write, such as /var/lib/veldro "
          "for the batch file and /var/log/veldro for the log (see the README's layout); leave " +
          folder + " as it is.";
  } else if (risk.others.everyone) {
    who = "may be written by every user";
    fix =
        "chmod o-w " + folder + ", or keep " + kind + " in a folder only VELDRO's user may write.";
  } else {
    who = "may be written by the members of its group";
    fix =
        "chmod g-w " + folder + ", or keep " + kind + " in a folder only VELDRO's user may write.";
  }
  const std::string harm =
      batch ? " can put a command of their own into " + Shown(file) + " before the script runs it."
            : " can put another file, or a link, in the log's place.";
  ReportEntry entry = Problem(batch ? "batch-folder-open" : "log-folder-open", risk.folder,
                              "the folder " + folder + " on the way to " + kind + " " + who + ": " +
                                  (risk.others.otherOwner ? "that user" : "another user") + harm);
  entry.fix = std::move(fix);
  return entry;
}

void FolderRisks(const std::vector<FolderRisk>& risks, const std::string& file, bool batch,
                 ReportSection& section) {
  for (const FolderRisk& risk : risks) section.entries.push_back(RiskEntry(risk, file, batch));
}

void BatchEntries(const RunFacts& run, ReportSection& section) {
  const std::string& batch = run.settings.batchFileName;
  const std::string shown = Shown(batch);
  const std::string folder = FolderName(run.batchFolder);
  const std::string fails = ": VELDRO says \"" +
                            Shown(Said(message::BatchUnwritable, batch.c_str())) +
                            "\" and ends with exit code 1.";
  // The run's own replacement decides; the folder and the file say why.
  std::string why;
  switch (run.batchOutcome.kind) {
    case ReplaceOutcome::Kind::Replaced:
    case ReplaceOutcome::Kind::RewrittenInPlace:
      break;
    case ReplaceOutcome::Kind::NotRegular:
      why = run.batchFileOnDisk.kind == PathKind::Directory
                ? shown + " is a directory"
                : shown +
                      " is not a plain file of its own (a link, FIFO or device), which VELDRO "
                      "leaves alone";
      break;
    case ReplaceOutcome::Kind::IsAnInput:
      why = shown + " is " + run.batchIsInput + ", which VELDRO never overwrites";
      break;
    case ReplaceOutcome::Kind::Failed:
      if (run.batchFolderOnDisk.kind == PathKind::Missing) {
        why = "the batch folder " + folder + " does not exist";
      } else if (run.batchFolderOnDisk.kind != PathKind::Directory) {
        why = "the batch folder " + folder + " is not a directory";
      } else if (run.batchFileOnDisk.kind != PathKind::Missing && !run.batchFileWritable) {
        why = shown + " cannot be written by this user";
      } else if (run.batchFileOnDisk.kind == PathKind::Missing && !run.batchFolderWritable) {
        why = "the batch folder " + folder + " cannot be written by this user";
      } else {
        why = shown + " cannot be written: " + ErrorText(run.batchOutcome.error);
      }
      break;
  }
  if (!why.empty()) {
    section.entries.push_back(Problem("batch-unwritable", batch, why + fails));
  } else {
    section.entries.push_back(
        Info("the batch file " + shown + " can be written (VELDRO " +
             (run.batchFileOnDisk.kind == PathKind::Missing ? "creates it)." : "replaces it).")));
  }
  FolderRisks(run.batchRisks, batch, true, section);
  // Only a plain file is the batch file: VELDRO leaves anything else alone.
  if (run.batchFileOnDisk.kind == PathKind::File &&
      (run.batchFileOthers.everyone || run.batchFileOthers.group)) {
    ReportEntry entry = Problem(
        "batch-file-open", batch,
        shown + " may be written by " +
            (run.batchFileOthers.everyone ? "every user" : "the members of its group") +
            ": another user can put a line of their own into it before the script runs it.");
    entry.fix = std::string("chmod ") + (run.batchFileOthers.everyone ? "o-w " : "g-w ") + shown +
                ", or keep the batch file in a folder only VELDRO's user may write.";
    section.entries.push_back(std::move(entry));
  }
}

void LogEntry(const SetupFacts& facts, ReportSection& section) {
  const RunFacts& run = facts.run;
  const std::string& log = *run.logFileName;
  const std::string shown = Shown(log);
  const std::string fails = ": VELDRO says \"" + Shown(Said(message::LogOpenFailed, log.c_str())) +
                            "\" and ends with exit code 1 before it reads anything.";
  const char* refused = nullptr;
  switch (run.logRefusal) {
    case LogRefusal::None:
      break;
    case LogRefusal::Link:
      refused = " is a symbolic link, which VELDRO never follows for its log";
      break;
    case LogRefusal::TicCfg:
      refused = " is TIC.CFG, which VELDRO only reads";
      break;
    case LogRefusal::AreaDat:
      refused = " is AREA.DAT, which VELDRO only reads";
      break;
    case LogRefusal::TicFile:
      refused = " is in the inbound and named like a .TIC file, which VELDRO only reads";
      break;
    case LogRefusal::Program:
      refused = " is the file-base program, which appending to it would change";
      break;
  }
  if (refused != nullptr) {
    section.entries.push_back(Problem("log-refused", log, "the log " + shown + refused + fails));
  } else if (run.logOnDisk.kind == PathKind::Other && run.logOnDisk.other == OtherKind::Fifo) {
    ReportEntry entry =
        Problem("log-refused", log,
                "the log " + shown +
                    " is a FIFO: VELDRO opens its log without waiting, so a FIFO that no program "
                    "reads fails the open" +
                    fails);
    entry.fix = "give -l a file.";
    section.entries.push_back(std::move(entry));
  } else if (run.logOnDisk.kind == PathKind::File) {
    section.entries.push_back(
        run.logWritable ? Info("the log " + shown + " can be appended to.")
                        : Problem("log-unwritable", log,
                                  "the log " + shown + " cannot be written by this user" + fails));
  } else if (run.logOnDisk.kind == PathKind::Other && run.logOpens) {
    section.entries.push_back(Info("the log " + shown + " is a device, which takes the lines."));
  } else if (run.logOnDisk.kind != PathKind::Missing) {
    section.entries.push_back(
        Problem("log-unwritable", log, "the log " + shown + " is not a file" + fails));
  } else if (run.logFolderOnDisk.kind != PathKind::Directory) {
    section.entries.push_back(
        Problem("log-unwritable", log,
                "the log's folder " + FolderName(run.logFolder) + " does not exist" + fails));
  } else if (!run.logFolderWritable) {
    section.entries.push_back(Problem("log-unwritable", log,
                                      "the log's folder " + FolderName(run.logFolder) +
                                          " cannot be written by this user" + fails));
  } else {
    section.entries.push_back(Info("the log " + shown + " can be created."));
  }
  FolderRisks(run.logRisks, log, false, section);
}

// cmd.exe reads the batch file in one code page and hands the program its
// words in another: a byte above 127 in a word arrives as another byte, while
// spawn mode passes it as it is.
void CodePageEntry(const RunFacts& run, ReportSection& section) {
  if (!run.batchCodePages || run.command.empty()) return;
  const auto high = [](const std::string& word) {
    return std::any_of(word.begin(), word.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 127; });
  };
  std::string word = run.command.programPart;
  if (!high(word)) {
    const auto found = std::find_if(run.command.words.begin(), run.command.words.end(), high);
    if (found == run.command.words.end()) return;
    word = *found;
  }
  const std::string read = std::to_string(run.batchCodePages->read);
  const std::string passed = std::to_string(run.batchCodePages->passed);
  ReportEntry entry = Problem(
      "batch-code-page", word,
      "batch mode: \"" + Shown(word) + "\" holds bytes above 127, which cmd.exe reads in the " +
          "OEM code page (GetOEMCP: " + read + ") and hands on to the file-base program in the " +
          "ANSI code page (GetACP: " + passed + "): the program gets other bytes than VELDRO " +
          "wrote, and other bytes than spawn mode gives it.");
  entry.fix =
      "run VELDRO in spawn mode (without -b), which passes the bytes unchanged, or give "
      "the file areas names of ASCII characters only in AREA.DAT.";
  section.entries.push_back(std::move(entry));
}

ReportSection RunSection(const SetupFacts& facts) {
  const RunFacts& run = facts.run;
  ReportSection section{"run", "The run VELDRO would make", {}};
  const bool spawn = run.settings.batchFileName.empty();
  const std::string line = run.command.programPart + " " + run.command.argumentPart;
  const bool logWaits = facts.predicted.stall && facts.predicted.stall->where == Stall::Where::Log;
  if (logWaits) {
    section.entries.push_back(
        Info("none for now: VELDRO waits at opening its log (see below). Once it opens, it goes on "
             "as follows."));
  }
  if (facts.ticCfg.result.outcome == Outcome::TooManyAreas) {
    section.entries.push_back(Info("none: VELDRO ends at TIC.CFG line " +
                                   std::to_string(facts.ticCfg.result.stopPlace.line) +
                                   " with exit code 1, before the inbound."));
  } else if (spawn && !run.command.empty()) {
    ReportEntry entry =
        Info("spawn mode: VELDRO prints this line, then starts " + Shown(run.command.programPart) +
             " with the words after it and waits:");
    entry.rows.push_back("  " +
                         DisplayText(Said(message::SpawnCommand, run.command.programPart.c_str(),
                                          run.command.argumentPart.c_str())));
    section.entries.push_back(std::move(entry));
  } else if (spawn) {
    section.entries.push_back(Info("spawn mode, nothing to do: VELDRO says \"" +
                                   Said(message::NothingToDo) + "\" and starts nothing."));
  } else if (!run.command.empty()) {
    const std::optional<std::string> written = BatchLine(run.command);
    if (written) {
      ReportEntry entry =
          Info("batch mode: VELDRO writes this line to " + Shown(run.settings.batchFileName) + ":");
      entry.rows.push_back("  " + DisplayText(*written));
      section.entries.push_back(std::move(entry));
      CodePageEntry(run, section);
    } else {
      ReportEntry entry =
          Problem("batch-line-unsafe", run.settings.batchFileName,
                  "batch mode: a word of the command cannot be written safely for the command "
                  "interpreter (a \" or a control character), so VELDRO says \"" +
                      Shown(Said(message::BatchUnwritable, run.settings.batchFileName.c_str())) +
                      "\", leaves the file as it is and ends with exit code 1:");
      entry.rows.push_back("  " + DisplayText(line));
      entry.fix = "rename the area in AREA.DAT.";
      section.entries.push_back(std::move(entry));
    }
  } else {
    section.entries.push_back(Info("batch mode, nothing to do: VELDRO writes " +
                                   Shown(run.settings.batchFileName) + " empty."));
  }
  section.entries.push_back(ProgramEntry(run, spawn));
  // A batch file run as the program reaches it through the command
  // interpreter, which cannot be given every word whole.
  if (spawn && !run.program.interpreter.empty()) {
    for (const std::string& word : run.command.words) {
      if (InterpreterTakesWord(word)) continue;
      ReportEntry entry =
          Problem("interpreter-word", word,
                  "the file-base program runs through " + Shown(run.program.interpreter) +
                      ", which cannot be given the word \"" + Shown(word) +
                      "\" whole: VELDRO starts nothing, prints " + ReturnCodeSaid(EINVAL) +
                      ", and ends with exit code 1.");
      entry.fix = "name a program that is not a .bat or .cmd file with -f, or rename the area.";
      section.entries.push_back(std::move(entry));
      break;
    }
  }
  if (!spawn) BatchEntries(run, section);
  if (run.logFileName) LogEntry(facts, section);
  return section;
}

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
  report.sections.push_back(ArgumentsSection(facts));
  if (!facts.arguments.usageError.empty()) {
    report.stop = "usage error: " + Shown(facts.arguments.usageError);
  } else {
    report.sections.push_back(TicCfgSection(facts));
    if (facts.reached == SetupFacts::Reached::Arguments) {
      report.stop = "TIC.CFG cannot be read";
    } else {
      report.sections.push_back(AreaDatSection(facts));
      if (facts.reached == SetupFacts::Reached::TicCfg) {
        report.stop = "AREA.DAT cannot be read";
      } else {
        report.sections.push_back(PairingSection(facts));
        report.sections.push_back(InboundSection(facts));
        report.sections.push_back(RunSection(facts));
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
