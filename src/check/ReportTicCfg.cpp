/*
 * Builds the report section on TIC.CFG from a reading already done: whether the file could be
 * read, how many AREA lines it holds, and what ended the reading early. TicCfgSection picks the
 * entry by the reading's outcome and leaves at once when the file was not read or not opened;
 * otherwise DuplicateTags comes last, on the echoes the facts hold. Places have two counts, the
 * lines of the file and the pieces VELDRO reads, and LineInError explains one by the other,
 * because VELDRO's own message gives the second.
 */
#include <set>

#include "base/Text.h"
#include "check/ReportParts.h"
#include "core/Limits.h"
#include "core/Messages.h"

namespace veldro::report {

namespace {

// TIC.CFG's last tenth: the report says how many more AREA lines fit.
constexpr std::size_t CloseToTheLimit = MaxTableEntries - 50;

std::string ChunkChars() {
  return std::to_string(TicCfgChunkChars);
}

// Why a chunk that begins with AREA is in error: what is missing after it.
std::string WhyInError(const std::string& piece) {
  std::string_view rest = piece;
  // Takes off the first word, AREA itself, and drops it, so that the next word is the directory.
  // "AREA /bbs/x" thus gives the second reason, with /bbs/x named in it.
  SplitWord(rest, BlanksAndLineEnds);
  const std::string_view dir = SplitWord(rest, Blanks);
  if (dir.empty()) return "the AREA keyword has neither a directory nor a tag";
  return "AREA " + EscapedAndCut(std::string(dir)) + " has no tag after the directory";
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
      FindingCode::TicCfgLineInError, line,
      "line " + line + " is in error: " + WhyInError(piece) + ". VELDRO says \"" +
          MessageText(message::TicCfgLineInError, place.chunk) +
          "\", stops reading TIC.CFG there and does not read AREA.DAT: no echo pairs, and no "
          "area is updated.");
  // Here the whole line parses as a good AREA line, so the cut after the first piece is what took
  // its tag away. The advice is then to shorten the line, as there is no tag to add.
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
  entry.rows.push_back({"the line:", EscapedAndCut(result.stopText)});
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

// Makes one entry for each tag found more than once, in file order. Tags are compared byte for
// byte, so two that differ in letter case are not duplicates. The pairs are looked at only when
// AREA.DAT was reached and TIC.CFG was read to its end; otherwise the entry just lists the lines.
void DuplicateTags(const SetupFacts& facts, ReportSection& section) {
  const std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  const bool paired =
      facts.reached >= SetupFacts::Reached::AreaDat && facts.ticCfg.result.outcome == Outcome::Read;
  std::set<std::string> done;
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    // A tag is handled in full at its first line, where its later lines are gathered too; insert
    // fails for those later ones, and they are passed over.
    if (!done.insert(echoes[q].tag).second) continue;
    std::vector<std::size_t> same;
    for (std::size_t r = q; r < echoes.size(); ++r) {
      if (echoes[r].tag == echoes[q].tag) same.push_back(r);
    }
    if (same.size() < 2) continue;
    std::vector<std::string> lines;
    lines.reserve(same.size());
    for (const std::size_t r : same) lines.push_back(std::to_string(echoes[r].place.line));
    const std::string tag = EscapedAndCut(echoes[q].tag);
    ReportEntry entry = Info("the tag " + tag + " is on lines " + Joined(lines, ", ") +
                             ": VELDRO marks only the first of them that pairs with a file area.");
    if (paired) {
      std::string marked;
      for (const std::size_t r : same) {
        const std::string name = AreaName(facts, echoes[r]);
        if (marked.empty()) {
          marked = name;
        } else if (!name.empty() && name != marked) {
          MakeProblem(entry, FindingCode::DuplicateTag, echoes[q].tag);
          std::string never = "so " + EscapedAndCut(name);
          never.append(" (").append(LineOf(echoes[r])).append(") is never updated for ");
          never.append(tag).append("; ").append(EscapedAndCut(marked)).append(" is.");
          entry.details.push_back(std::move(never));
        }
      }
    }
    section.entries.push_back(std::move(entry));
  }
}

}  // namespace

ReportSection TicCfgSection(const SetupFacts& facts) {
  const TicCfgFacts& ticCfg = facts.ticCfg;
  ReportSection section{"ticCfg", "TIC.CFG: " + EscapedAndCut(ticCfg.path), {}};
  if (!ticCfg.read) {
    // Without a reading there is no outcome to switch on, so the stall is the section's one entry.
    section.entries.push_back(Problem(ticCfg.onDisk.other == OtherKind::Fifo
                                          ? FindingCode::TicCfgWaits
                                          : FindingCode::TicCfgDevice,
                                      ticCfg.path, StallText(ticCfg.onDisk.other, "TIC.CFG")));
    section.entries.back().fix = "name TIC.CFG itself with -t.";
    return section;
  }
  const std::size_t echoes = ticCfg.result.echoes;
  switch (ticCfg.result.outcome) {
    case Outcome::CannotOpen:
      section.entries.push_back(
          Problem(FindingCode::TicCfgUnreadable, ticCfg.path,
                  "cannot be opened: " + ErrorText(ticCfg.result.error) + ". VELDRO says \"" +
                      EscapedAndCut(MessageText(message::TicCfgUnopened, ticCfg.path.c_str())) +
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
        // The subtraction is unsigned, so it needs a reading that ended in Read to hold at most
        // MaxAreaLines echoes.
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
          FindingCode::TooManyAreas, std::to_string(ticCfg.result.stopPlace.line),
          "line " + std::to_string(ticCfg.result.stopPlace.line) + " holds the " +
              Ordinal(MaxTableEntries) + " AREA line: VELDRO says \"" +
              MessageText(message::TooManyAreas) +
              "\" and ends with exit code 1 before it reads AREA.DAT or the inbound. VELDRO can "
              "take at most " +
              std::to_string(MaxAreaLines) + " AREA lines.");
      entry.fix = "keep at most " + std::to_string(MaxAreaLines) + " AREA lines in TIC.CFG.";
      section.entries.push_back(std::move(entry));
      break;
    }
  }
  // Also reached after a line in error or too many AREA lines, where the pairs are left out of it.
  DuplicateTags(facts, section);
  return section;
}
}  // namespace veldro::report
