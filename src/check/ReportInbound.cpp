/*
 * Turns facts already gathered about a setup into the report's inbound section. InboundSection is
 * the entry point: it asks Unsearched first, and an entry from there ends the section at once.
 * Otherwise it adds the file count, a table with one row per tag, and then whatever the three
 * listing helpers find. Those helpers append to the section they are handed, so the order of the
 * calls is the order in the report. EachListed gives them a common way to handle lists that hold
 * fewer entries than were counted.
 */
#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/Text.h"
#include "check/ReportParts.h"
#include "check/Spelling.h"
#include "core/Limits.h"
#include "core/Messages.h"
#include "load/TicCfgReader.h"

namespace veldro::report {

namespace {

// The comparison is exact, and the first echo with the tag wins if several carry it. The pointer
// leads into `facts`, so it holds only as long as that does; nullptr means no echo has the tag.
const EchoFacts* EchoWithTag(const SetupFacts& facts, const std::string& tag) {
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.tag == tag) return &echo;
  }
  return nullptr;
}

// The tag of TIC.CFG nearest to a mistyped one, when one is near.
std::string NearestTag(const SetupFacts& facts, const std::string& tag) {
  std::string nearest;
  // The start value is the limit: a distance must be below 3, so tags one or two edits away count
  // as near and a tag three edits away does not.
  std::size_t best = 3;
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    const std::size_t distance = EditDistance(tag, echo.tag);
    // Strictly smaller, so on a tie the earlier echo stays. Distances of 2, 1 and 1 give the
    // second echo.
    if (distance < best) {
      best = distance;
      nearest = echo.tag;
    }
  }
  // Still empty when no echo came under the limit; TagEntry tests for that.
  return nearest;
}

// `echo`'s AREA line with its tag written as `tag`, when VELDRO reads the
// changed line as the same directory and that tag.
bool WithTag(const EchoFacts& echo, const std::string& tag, std::string& line) {
  const TicCfgLine read = ParseTicCfgLine(echo.chunk);
  // The tag is the first non-blank text after the directory. With a directory of 8 characters
  // starting at index 5, the search begins at 13, and a single blank there puts the tag at 14.
  const std::size_t start =
      echo.chunk.find_first_not_of(" \t", read.dirStart + read.writtenDir.size());
  if (read.kind != TicCfgLine::Kind::Area || start == std::string::npos) return false;
  // Just the tag is replaced: blanks, line end or other text after it are carried over. Without a
  // delimiter the tag runs to the end of the chunk, and `end` must then be its size, as substr
  // would throw on npos.
  std::size_t end = echo.chunk.find_first_of(" \t\r\n", start);
  if (end == std::string::npos) end = echo.chunk.size();
  line = echo.chunk.substr(0, start) + tag + echo.chunk.substr(end);
  // The rebuilt line is parsed again rather than taken on trust. A tag with a blank in it, for
  // instance, would not read back as the same tag, and a longer tag may push the line past
  // TicCfgChunkChars. `line` is filled in even when the result is false, so callers should use it
  // only after true.
  const TicCfgLine changed = ParseTicCfgLine(line);
  return line.size() <= TicCfgChunkChars && changed.kind == TicCfgLine::Kind::Area &&
         changed.tag == tag && changed.writtenDir == read.writtenDir;
}

