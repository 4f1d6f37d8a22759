// Pairing file echoes with AREA.DAT records by directory, while the file is read.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "load/AreaDatReader.h"

namespace veldro {

// The echoes' directories are indexed first; each record is then offered in
// record order, and only the first record of each directory an echo has is
// kept, in maxInfo. So the lowest record number wins a directory, and memory
// follows the echoes, not the size of AREA.DAT.
//
// A directory pairs first with a record whose path is written exactly the
// same; only when none is, with one equal ignoring case. Where file names
// ignore case the exact spelling is not preferred. An echo that no spelling
// pairs may then be paired by the directory itself (PairByIdentity).
class AreaPairing {
 public:
  // Indexes tables.ticInfo[0..echoes); the entries must stay as they are
  // until Finish.
  AreaPairing(AreaTables& tables, std::size_t echoes);

  // Offers record `recordNumber`; false when memory to keep it ran out.
  bool Offer(std::size_t recordNumber, const AreaDatRecord& record);
  // The same from the record's bytes: a record whose path no echo has is
  // turned away before anything is copied.
  bool Offer(std::size_t recordNumber, std::span<const unsigned char> bytes);

  // Pairs echo `echo`, which paired by no spelling, with record
  // `recordNumber`, whose path is the same directory on disk; false when
  // memory to keep it ran out.
  bool PairByIdentity(std::size_t echo, std::size_t recordNumber, const AreaDatRecord& record);

  // The maxInfo entry that echo `echo` pairs with, if any: by spelling
  // first, else by the directory itself.
  std::optional<std::size_t> PairOf(std::size_t echo) const;

  // Gives each echo its maxName, fills areaInfo with the pairs in TIC.CFG
  // order, and answers their number.
  int Finish();

 private:
  static constexpr std::size_t Unpaired = static_cast<std::size_t>(-1);

  // Keeps the record in maxInfo at kept_; false when memory ran out.
  bool Keep(std::size_t recordNumber, const AreaDatRecord& record);
  // False when no echo's directory can equal `path` ignoring case.
  bool MayPair(std::string_view path) const;

  AreaTables& tables_;
  std::size_t echoes_;
  bool preferExact_;
  std::unordered_map<std::string_view, std::size_t> exact_;
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> folded_;
  // A bit for each folded hash of an echo's directory, modulo its size:
  // most records miss, and a bit costs less to test than the map does.
  std::bitset<65536> mayPair_;
  std::vector<std::size_t> identity_;  // per echo, the maxInfo entry it pairs with on disk
  std::size_t kept_ = 0;
  AreaDatRecord record_;  // the last record offered as bytes
};

}  // namespace veldro
