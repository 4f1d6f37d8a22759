#include "check/Report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "base/Text.h"
#include "check/NearMiss.h"
#include "check/Render.h"
#include "check/Spelling.h"
#include "core/Limits.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/Version.h"
#include "platform/Spawn.h"
#include "update/DispatchUpdate.h"

namespace veldro {

namespace {

using Outcome = TicCfgResult::Outcome;
using Trap = ArgumentReading::Trap;
using Kind = ProblemKey::Kind;

// TIC.CFG's last tenth: the report says how many more AREA lines fit.
constexpr std::size_t CloseToTheLimit = MaxTableEntries - 50;

// A text VELDRO shows, as the report quotes it: its values filled in, and
// the line ends before and after it left out.
std::string Said(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);
std::string Said(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  const std::size_t start = text.find_first_not_of('\n');
  return start == std::string::npos ? std::string() : std::string(WithoutLineEnd(text.substr(start)));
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
  return folder.empty() ? std::string("the current directory") : folder;
}

ReportEntry Info(std::string text) {
  ReportEntry entry;
  entry.text = std::move(text);
  return entry;
}

ReportEntry Problem(ProblemKey key, std::string text) {
  ReportEntry entry;
  entry.problem = std::move(key);
  entry.text = std::move(text);
  return entry;
}

std::string LineOf(const EchoFacts& echo) {
  return "TIC.CFG line " + std::to_string(echo.place.line);
}

// ---------------------------------------------------------------- arguments

std::string ReadingText(const ArgumentReading& argument) {
  const std::string name = SwitchName(argument);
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
      return name + ": " + EffectOf(argument.reading);
  }
}

void DescribeTrap(const ArgumentsRead& read, std::size_t i, ReportEntry& entry) {
  const ArgumentReading& argument = read.arguments[i];
  const std::string name = SwitchName(argument);
  const std::string next = i + 1 < read.arguments.size() ? read.arguments[i + 1].text : "";
  const ProblemKey key{Kind::Argument, std::to_string(i + 1)};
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
      entry.problem = key;
      entry.details.push_back("'/' starts a switch, so this path is read as " + name +
                              " with the value " + argument.reading.value +
                              ". A path cannot stand alone: write it right after the letter of "
                              "its switch, as in " +
                              (afterLog ? "-l" : "-i") + argument.text + ".");
      return;
    }
    case Trap::LogNameApart:
      entry.problem = key;
      entry.details.push_back(
          name + " alone logs to " + std::string(DefaultLogFileName) +
          ", and the next argument is not taken as the log's name: to log to " + next +
          ", write " + name + next + ".");
      return;
    case Trap::ValueApart:
      entry.problem = key;
      entry.details.push_back(says +
                              " and ends with exit code 1: a value is written right after the "
                              "letter, so the next argument is not taken. Write " +
                              name + next + ".");
      return;
    case Trap::MissingValue:
      entry.problem = key;
      entry.details.push_back(says + " and ends with exit code 1.");
      return;
    case Trap::TooLong:
      entry.problem = key;
      entry.details.push_back(says +
                              " and ends with exit code 1: a value may hold at most " +
                              std::to_string(MaxValueChars) + " characters.");
      return;
    case Trap::Unknown:
      entry.problem = key;
      entry.details.push_back(
          argument.reading.letter == '\0'
              ? "a switch character alone: VELDRO reports it as a letter it does not know and "
                "goes on; veldro-check takes it as a usage error."
              : "VELDRO says \"" +
                    Said(message::UnknownSwitch, std::string(1, argument.reading.letter).c_str()) +
                    "\" and goes on without it; veldro-check takes an unknown switch as a "
                    "usage error.");
      return;
    case Trap::LongOption:
      entry.problem = key;
      entry.details.push_back(
          "VELDRO's only long options are --help and --version: it reads the second '-' of any "
          "other as the letter, says \"" +
          Said(message::UnknownSwitch, "-") +
          "\" and goes on without it, and ends with exit code 1. (Given to veldro-check, --help "
          "and --version are its own.)");
      return;
    case Trap::Help:
      entry.problem = key;
      entry.details.push_back(
          "VELDRO shows its usage text here and ends with exit code 1; it reads no further "
          "argument and does nothing else. (veldro-check --help shows this program's own help.)");
      return;
  }
}

ReportEntry SettingsEntry(const RunFacts& run) {
  const RunSettings& settings = run.settings;
  ReportEntry entry;
  entry.rows = {
      "VELDRO's settings, defaults included:",
      "  TIC.CFG            " + settings.ticCfgPath,
      "  AREA.DAT           " + settings.areaDatPath,
      "  inbound            " + FolderName(settings.incomingDirectory),
      "  file-base program  " + settings.fileBaseProgram,
      "  mode               " + (settings.batchFileName.empty()
                                     ? std::string("spawn: VELDRO starts the program (no -b)")
                                     : "batch: VELDRO writes " + settings.batchFileName),
      "  log                " + (run.logFileName ? *run.logFileName : std::string("none (no -l)")),
  };
  return entry;
}

