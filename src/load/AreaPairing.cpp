/*
 * Matches the directories of the echoes with the records of AREA.DAT and builds the area table
 * from the pairs. The constructor groups echoes by spelling, Offer takes the records in order and
 * notes the first fit for each spelling, and PairByIdentity adds pairs for single echoes. Finish
 * comes last, as it turns whatever was noted into names and area entries.
 */
#include "load/AreaPairing.h"

#include "platform/Paths.h"

namespace veldro {

// Echoes with the same exact directory share one Spelling: directories A, B, A give spellings 0
// and 1, and spellingOf_ 0, 1, 0. Each Spelling points into its echo's entry, so those entries
// must stay in place while pairing goes on.
AreaPairing::AreaPairing(AreaTables& tables, std::size_t echoes, PathLookups* lookups)
    : tables_(tables),
      echoes_(echoes),
      preferExact_(!FileNamesIgnoreCase),
      lookups_(lookups != nullptr ? lookups : &own_) {
  std::unordered_map<std::string_view, std::size_t> spelled;
  spellingOf_.reserve(echoes_);
  for (std::size_t q = 0; q < echoes_; ++q) {
    const TicInfoEntry& echo = *tables_.ticInfo[q];
    const auto [known, added] = spelled.try_emplace(echo.exactDir, spellings_.size());
    if (added) {
      spellings_.push_back(Spelling{&echo.exactDir});
      folded_[echo.dir].push_back(known->second);
    }
    spellingOf_.push_back(known->second);
    mayPair_.set(FoldedHash{}(echo.dir) % mayPair_.size());
  }
}

// A clear bit proves that no echo has this path; a set bit may be a hash collision, so folded_
// still decides.
bool AreaPairing::MayPair(std::string_view path) const {
  return mayPair_.test(FoldedHash{}(path) % mayPair_.size());
}

bool AreaPairing::Offer(std::size_t recordNumber, std::span<const unsigned char> bytes) {
  if (!MayPair(AreaDatPathOf(bytes))) return true;
  ParseAreaDatRecord(bytes, record_);
  return Offer(recordNumber, record_);
}

// Fills the slot at kept_ without advancing it; the caller does that once the record is in use.
bool AreaPairing::Keep(std::size_t recordNumber, const AreaDatRecord& record) {
  if (!EnsureMaxInfoEntry(tables_, kept_)) return false;
  MaxInfoEntry& entry = *tables_.maxInfo[kept_];
  entry.name = record.name;
  entry.exactPath = record.path;
  entry.path = record.path;
  UpperCase(entry.path);
  entry.recordNumber = recordNumber;
  return true;
}

bool AreaPairing::PairByIdentity(std::size_t echo, std::size_t recordNumber,
                                 const AreaDatRecord& record) {
  if (!Keep(recordNumber, record)) return false;
  // Sized on first use, so an empty vector means no echo was paired this way.
  if (identity_.empty()) identity_.assign(echoes_, Unpaired);
  identity_[echo] = kept_++;
  return true;
}

bool AreaPairing::CaseOnlyPairs(const Spelling& spelling, const std::string& path,
                                std::optional<PathFacts>& onDisk) {
  if (!preferExact_) return true;
  // The echo's directory first: most that differ only in case do not exist,
  // and then the record's path need not be looked at.
  const PathFacts dir = lookups_->Of(*spelling.dir);
  if (dir.kind != PathKind::Directory) return true;
  if (!onDisk) onDisk = lookups_->Of(path);
  return !TwoDirectories(dir, *onDisk);
}

bool AreaPairing::Offer(std::size_t recordNumber, const AreaDatRecord& record) {
  if (!GivesAnArea(record) || !MayPair(record.path)) return true;
  const auto group = folded_.find(record.path);
  if (group == folded_.end()) return true;
  // Looked up at most once per record, then shared by all spellings of the group.
  std::optional<PathFacts> onDisk;
  bool kept = false;
  for (const std::size_t s : group->second) {
    Spelling& spelling = spellings_[s];
    const bool same = *spelling.dir == record.path;
    // With exact preferred, a spelling '/f/NET' that does not exist on disk takes record '/f/net'
    // as folded, and a later '/f/NET' still becomes its exact pair, which PairOf puts first.
    const bool exact = preferExact_ && same && spelling.exact == Unpaired;
    const bool folded =
        spelling.folded == Unpaired && (same || CaseOnlyPairs(spelling, record.path, onDisk));
    if (!exact && !folded) continue;
    // One record fills one slot, however many spellings pair with it.
    if (!kept && !Keep(recordNumber, record)) return false;
    kept = true;
    if (exact) spelling.exact = kept_;
    if (folded) spelling.folded = kept_;
  }
  if (kept) ++kept_;
  return true;
}

std::optional<std::size_t> AreaPairing::PairOf(std::size_t echo) const {
  const Spelling& spelling = spellings_[spellingOf_[echo]];
  if (preferExact_ && spelling.exact != Unpaired) return spelling.exact;
  if (spelling.folded != Unpaired) return spelling.folded;
  if (!identity_.empty() && identity_[echo] != Unpaired) return identity_[echo];
  return std::nullopt;
}

int AreaPairing::Finish() {
  std::size_t t = 0;
  for (std::size_t q = 0; q < echoes_; ++q) {
    TicInfoEntry& echo = *tables_.ticInfo[q];
    const std::optional<std::size_t> paired = PairOf(q);
    echo.maxName = paired ? tables_.maxInfo[*paired]->name : std::string();
    if (echo.maxName.empty()) continue;
    // Unpaired echoes leave no gap: if the second of three has no pair, entries 0 and 1 are filled
    // and 2 is returned.
    AreaInfoEntry& area = *tables_.areaInfo[t++];
    area.tag = echo.tag;
    area.name = echo.maxName;
    area.hasNewFiles = 0;
  }
  return static_cast<int>(t);
}

}  // namespace veldro
