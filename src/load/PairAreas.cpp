#include "load/PairAreas.h"

#include <unordered_map>

#include "load/AreaPairing.h"
#include "platform/FileIdentity.h"
#include "platform/Inspect.h"

namespace veldro {

namespace {

struct IdentityHash {
  std::size_t operator()(const FileIdentity& identity) const noexcept {
    return std::hash<std::uint64_t>{}(identity.file * 0x9E3779B97F4A7C15ull ^ identity.device);
  }
};

// Echoes that no spelling paired, by the identity of their directory on
// disk; an echo whose directory does not exist is not among them.
using Waiting = std::unordered_map<FileIdentity, std::vector<std::size_t>, IdentityHash>;

Waiting UnpairedOnDisk(const AreaPairing& pairing, const AreaTables& tables, std::size_t echoes,
                       PathLookups& lookups) {
  Waiting waiting;
  for (std::size_t q = 0; q < echoes; ++q) {
    if (pairing.PairOf(q)) continue;
    const PathFacts dir = lookups.Of(tables.ticInfo[q]->exactDir);
    if (dir.known) waiting[dir.identity].push_back(q);
  }
  return waiting;
}

// The result of an AREA.DAT that could not be read, or read on.
void MarkUnreadable(PairingResult& result, const AreaDatFile& file) {
  result.outcome = PairingResult::Outcome::AreaDatUnreadable;
  result.failure = file.Fault();
  result.error = file.Error();
  result.recordLength = file.RecordLength();  // a length too short is one to name
}

// The first pass: each record offered to the pairing, which keeps those an
// echo's directory spells. False when memory ran out.
bool PairBySpelling(AreaDatFile& areaDat, AreaPairing& pairing, PairingResult& result,
                    AreaDatWatcher* watcher) {
  bool outOfMemory = false;
  result.records =
      ForEachRecord(areaDat, [&](std::size_t number, std::span<const unsigned char> bytes) {
        const std::size_t kept = pairing.Kept();
        outOfMemory = !pairing.Offer(number, bytes);
        if (watcher != nullptr && !outOfMemory) {
          watcher->Record(number, bytes, pairing.Kept() != kept, result.lookups);
        }
        return !outOfMemory;
      });
  return !outOfMemory;
}

// An echo whose directory is written otherwise than any file area's
// (a doubled separator, a '.' part, a link) still pairs with the lowest
// record whose path is the same directory. This costs a second reading of
// AREA.DAT and a look-up of its paths, so it is made only when some echo
// paired by no spelling and its directory exists; each path is looked up
// once in the run, the spelling's looks included, and the reading stops
// when every such echo has its pair. False, with the outcome in `result`,
// when AREA.DAT could not be read again or memory ran out.
bool PairByDirectoryOnDisk(AreaDatPasses& passes, Waiting& waiting, AreaPairing& pairing,
                           PairingResult& result, AreaDatWatcher* watcher) {
  AreaDatFile again;
  if (!passes.Open(again)) {
    MarkUnreadable(result, again);
    return false;
  }
  AreaDatRecord parsed;
  std::span<const unsigned char> bytes;
  for (std::size_t number = 0; !waiting.empty() && again.NextBytes(bytes); ++number) {
    ParseAreaDatRecord(bytes, parsed);
    if (!GivesAnArea(parsed)) continue;
    const PathFacts path = result.lookups.Of(parsed.path);
    const auto found = path.known ? waiting.find(path.identity) : waiting.end();
    if (watcher != nullptr) watcher->OnDisk(number, bytes, path, found != waiting.end());
    if (found == waiting.end()) continue;
    for (const std::size_t q : found->second) {
      if (!pairing.PairByIdentity(q, number, parsed)) {
        result.outcome = PairingResult::Outcome::OutOfMemory;
        return false;
      }
    }
    waiting.erase(found);
  }
  if (again.Fault() != AreaDatFile::Failure::None) {
    MarkUnreadable(result, again);
    return false;
  }
  return true;
}

class AreaDatAtPath final : public AreaDatPasses {
 public:
  explicit AreaDatAtPath(const std::string& path) : path_(path) {}
  bool Open(AreaDatFile& file) override { return file.Open(path_); }

 private:
  const std::string& path_;
};

}  // namespace

PairingResult PairAreas(const std::string& areaDatPath, std::size_t echoes, AreaTables& tables,
                        AreaDatWatcher* watcher) {
  AreaDatAtPath passes(areaDatPath);
  return PairAreasFrom(passes, echoes, tables, watcher);
}

PairingResult PairAreasFrom(AreaDatPasses& passes, std::size_t echoes, AreaTables& tables,
                            AreaDatWatcher* watcher) {
  PairingResult result;
  tables.areaCount = 0;
  AreaDatFile areaDat;
  if (!passes.Open(areaDat)) {
    MarkUnreadable(result, areaDat);
    return result;
  }
  result.recordLength = areaDat.RecordLength();
  AreaPairing pairing(tables, echoes, &result.lookups);
  if (watcher != nullptr) watcher->Begin(tables, echoes);
  if (!PairBySpelling(areaDat, pairing, result, watcher)) {
    result.outcome = PairingResult::Outcome::OutOfMemory;
    return result;
  }
  if (areaDat.Fault() != AreaDatFile::Failure::None) {
    MarkUnreadable(result, areaDat);
    return result;
  }
  Waiting waiting = UnpairedOnDisk(pairing, tables, echoes, result.lookups);
  if (!waiting.empty() && !PairByDirectoryOnDisk(passes, waiting, pairing, result, watcher)) {
    return result;
  }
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