ReportSection ArgumentsSection(const SetupFacts& facts) {
  const ArgumentsRead& read = facts.arguments;
  ReportSection section{"Arguments, as VELDRO reads them", {}};
  if (read.arguments.empty()) {
    section.entries.push_back(
        Problem({Kind::Usage},
                "none: given no argument, VELDRO shows its usage text and does nothing else. Give "
                "veldro-check the switches VELDRO runs with (veldro-check --help tells more)."));
    return section;
  }
  for (std::size_t i = 0; i < read.arguments.size(); ++i) {
    const ArgumentReading& argument = read.arguments[i];
    ReportEntry entry;
    const std::string reading = ReadingText(argument);
    if (argument.text.size() > 18) {
      entry.rows = {argument.text, std::string(19, ' ') + reading};
    } else {
      entry.rows = {Padded(argument.text, 19) + reading};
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
  return "AREA " + std::string(dir) + " has no tag after the directory";
}

void LineInError(const TicCfgFacts& ticCfg, ReportSection& section) {
  const TicCfgPlace& place = ticCfg.stopPlace;
  const std::string line = std::to_string(place.line);
  const std::string chunk = std::to_string(place.chunk);
  // The piece VELDRO read as the line: the stop text holds the whole line.
  const std::size_t start = static_cast<std::size_t>(place.piece - 1) * TicCfgChunkChars;
  const std::string piece =
      start < ticCfg.stopText.size() ? ticCfg.stopText.substr(start, TicCfgChunkChars) : "";
  ReportEntry entry =
      Problem({Kind::TicCfg}, "line " + line + " is in error: " + WhyInError(piece) +
                            ". VELDRO says \"" + Said(message::TicCfgLineInError, place.chunk) +
                            "\", stops reading TIC.CFG there and does not read AREA.DAT: no echo "
                            "pairs, and no area is updated.");
  const bool tagPastPiece = place.piece == 1 && place.lineLength > TicCfgChunkChars &&
                            ParseTicCfgLine(ticCfg.stopText).kind == TicCfgLine::Kind::Area;
  if (place.piece > 1) {
    entry.details.push_back(
        "VELDRO reads TIC.CFG in pieces of at most " + ChunkChars() +
        " characters and counts each piece as a line. Line " +
        line + " of the file is " + std::to_string(place.lineLength) +
        " characters long; its piece " + std::to_string(place.piece) +
        ", which VELDRO calls line " + chunk +
        ", begins with AREA and is read as an AREA line of its own.");
  } else if (place.chunk != place.line) {
    entry.details.push_back(
        "VELDRO reads TIC.CFG in pieces of at most " + ChunkChars() +
        " characters and counts each piece as a line; lines above this one are longer, so VELDRO's line " +
        chunk + " is line " + line + " of the file.");
  }
  if (tagPastPiece) {
    entry.details.push_back("the line is " + std::to_string(place.lineLength) +
                            " characters long, and VELDRO reads only its first " + ChunkChars() +
                            " as one line: the tag lies past them.");
  }
  // The line as it stands in the file, not broken at its blanks.
  entry.rows.push_back("  the line: " + ticCfg.stopText);
  if (place.piece > 1 || tagPastPiece) {
    entry.details.push_back("fix: in TIC.CFG, make line " + line +
                            " at most " + ChunkChars() + " characters long, line end included.");
  } else {
    entry.details.push_back("fix: in TIC.CFG line " + line +
                            ", give the AREA line its tag (AREA <directory> <tag>), or make "
                            "the line a comment.");
  }
  section.entries.push_back(std::move(entry));
}

std::string AreaName(const SetupFacts& facts, const EchoFacts& echo) {
  return echo.record ? facts.areaDat.records[*echo.record].name : std::string();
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
    ReportEntry entry = Info("the tag " + echoes[q].tag + " is on lines " + Joined(lines, ", ") +
                             ": VELDRO marks only the first of them that pairs with a file area.");
    if (paired) {
      std::string marked;
      for (const std::size_t r : same) {
        const std::string name = AreaName(facts, echoes[r]);
        if (marked.empty()) {
          marked = name;
        } else if (!name.empty() && name != marked) {
          entry.problem = ProblemKey{Kind::Duplicate, echoes[q].tag};
          std::string never = "so " + name;
          never.append(" (").append(LineOf(echoes[r])).append(") is never updated for ");
          never.append(echoes[q].tag).append("; ").append(marked).append(" is.");
          entry.details.push_back(std::move(never));
        }
      }
    }
    section.entries.push_back(std::move(entry));
  }
}

ReportSection TicCfgSection(const SetupFacts& facts) {
  const TicCfgFacts& ticCfg = facts.ticCfg;
  ReportSection section{"TIC.CFG: " + ticCfg.path, {}};
  const std::size_t echoes = ticCfg.result.echoes;
  switch (ticCfg.result.outcome) {
    case Outcome::CannotOpen:
      section.entries.push_back(
          Problem({Kind::TicCfg}, "cannot be opened: " + ErrorText(ticCfg.result.error) +
                                ". VELDRO says \"" +
                                Said(message::TicCfgUnopened, ticCfg.path.c_str()) +
                                "\" and ends with exit code 255."));
      return section;
    case Outcome::Read:
      if (echoes == 0) {
        section.entries.push_back(Info("no AREA lines: there is no echo to pair."));
      } else {
        section.entries.push_back(
            Info(Count(echoes, "echo", "echoes") + " (AREA lines), of the " +
                 std::to_string(MaxAreaLines) + " VELDRO can take."));
      }
      if (echoes >= CloseToTheLimit) {
        section.entries.push_back(
            Info("close to the limit: " + std::to_string(MaxAreaLines - echoes) + " more fit; a " +
                 Ordinal(MaxTableEntries) + " AREA line ends VELDRO's run with exit code 1."));
      }
      break;
    case Outcome::LineInError:
      LineInError(ticCfg, section);
      break;
    case Outcome::TooManyAreas: {
      ReportEntry entry = Problem(
          {Kind::TicCfg},
          "line " + std::to_string(ticCfg.stopPlace.line) + " holds the " +
              Ordinal(MaxTableEntries) + " AREA line: VELDRO says \"" +
              Said(message::TooManyAreas) +
              "\" and ends with exit code 1 before it reads AREA.DAT or the inbound. VELDRO can "
              "take at most " +
              std::to_string(MaxAreaLines) + " AREA lines.");
      entry.details.push_back("fix: keep at most " + std::to_string(MaxAreaLines) +
                              " AREA lines in TIC.CFG.");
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
  ReportSection section{"AREA.DAT: " + areaDat.path, {}};
  const bool veldroReadsIt = facts.ticCfg.result.outcome == Outcome::Read;
  if (!areaDat.read) {
    std::string why;
    switch (areaDat.failure) {
      case AreaDatFile::Failure::NoRecordLength:
        why =
            "cannot be read as AREA.DAT: it is too short to hold a record length, or its record "
            "length is 0";
        break;
      case AreaDatFile::Failure::RecordTooShort:
        why = "cannot be read as AREA.DAT: its record length, " +
              std::to_string(areaDat.recordLength) +
              ", is too short to hold the file path (" + std::to_string(AreaDatFieldsEnd) +
              " bytes)";
        break;
      case AreaDatFile::Failure::ReadError:
        why = "a read failed: " + ErrorText(areaDat.error);
        break;
      default:
        why = "cannot be opened: " + ErrorText(areaDat.error);
        break;
    }
    ReportEntry entry = Problem({Kind::AreaDat}, why +
                                               ". VELDRO says \"" +
                                               Said(message::AreaDatUnreadable) +
                                               "\" and ends with exit code 1.");
    if (!veldroReadsIt) {
      entry.details.push_back(
          "VELDRO does not come to AREA.DAT this run, as it stops at TIC.CFG; it will once "
          "TIC.CFG is mended.");
    }
    section.entries.push_back(std::move(entry));
    return section;
  }
  if (areaDat.records.empty()) {
    section.entries.push_back(Info("empty: no records, so no echo can pair."));
  } else {
    section.entries.push_back(Info("record length " + std::to_string(areaDat.recordLength) + ", " +
                                   Count(areaDat.records.size(), "record", "records") + ", " +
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
         (record.name.empty() ? std::string(", without a name") : ", " + record.name);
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

void DescribeNearMiss(const EchoFacts& echo, const NearMiss& miss, ReportEntry& entry) {
  if (miss.record == nullptr) {
    entry.details.push_back("no AREA.DAT path is near it.");
    entry.details.push_back(
        "fix: to have VELDRO update a file area for it, give a file area the "
        "path " +
        echo.dir + " in AREA.DAT.");
    return;
  }
  const RecordFacts& record = *miss.record;
  entry.details.push_back("nearest AREA.DAT path: " + record.path + " (" + RecordName(record) +
                          ")");
  const std::string toTicCfg = "in " + LineOf(echo) + ", write the directory " + record.path;
  const std::string toAreaDat = "give the file area " + record.name + " (record " +
                                std::to_string(record.number) + ") the path " + echo.dir +
                                " in AREA.DAT";
  switch (miss.closeness.nearness) {
    case Nearness::Spelling:
      entry.details.push_back("the same directory written another way: " +
                              Joined(SpellingDifferences(miss.closeness), "; ") + ".");
      if (HasQuirks(miss.closeness.area) && !HasQuirks(miss.closeness.echo)) {
        entry.details.push_back("fix: " + toAreaDat + ", or " + toTicCfg + ".");
      } else {
        entry.details.push_back("fix: " + toTicCfg + ", or " + toAreaDat + ".");
      }
      return;
    case Nearness::Inside:
    case Nearness::Contains:
      if (miss.sameOnDisk) break;
      entry.details.push_back(miss.closeness.nearness == Nearness::Inside
                                  ? "the echo's directory is inside that area's directory."
                                  : "that area's directory is inside the echo's directory.");
      entry.details.push_back("fix: if the echo's files belong in " + record.name + ", " +
                              toTicCfg + "; else give a file area the path " + echo.dir +
                              " in AREA.DAT.");
      return;
    case Nearness::Sibling:
      if (miss.sameOnDisk) break;
      entry.details.push_back(
          "the same folder holds both; the last part differs: " + miss.closeness.echoLast +
          " against " + miss.closeness.areaLast + ".");
      entry.details.push_back("fix: if that is a typing error, " + toTicCfg + ".");
      return;
    default:
      break;
  }
  entry.details.push_back(
      "on disk this is the same directory by another spelling, but VELDRO compares the "
      "spellings, not the directories.");
  entry.details.push_back("fix: " + toTicCfg + ".");
}

// Where names keep their case, VELDRO still pairs spellings that differ in
// case alone; on disk they may be two directories, or one that is missing.
void DescribeCaseOnly(const EchoFacts& echo, const RecordFacts& record, ReportEntry& entry) {
  const PathFacts& ours = echo.onDisk;
  const PathFacts& theirs = record.onDisk;
  const bool oursThere = ours.kind == PathKind::Directory;
  const bool theirsThere = theirs.kind == PathKind::Directory;
  const std::string pairs = "AREA.DAT writes it " + record.path +
                            ": VELDRO pairs them ignoring letter case, but on this system names "
                            "keep their case";
  if (oursThere && theirsThere) {
    if (ours.known && theirs.known && ours.identity == theirs.identity) return;
    entry.problem = ProblemKey{Kind::Case, echo.tag};
    entry.details.push_back(pairs + ", and " + echo.dir + " and " + record.path +
                            " are two directories: the TIC processor puts the files into the "
                            "first, the file-base program looks into the second.");
  } else if (oursThere) {
    entry.problem = ProblemKey{Kind::Case, echo.tag};
    entry.details.push_back(pairs + ", and " + record.path +
                            " does not exist: the file-base program looks for the files of " +
                            record.name + " in a directory that is not there.");
  } else if (theirsThere) {
    entry.details.push_back(pairs + ": only " + record.path + " exists, not " + echo.dir + ".");
  } else {
    entry.details.push_back(pairs + ": neither spelling exists on disk; write both the same way.");
    return;
  }
  entry.details.push_back("fix: write the directory the same way in both files: in " +
                          LineOf(echo) + ", " + record.path + ", or in AREA.DAT, " + echo.dir +
                          ".");
}

// The tags whose files wait while VELDRO updates no area for them.
std::set<std::string> WaitingUnupdated(const InboundFacts& inbound) {
  std::set<std::string> waiting;
  for (const TagFacts& tag : inbound.tags) {
    if (!tag.updates) waiting.insert(tag.tag);
  }
  return waiting;
}

void SharedDirectories(const SetupFacts& facts, ReportSection& section) {
  const std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  std::set<std::size_t> done;
  ReportEntry entry = Info(
      "echoes that share a directory (information: each pairs with the "
      "area of that directory):");
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    if (done.count(q) != 0) continue;
    std::vector<std::string> tags{echoes[q].tag};
    for (std::size_t r = q + 1; r < echoes.size(); ++r) {
      // Where names keep their case, /bbs/dos and /bbs/DOS are two directories.
      const bool same = facts.fileNamesIgnoreCase ? EqualsIgnoringCase(echoes[r].dir, echoes[q].dir)
                                                  : echoes[r].dir == echoes[q].dir;
      if (same) {
        tags.push_back(echoes[r].tag);
        done.insert(r);
      }
    }
    if (tags.size() < 2) continue;
    const std::string name = AreaName(facts, echoes[q]);
    entry.details.push_back(Joined(tags, ", ") + ": " + echoes[q].dir +
                            (name.empty() ? ", no file area" : ", " + name));
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void UnfedAreas(const SetupFacts& facts, ReportSection& section) {
  const std::vector<RecordFacts>& records = facts.areaDat.records;
  std::set<std::size_t> fed;
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.record) fed.insert(*echo.record);
  }
  ReportEntry entry = Info("file areas no echo feeds (information):");
  for (const RecordFacts& record : records) {
    if (fed.count(record.number) != 0) continue;
    const std::string number = "record " + std::to_string(record.number);
    if (!record.hasPath) {
      entry.details.push_back(number + ": no file path, so it never pairs");
      continue;
    }
    std::string line = record.name + " (" + number + "): " + record.path;
    for (const std::size_t other : fed) {
      if (other < record.number && EqualsIgnoringCase(records[other].path, record.path)) {
        line += ", the path of record " + std::to_string(other) + ", which VELDRO takes first";
        break;
      }
    }
    entry.details.push_back(line);
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void MissingDirectories(const SetupFacts& facts, ReportSection& section) {
  ReportEntry entry = Info("echo directories that are not on disk:");
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.onDisk.kind == PathKind::Directory) continue;
    std::string line = echo.tag + ": " + echo.dir;
    if (echo.onDisk.kind != PathKind::Missing) {
      line += " is not a directory";
    } else if (echo.onDisk.error != 0 && echo.onDisk.error != ENOENT) {
      line += " (" + ErrorText(echo.onDisk.error) + ")";
    } else if (!echo.otherCase.empty()) {
      line += " (in another letter case it exists: " + echo.otherCase + ")";
    }
    entry.details.push_back(line);
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

ReportSection PairingSection(const SetupFacts& facts) {
  ReportSection section{"Pairing: each echo and the file area with its directory", {}};
  const TicCfgFacts& ticCfg = facts.ticCfg;
  if (ticCfg.result.outcome != Outcome::Read) {
    section.entries.push_back(Info("VELDRO pairs no echo this run: it stops at TIC.CFG line " +
                                   std::to_string(ticCfg.stopPlace.line) + "."));
    return section;
  }
  if (ticCfg.echoes.empty()) {
    section.entries.push_back(Info("there is no echo to pair."));
    return section;
  }
  const std::set<std::string> waiting = WaitingUnupdated(facts.inbound);
  for (const EchoFacts& echo : ticCfg.echoes) {
    ReportEntry entry;
    entry.detailIndent = 12;
    entry.rows.push_back(Padded(echo.tag, 10) + echo.dir);
    const std::string arrow(10, ' ');
    if (echo.record) {
      const RecordFacts& record = facts.areaDat.records[*echo.record];
      if (record.name.empty()) {
        entry.rows.push_back(arrow + "-> record " + std::to_string(record.number) +
                             ", a file area without a name: VELDRO leaves the echo out");
      } else {
        entry.rows.push_back(arrow + "-> " + record.name + " (record " +
                             std::to_string(record.number) + ")");
      }
      if (!EqualsIgnoringCase(record.path, echo.dir)) {
        // No spelling pairs them: VELDRO found the same directory on disk.
        entry.details.push_back("AREA.DAT writes it " + record.path +
                                ": the same directory, written differently; VELDRO pairs "
                                "them by the directory itself.");
      } else if (record.path != echo.dir) {
        if (facts.fileNamesIgnoreCase) {
          entry.details.push_back("AREA.DAT writes it " + record.path +
                                  ": the same, as names here ignore letter case.");
        } else {
          DescribeCaseOnly(echo, record, entry);
        }
      }
    } else {
      entry.rows.push_back(arrow + "-> no file area");
      if (waiting.count(echo.tag) != 0) entry.problem = ProblemKey{Kind::Echo, echo.tag};
      DescribeNearMiss(echo, FindNearMiss(echo, facts.areaDat.records), entry);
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
  const std::string start = Padded(tag.tag, 10) +
                            std::string(5 - std::min<std::size_t>(5, files.size()), ' ') + files +
                            "  ";
  const Outcome outcome = facts.ticCfg.result.outcome;
  if (tag.updates) {
    entry.rows.push_back(start + "the area it updates: " + *tag.updates);
  } else if (outcome == Outcome::LineInError) {
    entry.problem = ProblemKey{Kind::TicCfg};
    entry.rows.push_back(start + "not updated: TIC.CFG line " +
                         std::to_string(facts.ticCfg.stopPlace.line) + " is in error");
  } else if (outcome == Outcome::TooManyAreas) {
    entry.problem = ProblemKey{Kind::TicCfg};
    entry.rows.push_back(start + "not updated: VELDRO ends at TIC.CFG's " +
                         Ordinal(MaxTableEntries) + " AREA line");
  } else if (const EchoFacts* echo = EchoWithTag(facts, tag.tag)) {
    entry.problem = ProblemKey{Kind::Echo, tag.tag};
    entry.rows.push_back(start + "not updated: the echo has no file area");
    entry.details.push_back("no file area has its directory, " + echo->dir + ": see Pairing.");
  } else {
    entry.problem = ProblemKey{Kind::Tag, tag.tag};
    entry.rows.push_back(start + "not updated: the tag is not in TIC.CFG");
    const std::string nearest = NearestTag(facts, tag.tag);
    if (!nearest.empty()) {
      entry.details.push_back("TIC.CFG has the echo " + nearest + ": a typing error in the tag?");
    }
    entry.details.push_back(
        "fix: to have VELDRO update a file area for it, add an AREA line "
        "with its directory and the tag " +
        tag.tag + " to TIC.CFG.");
  }
  return entry;
}

ReportSection InboundSection(const SetupFacts& facts) {
  const InboundFacts& inbound = facts.inbound;
  ReportSection section{
      "Inbound: " + FolderName(inbound.directory) + " (VELDRO searches " + inbound.pattern + ")",
      {}};
  const std::string noFiles = "VELDRO says \"" + Said(message::NoFilesFound) + "\" and updates nothing.";
  if (inbound.onDisk.kind == PathKind::Missing) {
    section.entries.push_back(Problem(
        {Kind::Inbound}, inbound.onDisk.error == ENOENT || inbound.onDisk.error == 0
                       ? "does not exist: " + noFiles
                       : "cannot be reached: " + ErrorText(inbound.onDisk.error) + ". " + noFiles));
    return section;
  }
  if (inbound.onDisk.kind != PathKind::Directory) {
    section.entries.push_back(Problem({Kind::Inbound}, "is not a directory: " + noFiles));
    return section;
  }
  if (!inbound.readable) {
    section.entries.push_back(Problem({Kind::Inbound}, "cannot be read by this user: " + noFiles));
    return section;
  }
  if (!inbound.searched) {
    section.entries.push_back(
        Info("no .TIC files: VELDRO says \"" + Said(message::NoFilesFound) +
             "\" and has nothing to do."));
    return section;
  }
  section.entries.push_back(Info(Count(inbound.files.size(), ".TIC file", ".TIC files") + "."));
  if (!inbound.tags.empty()) {
    ReportEntry header;
    header.rows.push_back("tag       files  what VELDRO does");
    section.entries.push_back(std::move(header));
    for (const TagFacts& tag : inbound.tags) section.entries.push_back(TagEntry(facts, tag));
  }

  ReportEntry noArea = Info(".TIC files with no Area line (VELDRO passes them over):");
  ReportEntry notInArea = Info(
      "files named by .TIC files that are not in their area's directory (information: the TIC "
      "processor may not have moved them yet):");
  for (const TicFileFacts& file : inbound.files) {
    if (!file.opened) {
      section.entries.push_back(
          Problem({Kind::Unopened, file.name}, file.name + " cannot be opened: " + ErrorText(file.error) +
                                           ". VELDRO says \"" +
                                           Said(message::TicFileUnopened,
                                                (inbound.directory + file.name).c_str()) +
                                           "\" and goes on with the next file."));
      continue;
    }
    if (file.tags.empty() && file.tagsAfterStop.empty()) noArea.details.push_back(file.name);
    for (const TicFileFacts::LaterArea& later : file.tagsAfterStop) {
      const bool blanks = file.stopText.find_first_not_of(' ') == std::string::npos;
      ReportEntry entry =
          Problem({Kind::Stop, file.name},
                  file.name + ": VELDRO stops reading it at line " + std::to_string(file.stopLine) +
                      (blanks ? ", which holds only blanks," : ", where 'Area' has no tag,") +
                      " and does not see 'Area " + later.tag + "' on line " +
                      std::to_string(later.line) + ".");
      entry.details.push_back(
          "VELDRO ends a .TIC file at a line of only blanks, or at an Area line without its tag; "
          "whatever follows, it does not read.");
      section.entries.push_back(std::move(entry));
    }
    for (const TicFileFacts::Missing& missing : file.notInArea) {
      notInArea.details.push_back(file.name + ": " + missing.file + " is not in " +
                                  missing.directory);
    }
  }
  if (!noArea.details.empty()) section.entries.push_back(std::move(noArea));
  if (!notInArea.details.empty()) section.entries.push_back(std::move(notInArea));
  return section;
}

// ---------------------------------------------------------------- the run

ReportEntry ProgramEntry(const RunFacts& run, bool spawn) {
  const ProgramLookup& lookup = run.program;
  const std::string what = "the file-base program " + run.settings.fileBaseProgram;
  // In batch mode VELDRO starts nothing: the script that runs the line does.
  const std::string outcome =
      spawn ? " VELDRO prints " + ReturnCodeSaid(lookup.error) + ", and no area is updated."
            : " (In batch mode VELDRO does not start it; the script that runs the batch file "
              "must find it.)";
  ReportEntry entry;
  if (lookup.error == 0) {
    entry.text = what + " is found as " + lookup.path +
                 (lookup.interpreter.empty() ? "" : ", run through " + lookup.interpreter) +
                 ", and can be started.";
    return entry;
  }
  if (lookup.error == ENOENT && !lookup.path.empty()) {
    entry.text = what + " is found as " + lookup.path +
                 ", but the command interpreter that runs it (COMSPEC, else cmd.exe along PATH) "
                 "is not." +
                 outcome;
  } else if (lookup.error == ENOENT) {
    entry.text = what + " is not found." + outcome;
    entry.details.push_back("fix: give its full path with -f, or put its folder on PATH.");
  } else if (lookup.error == EACCES) {
    entry.text = what + " is found as " + lookup.path +
                 ", but cannot be started: it is not a file this user may execute." + outcome;
    entry.details.push_back("fix: make it executable (chmod +x " + lookup.path +
                            "), or name another with -f.");
  } else {
    entry.text = what + " is found as " + lookup.path +
                 ", but is neither a program nor a script with a '#!' first line: the start "
                 "fails." +
                 outcome;
    entry.details.push_back("fix: begin the script with a line such as #!/bin/sh.");
  }
  if (spawn) entry.problem = ProblemKey{Kind::Program};
  return entry;
}

void BatchEntries(const RunFacts& run, ReportSection& section) {
  const std::string& batch = run.settings.batchFileName;
  const std::string folder = FolderName(run.batchFolder);
  const std::string fails = ": VELDRO says \"" + Said(message::BatchUnwritable, batch.c_str()) +
                            "\" and ends with exit code 1.";
  // The run's own replacement decides; the folder and the file say why.
  std::string why;
  switch (run.batchOutcome.kind) {
    case ReplaceOutcome::Kind::Replaced:
    case ReplaceOutcome::Kind::RewrittenInPlace:
      break;
    case ReplaceOutcome::Kind::NotRegular:
      why = run.batchFileOnDisk.kind == PathKind::Directory
                ? batch + " is a directory"
                : batch +
                      " is not a plain file of its own (a link, FIFO or device), which VELDRO "
                      "leaves alone";
      break;
    case ReplaceOutcome::Kind::IsAnInput:
      why = batch + " is " + run.batchIsInput + ", which VELDRO never overwrites";
      break;
    case ReplaceOutcome::Kind::Failed:
      if (run.batchFolderOnDisk.kind == PathKind::Missing) {
        why = "the batch folder " + folder + " does not exist";
      } else if (run.batchFolderOnDisk.kind != PathKind::Directory) {
        why = "the batch folder " + folder + " is not a directory";
      } else if (run.batchFileOnDisk.kind != PathKind::Missing && !run.batchFileWritable) {
        why = batch + " cannot be written by this user";
      } else if (run.batchFileOnDisk.kind == PathKind::Missing && !run.batchFolderWritable) {
        why = "the batch folder " + folder + " cannot be written by this user";
      } else {
        why = batch + " cannot be written: " + ErrorText(run.batchOutcome.error);
      }
      break;
  }
  if (!why.empty()) {
    section.entries.push_back(Problem({Kind::Batch}, why + fails));
  } else {
    section.entries.push_back(
        Info("the batch file " + batch + " can be written (VELDRO " +
             (run.batchFileOnDisk.kind == PathKind::Missing ? "creates it)." : "replaces it).")));
  }
  const auto open = [&section, &batch](const std::string& what, const std::string& path) {
    ReportEntry entry =
        Problem({Kind::BatchOpen}, what +
                                  " may be written by every user: another user can put a line of "
                                  "their own into " +
                                  batch + " before the script runs it.");
    entry.details.push_back("fix: chmod o-w " + path +
                            ", or keep the batch file in a folder only the BBS's user may write.");
    section.entries.push_back(std::move(entry));
  };
  const std::string folderPath = run.batchFolder.empty() ? "." : run.batchFolder;
  if (run.batchFolderOthers.everyone) {
    open("the batch folder " + folder, folderPath);
  } else if (run.batchFolderOthers.group) {
    section.entries.push_back(Info("the batch folder " + folder +
                                   " may be written by its group: a member could change " + batch +
                                   " before it runs."));
  }
  if (run.batchFileOthers.everyone) open(batch, batch);
}

void LogEntry(const RunFacts& run, ReportSection& section) {
  const std::string& log = *run.logFileName;
  const std::string fails = ": VELDRO says \"" + Said(message::LogOpenFailed, log.c_str()) +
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
  }
  if (refused != nullptr) {
    section.entries.push_back(Problem({Kind::Log}, "the log " + log + refused + fails));
  } else if (run.logOnDisk.kind == PathKind::File) {
    section.entries.push_back(
        run.logWritable
            ? Info("the log " + log + " can be appended to.")
            : Problem({Kind::Log}, "the log " + log + " cannot be written by this user" + fails));
  } else if (run.logOnDisk.kind != PathKind::Missing) {
    section.entries.push_back(Problem({Kind::Log}, "the log " + log + " is not a file" + fails));
  } else if (run.logFolderOnDisk.kind != PathKind::Directory) {
    section.entries.push_back(Problem(
        {Kind::Log}, "the log's folder " + FolderName(run.logFolder) + " does not exist" + fails));
  } else if (!run.logFolderWritable) {
    section.entries.push_back(Problem({Kind::Log}, "the log's folder " + FolderName(run.logFolder) +
                                                 " cannot be written by this user" + fails));
  } else {
    section.entries.push_back(Info("the log " + log + " can be created."));
  }
}

ReportSection RunSection(const SetupFacts& facts) {
  const RunFacts& run = facts.run;
  ReportSection section{"The run VELDRO would make", {}};
  const bool spawn = run.settings.batchFileName.empty();
  const std::string line = run.command.programPart + " " + run.command.argumentPart;
  if (facts.ticCfg.result.outcome == Outcome::TooManyAreas) {
    section.entries.push_back(Info("none: VELDRO ends at TIC.CFG line " +
                                   std::to_string(facts.ticCfg.stopPlace.line) +
                                   " with exit code 1, before the inbound."));
  } else if (spawn && !run.command.empty()) {
    ReportEntry entry = Info("spawn mode: VELDRO prints this line, then starts " +
                             run.command.programPart + " with the words after it and waits:");
    entry.rows.push_back("  " + Said(message::SpawnCommand, run.command.programPart.c_str(),
                                     run.command.argumentPart.c_str()));
    section.entries.push_back(std::move(entry));
  } else if (spawn) {
    section.entries.push_back(
        Info("spawn mode, nothing to do: VELDRO says \"" + Said(message::NothingToDo) +
             "\" and starts nothing."));
  } else if (!run.command.empty()) {
    const std::optional<std::string> written = BatchLine(run.command);
    if (written) {
      ReportEntry entry =
          Info("batch mode: VELDRO writes this line to " + run.settings.batchFileName + ":");
      entry.rows.push_back("  " + *written);
      section.entries.push_back(std::move(entry));
    } else {
      ReportEntry entry =
          Problem({Kind::BatchLine},
                  "batch mode: a word of the command cannot be written safely for the "
                  "command interpreter (a \" or a control character), so VELDRO says \"" +
                      Said(message::BatchUnwritable, run.settings.batchFileName.c_str()) +
                      "\", leaves the file as it is and ends with exit code 1:");
      entry.rows.push_back("  " + line);
      entry.details.push_back("fix: rename the area in AREA.DAT.");
      section.entries.push_back(std::move(entry));
    }
  } else {
    section.entries.push_back(
        Info("batch mode, nothing to do: VELDRO writes " + run.settings.batchFileName + " empty."));
  }
  section.entries.push_back(ProgramEntry(run, spawn));
  // A batch file run as the program reaches it through the command
  // interpreter, which cannot be given every word whole.
  if (spawn && !run.program.interpreter.empty()) {
    for (const std::string& word : run.command.words) {
      if (InterpreterTakesWord(word)) continue;
      ReportEntry entry = Problem(
          {Kind::Interpreter}, "the file-base program runs through " + run.program.interpreter +
                             ", which cannot be given the word \"" + word +
                             "\" whole: VELDRO starts nothing, prints " + ReturnCodeSaid(EINVAL) +
                             ", and ends with exit code 1.");
      entry.details.push_back(
          "fix: name a program that is not a .bat or .cmd file with -f, or rename the area.");
      section.entries.push_back(std::move(entry));
      break;
    }
  }
  if (!spawn) BatchEntries(run, section);
  if (run.logFileName) LogEntry(run, section);
  return section;
}

}  // namespace

Report BuildReport(const SetupFacts& facts) {
  Report report;
  report.sections.push_back(ArgumentsSection(facts));
  if (!facts.arguments.usageError.empty()) {
    report.stop = "usage error: " + facts.arguments.usageError;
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
  std::set<ProblemKey> problems;
  for (const ReportSection& section : report.sections) {
    for (const ReportEntry& entry : section.entries) {
      if (entry.problem) problems.insert(*entry.problem);
    }
  }
  report.problems = problems.size();
  report.exitCode = !report.stop.empty() ? 2 : report.problems > 0 ? 1 : 0;
  return report;
}

}  // namespace veldro
