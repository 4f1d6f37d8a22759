#include "check/AreaDat.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/Text.h"

namespace veldro {

namespace {

RecordFacts FactsOf(std::size_t number, std::span<const unsigned char> bytes) {
  const AreaDatRecord parsed = ParseAreaDatRecord(bytes);
  RecordFacts record;
  record.number = number;
  record.name = parsed.name;
  record.path = parsed.path;
  record.storedPath = AreaDatStoredPathOf(bytes);
  record.hasPath = parsed.hasPath;
  return record;
}

}  // namespace

void AreaDatFactsWatcher::Begin(const AreaTables& tables, std::size_t echoes) {
  echoes_ = echoes;
  for (std::size_t q = 0; q < echoes; ++q) dirs_.push_back(tables.ticInfo[q]->exactDir);
}

void AreaDatFactsWatcher::Record(std::size_t number, std::span<const unsigned char> bytes,
                                 bool kept, PathLookups& /*lookups*/) {
  // Every echo's: which of them pair with nothing is known only at the end.
  // No echo's directory is known on disk to it, so nothing is looked up
  // here; the near misses kept are looked at once they are named.
  if (!finder_) finder_.emplace(dirs_);
  ++records_;
  RecordFacts record = FactsOf(number, bytes);
  if (record.hasPath) {
    ++withPath_;
    finder_->Offer(record);
  }
  // A record the pass by the directory itself pairs may be among the first
  // others: so many more are kept as there are echoes.
  if (kept || others_ < MaxListed + echoes_) {
    if (!kept) ++others_;
    retained_.push_back(std::move(record));
  }
}

void AreaDatFactsWatcher::OnDisk(std::size_t number, std::span<const unsigned char> bytes,
                                 const PathFacts& /*facts*/, bool paired) {
  // A record of the same directory as an echo that pairs with nothing in
  // the end pairs with it here: the near misses need nothing of this pass.
  if (paired) pairedOnDisk_.push_back(FactsOf(number, bytes));
}

void AreaDatFactsWatcher::Finish(PairingResult& pairing, SetupFacts& facts) {
  AreaDatFacts& areaDat = facts.areaDat;
  std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  std::unordered_set<std::size_t> pairedNumbers;
  for (std::size_t q = 0; q < pairing.pairedRecord.size() && q < echoes.size(); ++q) {
    echoes[q].record = pairing.pairedRecord[q];
    if (echoes[q].record) pairedNumbers.insert(*echoes[q].record);
  }
  areaDat.recordLength = pairing.recordLength;
  areaDat.failure = pairing.failure;
  areaDat.error = pairing.error;
  areaDat.records = records_;
  areaDat.withPath = withPath_;
  areaDat.read = pairing.outcome == PairingResult::Outcome::Paired;
  const PairedPaths pairedPaths = KeepPairedRecords(pairedNumbers, pairing.lookups, areaDat);
  ListUnpairedRecords(pairedNumbers, pairedPaths, areaDat);
  if (!finder_ || pairing.outcome != PairingResult::Outcome::Paired ||
      facts.ticCfg.result.outcome != TicCfgResult::Outcome::Read) {
    return;
  }
  for (std::size_t q = 0; q < echoes.size() && q < dirs_.size(); ++q) {
    if (echoes[q].record) continue;
    echoes[q].nearMisses = finder_->Of(q);
    for (NearMiss& miss : echoes[q].nearMisses) {
      miss.record.onDisk = pairing.lookups.Of(miss.record.path);
    }
    // A named record of the echo's directory in another letter case that
    // is another directory on disk: the pairing leaves the two apart, and
    // the report names that record.
    echoes[q].caseOnly =
        FirstOtherDirectory(finder_->OtherCasesOf(q), echoes[q].onDisk, pairing.lookups);
  }
}

// The records echoes pair with, each looked at on disk; and their paths
// ignoring case, each to its lowest record.
AreaDatFactsWatcher::PairedPaths AreaDatFactsWatcher::KeepPairedRecords(
    const std::unordered_set<std::size_t>& pairedNumbers, PathLookups& lookups,
    AreaDatFacts& areaDat) {
  PairedPaths pairedPaths;
  const auto feed = [&](RecordFacts& record) {
    if (pairedNumbers.count(record.number) == 0 || areaDat.paired.count(record.number) != 0) return;
    record.onDisk = lookups.Of(record.path);
    const auto [at, added] = pairedPaths.try_emplace(record.path, record.number);
    if (!added && record.number < at->second) at->second = record.number;
    areaDat.paired.emplace(record.number, record);
  };
  for (RecordFacts& record : retained_) feed(record);
  for (RecordFacts& record : pairedOnDisk_) feed(record);
  return pairedPaths;
}

// The first records no echo feeds, each marked where a lower record that
// one does has its path.
void AreaDatFactsWatcher::ListUnpairedRecords(const std::unordered_set<std::size_t>& pairedNumbers,
                                              const PairedPaths& pairedPaths,
                                              AreaDatFacts& areaDat) {
  areaDat.unpairedRecordCount = records_ - pairedNumbers.size();
  for (RecordFacts& record : retained_) {
    if (areaDat.unpairedRecords.size() >= MaxListed) break;
    if (pairedNumbers.count(record.number) != 0) continue;
    if (record.hasPath) {
      const auto same = pairedPaths.find(record.path);
      if (same != pairedPaths.end() && same->second < record.number) {
        record.shadowed = true;
        record.sameAs = same->second;
      }
    }
    areaDat.unpairedRecords.push_back(std::move(record));
  }
}

}  // namespace veldro
