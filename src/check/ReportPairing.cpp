/*
 * Builds the report's pairing section, which shows for each echo the file area that has its
 * directory and how the two came to match. PairingSection leaves early when TIC.CFG was not read
 * through or holds no echo. Otherwise it writes one entry per echo, explaining pairs whose
 * spellings differ and echoes without an area, and then adds up to three summary entries. The
 * helpers either extend the echo's entry or append to the section, and a summary without details
 * is left out.
 */
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/Text.h"
#include "check/ReportParts.h"
#include "core/Limits.h"
#include "load/PathLookups.h"
#include "platform/Paths.h"

namespace veldro::report {

namespace {

// Where names keep their case, VELDRO still pairs spellings that differ in
// case alone when one of them is not on disk (two directories that are there
// it leaves apart, and one there by both spellings is one directory).
void DescribeCaseOnly(const EchoFacts& echo, const RecordFacts& record, ReportEntry& entry) {
  // The two flags give four cases. Both directories present adds nothing, one present makes a
  // problem with a fix, and none present adds a detail without raising the level.
  const bool oursThere = echo.onDisk.kind == PathKind::Directory;
  const bool theirsThere = record.onDisk.kind == PathKind::Directory;
  const std::string dir = EscapedAndCut(echo.writtenDir);
  const std::string path = EscapedAndCut(record.storedPath);
  const std::string pairs = "AREA.DAT writes it " + path +
                            ": VELDRO pairs them ignoring letter case, but on this system names "
                            "keep their case";
  if (oursThere && theirsThere) return;
  if (oursThere) {
    MakeProblem(entry, FindingCode::CaseOnlyPair, echo.tag);
    entry.details.push_back(pairs + ", and " + path +
                            " does not exist: the file-base program looks for the files of " +
                            EscapedAndCut(record.name) + " in a directory that is not there.");
    entry.fix = "write the directory the same way in both files: in " + LineOf(echo) + ", " + path +
                ", or in AREA.DAT, " + dir + ".";
    // A TIC.CFG change is addressed by line and has no record number; the AREA.DAT change below is
    // addressed by record, with 0 as its line. The two are alternatives, as the fix text says:
    // either one makes the spellings agree.
    entry.changes.push_back(
        {FixChange::File::TicCfg, echo.place.line, std::nullopt, record.storedPath});
    // The AREA.DAT change is offered only when the directory fits into the record's path field.
    if (echo.writtenDir.size() <= AreaDatPathChars) {
      entry.changes.push_back({FixChange::File::AreaDat, 0, record.number, echo.writtenDir});
    }
  } else if (theirsThere) {
    // The TIC processor hatches into the spelling TIC.CFG gives, which is
    // not there; the file-base program looks into the one that is.
    MakeProblem(entry, FindingCode::CaseOnlyPair, echo.tag);
    entry.details.push_back(pairs + ": only " + path + " exists, not " + dir +
                            ", so the echo's files do not land where the file-base program "
                            "looks for them.");
    entry.fix = "in " + LineOf(echo) + ", write the directory " + path + ".";
    // Just the TIC.CFG side is changed here, because the spelling in AREA.DAT is the one that
    // exists on disk.
    entry.changes.push_back(
        {FixChange::File::TicCfg, echo.place.line, std::nullopt, record.storedPath});
  } else {
    entry.details.push_back(pairs + ": neither spelling exists on disk; write both the same way.");
  }
}

// The lowest record of the echo's directory in another letter case that is
// another directory on disk: one no echo feeds, as the near misses found
// it, or one another echo feeds, looked at already.
const RecordFacts* CaseOnlyRecord(const SetupFacts& facts, const EchoFacts& echo) {
  // The near miss found earlier is the starting candidate. The pointer leads into `echo` or
  // `facts`, so neither may go away while the result is in use.
  const RecordFacts* found = echo.caseOnly ? &*echo.caseOnly : nullptr;
  if (facts.fileNamesIgnoreCase) return found;
  for (const auto& [number, record] : facts.areaDat.paired) {
    // Relies on the paired records coming in rising number. With a near miss at record 7 and
    // paired records 3 and 9, record 3 is examined and the walk ends at 9, since nothing from
    // there on could be lower.
    if (found != nullptr && found->number < number) break;
    // Nameless records are skipped, and TwoDirectories must confirm that the spellings lead to
    // different places; a difference in case alone does not prove that.
    if (!record.name.empty() && record.path != echo.dir &&
        EqualsIgnoringCase(record.path, echo.dir) && TwoDirectories(echo.onDisk, record.onDisk)) {
      return &record;
    }
  }
  return found;
}

// Groups echoes by directory. `done` holds the indexes already put in an earlier group: for
// directories A, B, A the first pass takes echoes 0 and 2, echo 1 stays alone, and echo 2 is
// skipped, so the group is listed once.
void SharedDirectories(const SetupFacts& facts, ReportSection& section) {
  const std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  std::set<std::size_t> done;
  ReportEntry entry = Info(
      "echoes that share a directory (information: each pairs with the "
      "area of that directory):");
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    if (done.count(q) != 0) continue;
    std::vector<std::string> tags{EscapedAndCut(echoes[q].tag)};
    for (std::size_t r = q + 1; r < echoes.size(); ++r) {
      // Where names keep their case, /bbs/dos and /bbs/DOS are two directories.
      const bool same = facts.fileNamesIgnoreCase ? EqualsIgnoringCase(echoes[r].dir, echoes[q].dir)
                                                  : echoes[r].dir == echoes[q].dir;
      if (same) {
        tags.push_back(EscapedAndCut(echoes[r].tag));
        done.insert(r);
      }
    }
    // An echo that has its directory to itself is no sharing and gets no line.
    if (tags.size() < 2) continue;
    // The area and the spelling shown are those of the group's first echo.
    const std::string name = AreaName(facts, echoes[q]);
    entry.details.push_back(Joined(tags, ", ") + ": " + EscapedAndCut(echoes[q].writtenDir) +
                            (name.empty() ? ", no file area" : ", " + EscapedAndCut(name)));
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void UnfedAreas(const SetupFacts& facts, ReportSection& section) {
  const AreaDatFacts& areaDat = facts.areaDat;
  ReportEntry entry = Info("file areas no echo feeds (information):");
  for (const RecordFacts& record : areaDat.unpairedRecords) {
    const std::string number = "record " + std::to_string(record.number);
    // Tested first, because without a path there is nothing to show or to compare.
    if (!record.hasPath) {
      entry.details.push_back(number + ": no file path, so it never pairs");
      continue;
    }
    std::string line =
        EscapedAndCut(record.name) + " (" + number + "): " + EscapedAndCut(record.storedPath);
    // A shadowed record has the same path as record `sameAs`, which is why no echo reaches it.
    if (record.shadowed) {
      line +=
          ", the path of record " + std::to_string(record.sameAs) + ", which VELDRO takes first";
    }
    entry.details.push_back(line);
  }
  // The list of records may be shorter than their count; the guard also keeps the subtraction in
  // More from wrapping.
  if (areaDat.unpairedRecordCount > areaDat.unpairedRecords.size()) {
    entry.details.push_back(
        More(areaDat.unpairedRecordCount, areaDat.unpairedRecords.size(), "records"));
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

void MissingDirectories(const SetupFacts& facts, ReportSection& section) {
  ReportEntry entry = Info("echo directories that are not on disk:");
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.onDisk.kind == PathKind::Directory) continue;
    std::string line = EscapedAndCut(echo.tag) + ": " + EscapedAndCut(echo.writtenDir);
    // From here the more telling reason wins: something else stands at the path, then an error
    // other than "not found", then a spelling in another letter case. When none applies, the tag
    // and directory stand alone under the heading.
    if (echo.onDisk.kind != PathKind::Missing) {
      line += " is not a directory";
    } else if (echo.onDisk.error != 0 && echo.onDisk.error != ENOENT) {
      line += " (" + ErrorText(echo.onDisk.error) + ")";
    } else if (!echo.otherCase.empty()) {
      line += " (in another letter case it exists: " + EscapedAndCut(echo.otherCase) + ")";
    }
    entry.details.push_back(line);
  }
  if (!entry.details.empty()) section.entries.push_back(std::move(entry));
}

}  // namespace

// A pair by the directory itself, of a TIC.CFG directory found by the
// current folder: VELDRO finds it from the folder it is started in, the TIC
// processor from its own, so the pair holds only where they agree.
void RelativeDirectory(const EchoFacts& echo, ReportEntry& entry) {
  if (!PathDependsOnCurrentFolder(echo.writtenDir)) return;
  entry.level = Level::Note;
  entry.code = FindingCode::RelativeDirectory;
  entry.subject = echo.tag;
  entry.details.push_back(
      "TIC.CFG writes the directory by the current folder: VELDRO finds it from the folder it "
      "is started in, and the TIC processor from its own; started elsewhere, the pair is lost.");
  // The error_code form reports failure without throwing a filesystem_error. On failure the note
  // stays, but without a fix. The full path is worked out from the folder this process runs in, so
  // it is right for VELDRO when that is started in the same folder.
  std::error_code error;
  const std::string full = std::filesystem::absolute(echo.writtenDir, error).string();
  if (error || full.empty()) return;
  entry.fix = "in " + LineOf(echo) + ", write the directory in full, " + EscapedAndCut(full) + ".";
  entry.changes.push_back({FixChange::File::TicCfg, echo.place.line, std::nullopt, full});
}

ReportSection PairingSection(const SetupFacts& facts) {
  ReportSection section{"pairing", "Pairing: each echo and the file area with its directory", {}};
  const TicCfgFacts& ticCfg = facts.ticCfg;
  // If reading stopped early, there are no pairs to describe, even for echoes read before the
  // stop.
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
    entry.columns = Columns::Pairing;
    entry.rows.push_back({EscapedAndCut(echo.tag), EscapedAndCut(echo.writtenDir)});
    // The area it pairs with stands under the directory.
    const auto area = [&entry](std::string text) { entry.rows.push_back({std::move(text)}); };
    // Null both for an echo without a record and for a number that Paired does not find; either
    // way the echo is shown as having no file area.
    const RecordFacts* record = echo.record ? facts.areaDat.Paired(*echo.record) : nullptr;
    if (record != nullptr) {
      if (record->name.empty()) {
        area("-> record " + std::to_string(record->number) +
             ", a file area without a name: VELDRO leaves the echo out");
      } else {
        area("-> " + EscapedAndCut(record->name) + " (record " + std::to_string(record->number) +
             ")");
      }
      // The branches go from the closest match outwards. Once spelling and directory are ruled
      // out, what remains is a difference in letter case, which matters only where names keep
      // their case.
      const PairedBy how = HowPaired(echo, record);
      if (how == PairedBy::Spelling) {
        // the same spelling
      } else if (how == PairedBy::Directory) {
        // No spelling pairs them: VELDRO found the same directory on disk.
        entry.details.push_back("AREA.DAT writes it " + EscapedAndCut(record->storedPath) +
                                ": the same directory, written differently; VELDRO pairs them "
                                "by the directory itself.");
        RelativeDirectory(echo, entry);
      } else if (facts.fileNamesIgnoreCase) {
        entry.details.push_back("AREA.DAT writes it " + EscapedAndCut(record->storedPath) +
                                ": the same, as names here ignore letter case.");
      } else {
        DescribeCaseOnly(echo, *record, entry);
      }
    } else {
      area("-> no file area");
      // The record handed over may be null, when no area differs from the echo's directory in case
      // alone.
      DescribeUnpaired(echo, CaseOnlyRecord(facts, echo), entry);
    }
    section.entries.push_back(std::move(entry));
  }
  // The summaries cover the echoes and areas as a whole, so they follow the per-echo entries.
  SharedDirectories(facts, section);
  UnfedAreas(facts, section);
  MissingDirectories(facts, section);
  return section;
}
}  // namespace veldro::report
