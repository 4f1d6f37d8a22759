// The loading stage's second half: AREA.DAT read and each echo paired with
// the file area of its directory. The first half is ReadTicCfg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/AreaTables.h"
#include "load/AreaDatReader.h"
#include "load/PathLookups.h"

namespace veldro {

struct PairingResult {
  enum class Outcome {
    Paired,
    AreaDatUnreadable,  // `failure` and `error` say why
    OutOfMemory,        // for the maxInfo record a pair needed
  };
  Outcome outcome = Outcome::Paired;
  AreaDatFile::Failure failure = AreaDatFile::Failure::None;
  int error = 0;
  std::uint16_t recordLength = 0;
  std::size_t records = 0;  // the records visited
  // For each echo, in TIC.CFG order: the number of the record it pairs with.
  std::vector<std::optional<std::size_t>> pairedRecord;
  // What the pairing looked up on disk, echoes' directories and records'
  // paths, each once: what else reads the setup can ask here first.
  PathLookups lookups;
};

// Hears the pairing's reading of AREA.DAT, so that veldro-check builds its
// report from the run's one reading; a run has no one.
class AreaDatWatcher {
 public:
  virtual ~AreaDatWatcher() = default;
  // Before the first record: the echoes are tables.ticInfo[0..echoes).
  virtual void Begin(const AreaTables& tables, std::size_t echoes) = 0;
  // Each record of the first pass, in record order: `kept` when the
  // pairing keeps it for an echo's spelling. What the pairing looked up on
  // disk is in `lookups`, which a watcher's own looks share.
  virtual void Record(std::size_t number, std::span<const unsigned char> bytes, bool kept,
                      PathLookups& lookups) = 0;
  // Each record the pass by the directory itself looks up, with what is on
  // disk there: `paired` when an echo pairs with it so.
  virtual void OnDisk(std::size_t number, std::span<const unsigned char> bytes,
                      const PathFacts& facts, bool paired) = 0;
};

// Reads AREA.DAT, pairs tables.ticInfo[0..echoes) with its records, fills
// tables.areaInfo with the pairs in TIC.CFG order, sets tables.areaCount and
// releases the load tables. Prints, logs and ends nothing. A `watcher`
// hears the records as they are read.
PairingResult PairAreas(const std::string& areaDatPath, std::size_t echoes, AreaTables& tables,
                        AreaDatWatcher* watcher = nullptr);

// Where the pairing reads AREA.DAT from, once for each pass over it: the
// file at its path, or bytes a test hands it, so that a read can fail in
// the second pass as well as in the first.
class AreaDatPasses {
 public:
  virtual ~AreaDatPasses() = default;
  // `file` opened on AREA.DAT from its start; false with its Fault() set.
  virtual bool Open(AreaDatFile& file) = 0;
};

// The same as PairAreas, each pass opened through `passes`.
PairingResult PairAreasFrom(AreaDatPasses& passes, std::size_t echoes, AreaTables& tables,
                            AreaDatWatcher* watcher = nullptr);

}  // namespace veldro
