/*
 * Describes AREA.DAT as one section: a single problem when it would stall the reader or could not
 * be read, otherwise its record figures. The tests run from the worst case down, and each failure
 * returns early, so the figures are given only for a file that was read. Whether VELDRO itself
 * gets as far as AREA.DAT is a separate question, settled by how TIC.CFG was read and added as a
 * remark.
 */
#include "check/Predict.h"
#include "check/ReportParts.h"
#include "core/Messages.h"

namespace veldro::report {

ReportSection AreaDatSection(const SetupFacts& facts) {
  const AreaDatFacts& areaDat = facts.areaDat;
  ReportSection section{"areaDat", "AREA.DAT: " + EscapedAndCut(areaDat.path), {}};
  const bool veldroReadsIt = facts.ticCfg.result.outcome == Outcome::Read;
  // Tested before `read`, so that a FIFO or device is reported as such and not as a failed open or
  // read.
  if (ReadWouldHang(areaDat.path, areaDat.onDisk)) {
    section.entries.push_back(Problem(areaDat.onDisk.other == OtherKind::Fifo
                                          ? FindingCode::AreaDatWaits
                                          : FindingCode::AreaDatDevice,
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
      // Takes the failures not named above, so a new kind of failure needs its own case or it will
      // be told as a failed open.
      default:
        why = "cannot be opened: " + ErrorText(areaDat.error);
        break;
    }
    ReportEntry entry = Problem(FindingCode::AreaDatUnreadable, areaDat.path,
                                why + ". VELDRO says \"" + MessageText(message::AreaDatUnreadable) +
                                    "\" and ends with exit code 1.");
    // The problem stands even when this run stops earlier; the detail keeps the exit code named
    // above from being taken as this run's outcome.
    if (!veldroReadsIt) {
      entry.details.push_back(
          "VELDRO does not come to AREA.DAT this run, as it stops at TIC.CFG; it will once "
          "TIC.CFG is mended.");
    }
    section.entries.push_back(std::move(entry));
    return section;
  }
  // A file without records was still read, so this is information and not a problem.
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
}  // namespace veldro::report
