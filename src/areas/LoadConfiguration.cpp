#include "areas/LoadConfiguration.h"

#include <unordered_map>

#include "areas/AreaTables.h"

namespace veldro {

void PairAreas(std::size_t recordCount) {
  // The lowest record number wins a path; one look-up per echo then gives the
  // same pairs as comparing every directory with every path in record order.
  std::unordered_map<std::string_view, std::size_t> lowestRecordByPath;
  lowestRecordByPath.reserve(recordCount);
  for (std::size_t b = 0; b < recordCount; ++b) {
    const MaxInfoEntry& record = *MaxInfo[b];
    if (record.hasPath) lowestRecordByPath.try_emplace(record.path, b);
  }
  const auto ticCount = static_cast<std::size_t>(areaCount);
  for (std::size_t q = 0; q < ticCount; ++q) {
    TicInfoEntry& echo = *TicInfo[q];
    const auto found = lowestRecordByPath.find(echo.dir);
    echo.maxName = found == lowestRecordByPath.end() ? std::string() : MaxInfo[found->second]->name;
  }

  std::size_t t = 0;
  for (std::size_t u = 0; u < ticCount; ++u) {
    const TicInfoEntry& echo = *TicInfo[u];
    if (echo.maxName.empty()) continue;
    AreaInfoEntry& area = *AreaInfo[t++];
    area.tag = echo.tag;
    area.name = echo.maxName;
    area.hasNewFiles = 0;
  }
  areaCount = static_cast<int>(t);
}

void LoadConfiguration(const RunSettings& settings) {
  AllocateLoadTables();
  if (!ReadTicCfg(settings.ticCfgPath)) {
    // A line in error ends loading: AREA.DAT is not read and no area pairs.
    areaCount = 0;
    return;
  }
  const std::size_t recordCount = ReadAreaDat(settings.areaDatPath);
  PairAreas(recordCount);
  ReleaseLoadTables();
}

}  // namespace veldro