// The order of the cases matters. A tag is called unknown only after an error line and a full
// table are ruled out, because in both of those VELDRO's reading ends early and the tag may stand
// further down in TIC.CFG.
ReportEntry TagEntry(const SetupFacts& facts, const TagFacts& tag) {
  ReportEntry entry;
  entry.columns = Columns::InboundTag;
  const auto row = [&entry, &tag](std::string does) {
    entry.rows.push_back({EscapedAndCut(tag.tag), std::to_string(tag.files), std::move(does)});
  };
  const Outcome outcome = facts.ticCfg.result.outcome;
  // Where TIC.CFG or the pairing has the problem, it is counted there.
  if (tag.updates) {
    row("the area it updates: " + EscapedAndCut(*tag.updates));
  } else if (outcome == Outcome::LineInError) {
    row("not updated: TIC.CFG line " + std::to_string(facts.ticCfg.result.stopPlace.line) +
        " is in error");
  } else if (outcome == Outcome::TooManyAreas) {
    row("not updated: VELDRO ends at TIC.CFG's " + Ordinal(MaxTableEntries) + " AREA line");
  } else if (const EchoFacts* echo = EchoWithTag(facts, tag.tag)) {
    row("not updated: the echo has no file area");
    entry.details.push_back("no file area has its directory, " + EscapedAndCut(echo->writtenDir) +
                            ": see Pairing.");
  } else {
    // The entry becomes a problem only in this branch; the branches above leave its level alone,
    // as the cause is reported elsewhere.
    MakeProblem(entry, FindingCode::UnknownTag, tag.tag);
    row("not updated: the tag is not in TIC.CFG");
    const std::string nearest = NearestTag(facts, tag.tag);
    if (!nearest.empty()) {
      entry.details.push_back("TIC.CFG has the echo " + EscapedAndCut(nearest) +
                              ": a typing error in the tag?");
    }
    // NearestTag gives back just the tag, so the echo is looked up again for its line and its
    // count of waiting files.
    const EchoFacts* near = nearest.empty() ? nullptr : EchoWithTag(facts, nearest);
    std::string line;
    // An echo of TIC.CFG that no file names is the one mistyped: its line is mended.
    if (!TicCfgMayHoldTag(tag.tag)) {
      // Such a tag gets this detail alone, with neither a fix nor a proposed change.
      entry.details.push_back(RemoteTagText());
    } else if (near != nullptr && near->filesWaiting == 0 && WithTag(*near, tag.tag, line)) {
      entry.fix = "if the tag is mistyped in TIC.CFG, in " + LineOf(*near) + " write the tag " +
                  EscapedAndCut(tag.tag) + " in place of " + EscapedAndCut(nearest) + ".";
      // The change carries the line number and the new tag. The text WithTag built serves just to
      // prove that the edit would read back correctly.
      FixChange change;
      change.file = FixChange::File::TicCfg;
      change.line = near->place.line;
      change.tag = tag.tag;
      entry.changes.push_back(std::move(change));
    } else {
      // Also reached when the near echo has files waiting: its tag is evidently in use, so a new
      // line is proposed instead of renaming it.
      entry.fix =
          "to have VELDRO update a file area for it, add an AREA line with its directory "
          "and the tag " +
          EscapedAndCut(tag.tag) + " to TIC.CFG.";
    }
  }
  return entry;
}

// Each entry of `list` as `made` makes it, into `into`; then, for the
// entries past those it names, what `more` makes of "and 12 more <what>
// (...)".
template <typename Entry, typename Out, typename Made, typename MoreMade>
void EachListed(const Listed<Entry>& list, const char* what, std::vector<Out>& into, Made made,
                MoreMade more) {
  for (const Entry& entry : list.listed) into.push_back(made(entry));
  // `count` is the full number and `listed` may hold fewer. With 25 counted and 10 listed, the
  // closing entry speaks of 15 more; with equal numbers there is no closing entry.
  if (list.count > list.listed.size()) {
    into.push_back(more(More(list.count, list.listed.size(), what)));
  }
}

