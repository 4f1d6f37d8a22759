/*
 * Holds the area tables and their memory: each slot owns a record allocated on its own, so a
 * record keeps its address when its table grows. Filling goes through ObtainRecords, whose callers
 * report a failure and end the run. PairAreas uses all three tables, so the load tables must
 * outlive it.
 */
#include "areas/AreaTables.h"

#include <cstdio>
#include <new>

#include "run/ActivityLog.h"

namespace veldro {

std::vector<std::unique_ptr<TicInfoEntry>> TicInfo;
std::vector<std::unique_ptr<MaxInfoEntry>> MaxInfo;
std::vector<std::unique_ptr<AreaInfoEntry>> AreaInfo;
int areaCount = 0;

namespace {

long recordsUntilFailure = -1;

template <typename Entry>
std::unique_ptr<Entry> ObtainRecord() {
  // With the counter at 2, two records are obtained and the third fails; it then stays at 0, so
  // later ones fail too until it is set again.
  if (recordsUntilFailure == 0) return nullptr;
  if (recordsUntilFailure > 0) --recordsUntilFailure;
  return std::unique_ptr<Entry>(new (std::nothrow) Entry{});
}

// Fills `table` to `count` records; false when memory ran out, for the
// table's pointers or for a record.
template <typename Entry>
bool ObtainRecords(std::vector<std::unique_ptr<Entry>>& table, std::size_t count) {
  try {
    // Only the first fill reserves; later growth by one record is left to push_back, which spares
    // a reallocation for each record.
    if (table.empty()) table.reserve(count);
    while (table.size() < count) {
      std::unique_ptr<Entry> record = ObtainRecord<Entry>();
      if (!record) return false;
      table.push_back(std::move(record));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

[[noreturn]] void MaxInfoOutOfMemory() {
  std::fputs("Out of memory!\n", stderr);
  LogLine("# %s VLDR Out of Memory! MaxInfo[]\n");
  Terminate(255);
}

}  // namespace

void FailRecordAllocationAfter(long records) {
  recordsUntilFailure = records;
}

void AllocateAreaInfo() {
  AreaInfo.clear();
  if (!ObtainRecords(AreaInfo, MaxTableEntries)) {
    std::fputs("\nOut of memory!\n", stderr);
    Terminate(255);
  }
}

void AllocateLoadTables() {
  TicInfo.clear();
  MaxInfo.clear();
  if (!ObtainRecords(TicInfo, MaxTableEntries)) {
    LogLine("# %s VLDR Out of Memory! TicInfo[]\n");
    std::fputs("Out of memory!\n", stderr);
    Terminate(255);
  }
  if (!ObtainRecords(MaxInfo, MaxTableEntries)) MaxInfoOutOfMemory();
}

void EnsureMaxInfoEntry(std::size_t index) {
  if (index < MaxInfo.size()) return;
  if (!ObtainRecords(MaxInfo, index + 1)) MaxInfoOutOfMemory();
}

void ReleaseLoadTables() {
  MaxInfo.clear();
  // clear() frees the records but keeps the pointer array's capacity; this asks for that back too.
  MaxInfo.shrink_to_fit();
  TicInfo.clear();
  TicInfo.shrink_to_fit();
}

}  // namespace veldro
