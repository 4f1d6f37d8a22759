// AREA.DAT as the report names it, heard from the run's own reading: the
// records echoes pair with, the first of those no echo feeds, and the near
// misses of each echo that pairs with nothing. Memory follows the echoes
// and the report, not the size of AREA.DAT.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Text.h"
#include "check/Facts.h"
#include "check/NearMiss.h"
#include "load/PairAreas.h"

namespace veldro {

class AreaDatFactsWatcher final : public AreaDatWatcher {
 public:
  void Begin(const AreaTables& tables, std::size_t echoes) override;
  void Record(std::size_t number, std::span<const unsigned char> bytes, bool kept,
              PathLookups& lookups) override;
  void OnDisk(std::size_t number, std::span<const unsigned char> bytes, const PathFacts& facts,
              bool paired) override;

  // After the pairing that was heard: facts.areaDat, and each echo's record
  // and near misses. The records it names are looked at through the
  // pairing's look-ups.
  void Finish(PairingResult& pairing, SetupFacts& facts);

 private:
  using PairedPaths = std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual>;
  PairedPaths KeepPairedRecords(const std::unordered_set<std::size_t>& pairedNumbers,
                                PathLookups& lookups, AreaDatFacts& areaDat);
  void ListUnpairedRecords(const std::unordered_set<std::size_t>& pairedNumbers,
                           const PairedPaths& pairedPaths, AreaDatFacts& areaDat);

  std::size_t echoes_ = 0;
  std::vector<std::string> dirs_;
  std::optional<NearMissFinder> finder_;
  std::size_t records_ = 0;
  std::size_t withPath_ = 0;
  // The records a pair or the list of those no echo feeds may need, in
  // record order: every one the pairing keeps, and the first others.
  std::vector<RecordFacts> retained_;
  std::size_t others_ = 0;
  std::vector<RecordFacts> pairedOnDisk_;  // by the pass by the directory itself
};

}  // namespace veldro