// The inbound as VELDRO's search finds it: a problem, or information that
// there is nothing to read, when it finds no .TIC file; none when it does.
std::optional<ReportEntry> Unsearched(const InboundFacts& inbound) {
  const std::string noFiles =
      "VELDRO says \"" + MessageText(message::NoFilesFound) + "\" and updates nothing.";
  // The checks run from the most basic failure upwards, and each later one relies on those before
  // it: the path exists, it is a directory, it can be read, it holds .TIC files.
  if (inbound.onDisk.kind == PathKind::Missing) {
    // ENOTDIR means that a part of the path is not a directory. An error of 0 is worded like
    // ENOENT, as there is no system text worth showing for it.
    return Problem(FindingCode::InboundMissing, inbound.directory,
                   inbound.onDisk.error == ENOTDIR ? "is not a directory: " + noFiles
                   : inbound.onDisk.error == ENOENT || inbound.onDisk.error == 0
                       ? "does not exist: " + noFiles
                       : "cannot be reached: " + ErrorText(inbound.onDisk.error) + ". " + noFiles);
  }
  if (inbound.onDisk.kind != PathKind::Directory) {
    return Problem(FindingCode::InboundNotADirectory, inbound.directory,
                   "is not a directory: " + noFiles);
  }
  // A folder that may be read but not searched is still listed: VELDRO
  // finds its .TIC files and then cannot open them, as each says below.
  if (!inbound.readable && !inbound.searched) {
    return Problem(FindingCode::InboundUnreadable, inbound.directory,
                   "cannot be read by this user: " + noFiles);
  }
  // The folder is known to be readable here, so an unsearched one simply had no .TIC files. That
  // is information, not a problem.
  if (!inbound.searched) {
    return Info("no .TIC files: VELDRO says \"" + MessageText(message::NoFilesFound) +
                "\" and has nothing to do.");
  }
  return std::nullopt;
}

// The .TIC files VELDRO cannot open, and those it stops reading before an
// Area line.
void UnreadAndStopped(const InboundFacts& inbound, ReportSection& section) {
  EachListed(
      inbound.unreadable, ".TIC files", section.entries,
      [&inbound](const TicFileFacts& file) {
        // The subject keeps the raw name, while the text shows it escaped. Directory and name are
        // joined without a separator, so the directory has to bring its own. MessageText takes C
        // varargs, hence c_str(); the temporary string lives until the call is over.
        return Problem(FindingCode::TicUnreadable, file.name,
                       EscapedAndCut(file.name) + " cannot be opened: " + ErrorText(file.error) +
                           ". VELDRO says \"" +
                           EscapedAndCut(MessageText(message::TicFileUnopened,
                                                     (inbound.directory + file.name).c_str())) +
                           "\" and goes on with the next file.");
      },
      [](const std::string& more) {
        return Problem(FindingCode::TicUnreadable, "", more + " cannot be opened either.");
      });
  EachListed(
      inbound.stopped, ".TIC files", section.entries,
      [](const TicFileFacts& file) {
        // An empty stop text also counts as blanks, since nothing other than a space is found in
        // it. Otherwise the stop came from an Area line without a tag.
        const bool blanks = file.stopText.find_first_not_of(' ') == std::string::npos;
        std::vector<std::string> later;
        for (const TicFileDetails::LaterArea& area : file.tagsAfterStop) {
          later.push_back("'Area " + EscapedAndCut(area.tag) + "' on line " +
                          std::to_string(area.line));
        }
        ReportEntry entry =
            Problem(FindingCode::TicStop, file.name,
                    EscapedAndCut(file.name) + ": VELDRO stops reading it at line " +
                        std::to_string(file.stopLine) +
                        (blanks ? ", which holds only blanks," : ", where 'Area' has no tag,") +
                        " and does not see " + Joined(later, ", ") + ".");
        entry.details.push_back(
            "VELDRO ends a .TIC file at a line of only blanks, or at an Area line without its "
            "tag; whatever follows, it does not read.");
        return entry;
      },
      [](const std::string& more) {
        return Problem(FindingCode::TicStop, "",
                       more + " have an Area line that VELDRO does not reach.");
      });
}

