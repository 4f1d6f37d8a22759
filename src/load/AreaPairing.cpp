#include "load/AreaPairing.h"

#include "platform/Paths.h"

namespace veldro {

AreaPairing::AreaPairing(AreaTables& tables, std::size_t echoes)
    : tables_(tables), echoes_(echoes), preferExact_(!FileNamesIgnoreCase) {
  for (std::size_t q = 0; q < echoes_; ++q) {
    const TicInfoEntry& echo = *tables_.ticInfo[q];
    if (preferExact_) exact_.try_emplace(echo.exactDir, Unpaired);
    folded_.try_emplace(echo.dir, Unpaired);
    mayPair_.set(FoldedHash{}(echo.dir) % mayPair_.size());
  }
}

bool AreaPairing::MayPair(std::string_view path) const {
  return mayPair_.test(FoldedHash{}(path) % mayPair_.size());
}

bool AreaPairing::Offer(std::size_t recordNumber, std::span<const unsigned char> bytes) {
  if (!MayPair(AreaDatPathOf(bytes))) return true;
  ParseAreaDatRecord(bytes, record_);
  return Offer(recordNumber, record_);
}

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
  if (identity_.empty()) identity_.assign(echoes_, Unpaired);
  identity_[echo] = kept_++;
  return true;
}

bool AreaPairing::Offer(std::size_t recordNumber, const AreaDatRecord& record) {
  if (!record.hasPath || !MayPair(record.path)) return true;
  // A path written exactly as an echo's is also equal to it ignoring case:
  // the records left are mostly turned away by this one look-up.
  const auto folded = folded_.find(record.path);
  if (folded == folded_.end()) return true;
  std::size_t* foldedSlot = folded->second == Unpaired ? &folded->second : nullptr;
  std::size_t* exactSlot = nullptr;
  if (preferExact_) {
    const auto exact = exact_.find(record.path);
    if (exact != exact_.end() && exact->second == Unpaired) exactSlot = &exact->second;
  }
  if (exactSlot == nullptr && foldedSlot == nullptr) return true;

  if (!Keep(recordNumber, record)) return false;
  if (exactSlot != nullptr) *exactSlot = kept_;
  if (foldedSlot != nullptr) *foldedSlot = kept_;
  ++kept_;
  return true;
}

std::optional<std::size_t> AreaPairing::PairOf(std::size_t echo) const {
  const TicInfoEntry& entry = *tables_.ticInfo[echo];
  if (preferExact_) {
    const auto exact = exact_.find(entry.exactDir);
    if (exact != exact_.end() && exact->second != Unpaired) return exact->second;
  }
  const auto folded = folded_.find(entry.dir);
  if (folded != folded_.end() && folded->second != Unpaired) return folded->second;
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
    AreaInfoEntry& area = *tables_.areaInfo[t++];
    area.tag = echo.tag;
    area.name = echo.maxName;
    area.hasNewFiles = 0;
  }
  return static_cast<int>(t);
}

}  // namespace veldro
