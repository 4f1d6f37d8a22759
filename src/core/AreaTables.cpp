/*
 * Obtains and releases the records of the area tables, turning memory that ran out into a return
 * value instead of an exception. ObtainRecords fills all three tables; the two load tables are
 * released together, and areaInfo stays.
 */
#include "core/AreaTables.h"

#include <new>

namespace veldro {

namespace {

// Fills `table` to `count` records; false when memory ran out, for the
// table's pointers or for a record.
template <typename Entry>
bool ObtainRecords(std::vector<std::unique_ptr<Entry>>& table, std::size_t count) {
  try {
    // Only an empty table reserves its exact size; later growth by one record is left to
    // push_back, which avoids a reallocation for each.
    if (table.empty()) table.reserve(count);
    while (table.size() < count) {
      std::unique_ptr<Entry> record(new (std::nothrow) Entry{});
      if (!record) return false;
      table.push_back(std::move(record));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool AllocateAreaInfo(AreaTables& tables) {
  tables.areaInfo.clear();
  tables.areaCount = 0;
  return ObtainRecords(tables.areaInfo, MaxTableEntries);
}

LoadTablesOutcome AllocateLoadTables(AreaTables& tables) {
  tables.ticInfo.clear();
  tables.maxInfo.clear();
  if (!ObtainRecords(tables.ticInfo, MaxTableEntries)) return LoadTablesOutcome::TicInfoShort;
  if (!ObtainRecords(tables.maxInfo, MaxTableEntries)) return LoadTablesOutcome::MaxInfoShort;
  return LoadTablesOutcome::Obtained;
}

bool EnsureMaxInfoEntry(AreaTables& tables, std::size_t index) {
  // Index 500 in a table of 500 asks for 501 records.
  return index < tables.maxInfo.size() || ObtainRecords(tables.maxInfo, index + 1);
}

void ReleaseLoadTables(AreaTables& tables) {
  tables.maxInfo.clear();
  tables.maxInfo.shrink_to_fit();
  tables.ticInfo.clear();
  tables.ticInfo.shrink_to_fit();
}

}  // namespace veldro
