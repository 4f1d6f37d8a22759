/*
 * Pairs echoes with AREA.DAT records in one pass. Each record is offered to the pairing, then the
 * record number of each echo's pair is copied out of maxInfo, and only after that are the load
 * tables released. A read failure or lack of memory returns before that release.
 */
#include "load/LoadConfiguration.h"

#include "load/AreaPairing.h"

namespace veldro {

PairingResult PairAreas(const std::string& areaDatPath, std::size_t echoes, AreaTables& tables,
                        bool keepRecords) {
  PairingResult result;
  tables.areaCount = 0;
  AreaDatFile areaDat;
  const auto unreadable = [&result, &areaDat] {
    result.outcome = PairingResult::Outcome::AreaDatUnreadable;
    result.failure = areaDat.Fault();
    result.error = areaDat.Error();
    return result;
  };
  if (!areaDat.Open(areaDatPath)) return unreadable();
  result.recordLength = areaDat.RecordLength();
  AreaPairing pairing(tables, echoes);
  std::span<const unsigned char> record;
  for (; areaDat.NextBytes(record); ++result.records) {
    if (!pairing.Offer(result.records, record)) {
      result.outcome = PairingResult::Outcome::OutOfMemory;
      return result;
    }
    if (keepRecords) result.allRecords.push_back(ParseAreaDatRecord(record));
  }
  // The loop also ends when a read fails, so Fault tells that apart from the end of the file.
  if (areaDat.Fault() != AreaDatFile::Failure::None) return unreadable();
  result.pairedRecord.reserve(echoes);
  for (std::size_t q = 0; q < echoes; ++q) {
    const std::optional<std::size_t> kept = pairing.PairOf(q);
    result.pairedRecord.push_back(kept ? std::optional(tables.maxInfo[*kept]->recordNumber)
                                       : std::nullopt);
  }
  tables.areaCount = pairing.Finish();
  ReleaseLoadTables(tables);
  return result;
}

}  // namespace veldro
