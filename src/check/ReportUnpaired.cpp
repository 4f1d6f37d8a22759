/*
 * Explains why an echo has found no file area and words the changes that would give it one.
 * DescribeUnpaired sorts the echo into one of three cases: a directory that differs in letter case
 * alone, nothing near, or a near miss. The fixes are not worked out here: they come already tried
 * in echo.fixes, and one counts as working when its pairsWith is set. The fixes of a near miss go
 * out twice, as words in entry.fix and as FixChange values in entry.changes, in the same order.
 */
#include <algorithm>

#include "check/ReportParts.h"
#include "core/Limits.h"

namespace veldro::report {

namespace {

std::string RecordName(const RecordFacts& record) {
  return "record " + std::to_string(record.number) +
         (record.name.empty() ? std::string(", without a name")
                              : ", " + EscapedAndCut(record.name));
}

// Quirks belong to one file's spelling and are told with that file's name; separator kind and
// letter case lie between the two paths, so their texts name neither file.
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

// Separator kind and letter case are left out, as they do not show which of the two sides is the
// odd one.
bool HasQuirks(const SpellingQuirks& quirks) {
  return quirks.doubledSeparator || quirks.dotComponent || quirks.trailingSeparator;
}

// A tried fix in words, with the area the echo then pairs with when that
// is not the near miss's own.
std::string FixText(const EchoFacts& echo, const TriedFix& fix, const RecordFacts& near) {
  std::string text;
  if (fix.where == TriedFix::Where::TicCfg) {
    text = "in " + LineOf(echo) + ", write the directory " + EscapedAndCut(fix.path);
    // A changed TIC.CFG line may pair with another record of the same path: with 9 as the near
    // record and 4 as the one it pairs with, the text must name record 4, or the sysop would
    // expect the wrong area to be updated.
    if (fix.pairsWith && *fix.pairsWith != near.number) {
      text += " (it then pairs with " + EscapedAndCut(fix.pairsWithName) + ", record " +
              std::to_string(*fix.pairsWith) + ", the first record of that path)";
    }
  } else {
    text = "give the file area " + EscapedAndCut(near.name) + " (record " +
           std::to_string(near.number) + ") the path " + EscapedAndCut(fix.path) + " in AREA.DAT";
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
    // A new area is no existing record, so for Where::NewArea the file is AREA.DAT and the record
    // stays unset.
    if (fix.where == TriedFix::Where::AreaDat) change.record = fix.record;
  }
  return change;
}

std::vector<std::string> WorkingFixes(const EchoFacts& echo, const NearMiss& miss,
                                      std::vector<FixChange>& changes) {
  std::vector<const TriedFix*> working;
  for (const TriedFix& fix : echo.fixes) {
    // Keeps the fixes tried for this record that do make the echo pair; those for a new area are
    // left to NewAreaFix.
    if (fix.record == miss.record.number && fix.where != TriedFix::Where::NewArea &&
        fix.pairsWith) {
      working.push_back(&fix);
    }
  }
  // With /bbs//x in AREA.DAT and /bbs/x in TIC.CFG this is true, and the AREA.DAT fix leads. If
  // both sides are odd, or neither is, the TIC.CFG fix leads.
  const bool areaFirst = miss.closeness.nearness == Nearness::Spelling &&
                         HasQuirks(miss.closeness.area) && !HasQuirks(miss.closeness.echo);
  // The comparison looks at the side alone; the stable sort keeps the given order among the fixes
  // of one side.
  std::stable_sort(working.begin(), working.end(),
                   [areaFirst](const TriedFix* l, const TriedFix* r) {
                     const bool lFirst = (l->where == TriedFix::Where::AreaDat) == areaFirst;
                     const bool rFirst = (r->where == TriedFix::Where::AreaDat) == areaFirst;
                     return lFirst && !rFirst;
                   });
  std::vector<std::string> texts;
  // The caller's vector is emptied first, so that texts and changes match entry for entry.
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

// Where names keep their case, the area of another directory is not
// this echo's: the echo's own directory needs an area of its own.
void OtherDirectory(const EchoFacts& echo, const RecordFacts& other, ReportEntry& entry) {
  MakeProblem(entry, FindingCode::CaseOnlyOtherDirectory, echo.tag);
  entry.details.push_back(
      "AREA.DAT's " + RecordName(other) + ", has the path " + EscapedAndCut(other.storedPath) +
      ": the echo's directory in another letter case, but a different directory on disk, so "
      "VELDRO does not pair them and updates no file area for the echo.");
  // Without such a fix the entry states the problem and offers no change.
  if (const TriedFix* fix = NewAreaFix(echo)) {
    entry.fix = "give the echo's own directory a file area: give a file area the path " +
                EscapedAndCut(fix->path) + " in AREA.DAT, and leave " + EscapedAndCut(other.name) +
                " as it is.";
    entry.changes.push_back(ChangeOf(echo, *fix));
  }
}

// No record is near: a pass-through echo where files wait, and what a new
// area needs.
void NothingNear(const EchoFacts& echo, ReportEntry& entry) {
  entry.details.push_back("no AREA.DAT path is near it.");
  if (echo.filesWaiting > 0) {
    MakeProblem(entry, FindingCode::PassThrough, echo.tag);
    // Set after MakeProblem, so that Note stands whatever level that call gives.
    entry.level = Level::Note;
    entry.details.push_back(
        "a pass-through echo, as a hub has them: its files wait in the inbound, and VELDRO "
        "updates no file area for them.");
  }
  if (const TriedFix* fix = NewAreaFix(echo)) {
    entry.fix = "to have VELDRO update a file area for it, give a file area the path " +
                EscapedAndCut(fix->path) + " in AREA.DAT.";
    entry.changes.push_back(ChangeOf(echo, *fix));
  } else {
    entry.details.push_back("no AREA.DAT path can pair with it: AREA.DAT holds at most " +
                            std::to_string(AreaDatPathChars) + " characters of a path.");
  }
}

// How the near miss's path differs from the echo's directory.
void HowNear(const Closeness& closeness, ReportEntry& entry) {
  switch (closeness.nearness) {
    case Nearness::Spelling:
      entry.details.push_back("the same directory written another way: " +
                              Joined(SpellingDifferences(closeness), "; ") + ".");
      break;
    case Nearness::Inside:
    case Nearness::Contains:
      entry.details.push_back(closeness.nearness == Nearness::Inside
                                  ? "the echo's directory is inside that area's directory."
                                  : "that area's directory is inside the echo's directory.");
      break;
    case Nearness::Sibling:
      entry.details.push_back((closeness.lastPart
                                   ? "the same folder holds both; the last part differs: "
                                   : "one part on the way differs: ") +
                              EscapedAndCut(closeness.echoLast) + " against " +
                              EscapedAndCut(closeness.areaLast) + ".");
      break;
    default:
      break;
  }
}

}  // namespace

void DescribeUnpaired(const EchoFacts& echo, const RecordFacts* caseOnly, ReportEntry& entry) {
  // The letter-case record is settled first, and the near misses are then not looked at: the
  // echo's directory needs an area of its own, not a respelled path.
  if (caseOnly != nullptr) {
    OtherDirectory(echo, *caseOnly, entry);
    return;
  }
  if (echo.nearMisses.empty()) {
    NothingNear(echo, entry);
    return;
  }
  MakeProblem(entry, FindingCode::NearMiss, echo.tag);
  // The nearest record a fix makes pair; the nearest of all when none does.
  const NearMiss* shown = &echo.nearMisses.front();
  std::vector<std::string> fixes;
  for (const NearMiss& miss : echo.nearMisses) {
    // Each call refills entry.changes, and the loop stops at the first near miss with a working
    // fix. If the nearest has none and the second has one, the second is shown and its changes
    // stay; if no near miss has one, the nearest is shown and entry.changes is empty.
    fixes = WorkingFixes(echo, miss, entry.changes);
    if (!fixes.empty()) {
      shown = &miss;
      break;
    }
  }
  const RecordFacts& record = shown->record;
  entry.details.push_back("nearest AREA.DAT path: " + EscapedAndCut(record.storedPath) + " (" +
                          RecordName(record) + ")");
  HowNear(shown->closeness, entry);
  if (fixes.empty()) {
    entry.details.push_back(
        "no change of one path in TIC.CFG or AREA.DAT makes it pair with "
        "that area.");
    return;
  }
  // The surer the match, the plainer the advice: a sibling may be a typing error, a directory
  // inside or around the area's may be meant so, and a mere difference in spelling is to be mended
  // without an "if".
  const Nearness nearness = shown->closeness.nearness;
  if (nearness == Nearness::Sibling) {
    entry.fix = "if that is a typing error, " + Joined(fixes, ", or ") + ".";
  } else if (nearness != Nearness::Spelling) {
    // This alternative is given in words alone; entry.changes keeps to the near record's fixes.
    const TriedFix* added = NewAreaFix(echo);
    entry.fix = "if the echo's files belong in " + EscapedAndCut(record.name) + ", " +
                Joined(fixes, ", or ") +
                (added != nullptr ? "; else give a file area the path " +
                                        EscapedAndCut(added->path) + " in AREA.DAT."
                                  : ".");
  } else {
    entry.fix = Joined(fixes, ", or ") + ".";
  }
}

}  // namespace veldro::report
