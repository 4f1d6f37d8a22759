// The three area tables that carry file areas through a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veldro {

inline constexpr int MaxTableEntries = 500;

// An area read from TIC.CFG.
struct TicInfoEntry {
  std::string tag;      // upper-cased
  std::string dir;      // upper-cased, one trailing separator removed
  std::string maxName;  // the AREA.DAT name with the same directory; empty when none
};

// An area read from AREA.DAT, indexed by record number.
struct MaxInfoEntry {
  std::string name;
  std::string path;      // upper-cased, one trailing separator removed
  bool hasPath = false;  // false for a record whose file path is empty: it never pairs
};

// A file echo paired with its file area: what the scan marks and the dispatch reads.
struct AreaInfoEntry {
  std::string tag;
  std::string name;
  std::int16_t hasNewFiles = 0;
};

extern std::vector<std::unique_ptr<TicInfoEntry>> TicInfo;
extern std::vector<std::unique_ptr<MaxInfoEntry>> MaxInfo;
extern std::vector<std::unique_ptr<AreaInfoEntry>> AreaInfo;
// Entries in use: TicInfo's while TIC.CFG is read, AreaInfo's once loading ends.
extern int areaCount;

// Each obtains all MaxTableEntries records of its tables up front, each
// record on its own, and ends the run with code 255 when memory runs out.
void AllocateAreaInfo();
void AllocateLoadTables();
void ReleaseLoadTables();

// AREA.DAT may hold more records than MaxInfo was first given: makes
// MaxInfo[index] exist, with the same report as AllocateLoadTables on failure.
void EnsureMaxInfoEntry(std::size_t index);

// Test seam: after `records` more records have been obtained, the next one
// fails as if memory had run out. A negative value turns the seam off.
void FailRecordAllocationAfter(long records);

}  // namespace veldro
