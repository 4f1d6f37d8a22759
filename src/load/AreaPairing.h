// Pairing file echoes with AREA.DAT records by directory, while the file is read.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "load/AreaDatReader.h"
#include "load/PathLookups.h"

namespace veldro {

// The echoes' directories are indexed first; each record is then offered in
// record order, and only the first record of each directory an echo has is
// kept, in maxInfo. So the lowest record number wins a directory, and memory
// follows the echoes, not the size of AREA.DAT.
//
// A directory pairs first with a record whose path is written exactly the
// same; only when none is, with one equal ignoring case. Where file names
// ignore case the exact spelling is not preferred; where they keep it, a
// spelling in another case pairs only when the two are not two directories
// on disk. A record without a name never pairs, as one without a path does
// not: it would give the echo no area. An echo that no spelling pairs may
// then be paired by the directory itself (PairByIdentity).
class AreaPairing {
 public:
  // Indexes tables.ticInfo[0..echoes); the entries must stay as they are
  // until Finish. What a case-only spelling makes it look up on disk is
  // kept in `lookups` when given, else in the pairing's own.
  AreaPairing(AreaTables& tables, std::size_t echoes, PathLookups* lookups = nullptr);
  // It may point at its own look-ups, which a copy must not share.
  AreaPairing(const AreaPairing&) = delete;
  AreaPairing& operator=(const AreaPairing&) = delete;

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

  // The records kept so far in maxInfo: it grows by one with each record
  // that some spelling pairs with for now.
  std::size_t Kept() const { return kept_; }

  // Gives each echo its maxName, fills areaInfo with the pairs in TIC.CFG
  // order, and answers their number.
  int Finish();

 private:
  static constexpr std::size_t Unpaired = static_cast<std::size_t>(-1);

  // One way TIC.CFG writes a directory, shared by the echoes that write it
  // so, and the maxInfo entries it pairs with by spelling.
  struct Spelling {
    const std::string* dir = nullptr;  // as written, one trailing separator removed
    std::size_t exact = Unpaired;      // the first record spelled the same
    std::size_t folded = Unpaired;     // the first equal ignoring case that may stand for it
  };

  // Keeps the record in maxInfo at kept_; false when memory ran out.
  bool Keep(std::size_t recordNumber, const AreaDatRecord& record);
  // False when no echo's directory can equal `path` ignoring case.
  bool MayPair(std::string_view path) const;
  // Whether `path`, equal to the spelling ignoring case, may stand for it:
  // not where names keep their case and the two are two directories.
  // `onDisk` holds the path's look once made.
  bool CaseOnlyPairs(const Spelling& spelling, const std::string& path,
                     std::optional<PathFacts>& onDisk);

  AreaTables& tables_;
  std::size_t echoes_;
  bool preferExact_;
  PathLookups own_;
  PathLookups* lookups_;
  std::vector<Spelling> spellings_;
  std::vector<std::size_t> spellingOf_;  // per echo, its entry of spellings_
  // Each folded directory's spellings.
  std::unordered_map<std::string_view, std::vector<std::size_t>, FoldedHash, FoldedEqual> folded_;
  // A bit for each folded hash of an echo's directory, modulo its size:
  // most records miss, and a bit costs less to test than the map does.
  std::bitset<65536> mayPair_;
  std::vector<std::size_t> identity_;  // per echo, the maxInfo entry it pairs with on disk
  std::size_t kept_ = 0;
  AreaDatRecord record_;  // the last record offered as bytes
};

}  // namespace veldro