// The .TIC files VELDRO passes over, and the files named by .TIC files that
// are not where they should be yet: information.
void PassedOverAndAwaited(const InboundFacts& inbound, ReportSection& section) {
  // Here the "and 12 more" text becomes one more detail line of the same entry, not an entry of
  // its own as in UnreadAndStopped.
  const auto same = [](const std::string& more) { return more; };
  ReportEntry noArea = Info(".TIC files with no Area line (VELDRO passes them over):");
  EachListed(
      inbound.noArea, "files", noArea.details,
      [](const std::string& name) { return EscapedAndCut(name); }, same);
  // The heading is dropped when nothing was listed under it.
  if (!noArea.details.empty()) section.entries.push_back(std::move(noArea));
  ReportEntry notInArea = Info(
      "files named by .TIC files that are not in their area's directory (information: the TIC "
      "processor may not have moved them yet):");
  EachListed(
      inbound.notInArea, "files", notInArea.details,
      [](const InboundFacts::Missing& missing) {
        return EscapedAndCut(missing.ticFile) + ": " + EscapedAndCut(missing.file) + " is not in " +
               EscapedAndCut(missing.directory);
      },
      same);
  if (!notInArea.details.empty()) {
    // Added after the emptiness test, since this hint alone would otherwise make the entry look
    // filled.
    notInArea.details.push_back(
        "when TIC.CFG names another directory for the echo than the one the TIC processor "
        "puts its files in, they never come: for htick, write TIC.CFG from its "
        "configuration with mkticcfg.");
    section.entries.push_back(std::move(notInArea));
  }
}

// The TIC processor takes a File line's name from a remote node: one that
// reaches out of the area's directory is worth knowing, and is not looked up.
void NamesWithPaths(const InboundFacts& inbound, ReportSection& section) {
  // Built by hand because Problem would set the level to Problem, and these names are to be
  // reported as notes.
  const auto note = [](std::string subject, std::string text) {
    ReportEntry entry;
    entry.level = Level::Note;
    entry.code = FindingCode::FileNameWithPath;
    entry.subject = std::move(subject);
    entry.text = std::move(text);
    return entry;
  };
  EachListed(
      inbound.notBare, "File lines", section.entries,
      [&note](const InboundFacts::Missing& named) {
        return note(named.ticFile,
                    EscapedAndCut(named.ticFile) + " names the file " + EscapedAndCut(named.file) +
                        ", which is not a bare file name (a separator, a drive, \".\" or "
                        "\"..\"): a remote node wrote it, and veldro-check does not look it up.");
      },
      [&note](const std::string& more) {
        return note("", more + " name a file that is not a bare file name.");
      });
}

}  // namespace

ReportSection InboundSection(const SetupFacts& facts) {
  const InboundFacts& inbound = facts.inbound;
  ReportSection section{"inbound",
                        "Inbound: " + FolderName(inbound.directory) + " (VELDRO searches " +
                            EscapedAndCut(inbound.pattern) + ")",
                        {}};
  // With nothing to list, this one entry is the whole section; the tables and lists below are
  // skipped.
  if (std::optional<ReportEntry> unsearched = Unsearched(inbound)) {
    section.entries.push_back(std::move(*unsearched));
    return section;
  }
  section.entries.push_back(Info(Count(inbound.ticFiles, ".TIC file", ".TIC files") + "."));
  if (!inbound.tags.empty()) {
    // The heading is an entry of its own with the same column set as TagEntry's rows, and its
    // three cells must stay in the order TagEntry fills them.
    ReportEntry header;
    header.columns = Columns::InboundTag;
    header.rows.push_back({"tag", "files", "what VELDRO does"});
    section.entries.push_back(std::move(header));
    for (const TagFacts& tag : inbound.tags) section.entries.push_back(TagEntry(facts, tag));
  }
  // These tags were counted but not kept by name, so they share one problem with an empty subject.
  if (inbound.otherTagFiles > 0) {
    section.entries.push_back(
        Problem(FindingCode::UnknownTag, "",
                "and " + Count(inbound.otherTagFiles, ".TIC file names", ".TIC files name") +
                    " further tags that are not in TIC.CFG (veldro-check names at most " +
                    std::to_string(MaxListed) + " such tags)."));
  }
  UnreadAndStopped(inbound, section);
  PassedOverAndAwaited(inbound, section);
  NamesWithPaths(inbound, section);
  return section;
}
}  // namespace veldro::report
