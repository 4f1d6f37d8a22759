// The three area tables that carry file areas through a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Limits.h"

namespace veldro {

// An area read from TIC.CFG.
struct TicInfoEntry {
  std::string tag;       // upper-cased
  std::string dir;       // upper-cased, one trailing separator removed
  std::string exactDir;  // as written, one trailing separator removed
  std::string maxName;   // the AREA.DAT name with the same directory; empty when none
};

// An AREA.DAT record that an echo pairs with: the first record of each
// directory that some echo has, so the table follows the echoes, not the file.
struct MaxInfoEntry {
  std::string name;
  std::string path;       // upper-cased, one trailing separator removed
  std::string exactPath;  // as stored, one trailing separator removed
  std::size_t recordNumber = 0;
};

// A file echo paired with its file area: what the scan marks and the dispatch reads.
struct AreaInfoEntry {
  std::string tag;
  std::string name;
  std::int16_t hasNewFiles = 0;
};

// The tables of one run. The run owns them and hands them to each stage in
// turn; nothing else keeps them.
struct AreaTables {
  std::vector<std::unique_ptr<TicInfoEntry>> ticInfo;
  std::vector<std::unique_ptr<MaxInfoEntry>> maxInfo;
  std::vector<std::unique_ptr<AreaInfoEntry>> areaInfo;
  // The areaInfo entries in use once loading has paired the areas.
  int areaCount = 0;
};

// Each obtains all MaxTableEntries records of its tables up front, each
// record on its own. False (or the table that ran short) when memory ran
// out; the records obtained so far stay.
bool AllocateAreaInfo(AreaTables& tables);
enum class LoadTablesOutcome { Obtained, TicInfoShort, MaxInfoShort };
LoadTablesOutcome AllocateLoadTables(AreaTables& tables);
void ReleaseLoadTables(AreaTables& tables);

// Makes maxInfo[index] exist when more records pair than it was first
// given; false when memory ran out.
bool EnsureMaxInfoEntry(AreaTables& tables, std::size_t index);

}  // namespace veldro
