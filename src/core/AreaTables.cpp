#include "core/AreaTables.h"

#include <new>

namespace veldro {

std::vector<std::unique_ptr<TicInfoEntry>> TicInfo;
std::vector<std::unique_ptr<MaxInfoEntry>> MaxInfo;
std::vector<std::unique_ptr<AreaInfoEntry>> AreaInfo;
int areaCount = 0;

namespace {

// Fills `table` to `count` records; false when memory ran out, for the
// table's pointers or for a record.
template <typename Entry>
bool ObtainRecords(std::vector<std::unique_ptr<Entry>>& table, std::size_t count) {
  try {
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

bool AllocateAreaInfo() {
  AreaInfo.clear();
  return ObtainRecords(AreaInfo, MaxTableEntries);
}

LoadTablesOutcome AllocateLoadTables() {
  TicInfo.clear();
  MaxInfo.clear();
  if (!ObtainRecords(TicInfo, MaxTableEntries)) return LoadTablesOutcome::TicInfoShort;
  if (!ObtainRecords(MaxInfo, MaxTableEntries)) return LoadTablesOutcome::MaxInfoShort;
  return LoadTablesOutcome::Obtained;
}

bool EnsureMaxInfoEntry(std::size_t index) {
  return index < MaxInfo.size() || ObtainRecords(MaxInfo, index + 1);
}

void ReleaseLoadTables() {
  MaxInfo.clear();
  MaxInfo.shrink_to_fit();
  TicInfo.clear();
  TicInfo.shrink_to_fit();
}

}  // namespace veldro
