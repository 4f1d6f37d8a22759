// AREA.DAT bytes through the record reader and the pairing.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "areas/AreaTables.h"
#include "areas/LoadConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  static const bool ready = (AllocateAreaInfo(), true);
  (void)ready;
  AllocateLoadTables();
  // A few echoes on directories a fuzzed file may well hold.
  const char* dirs[] = {"", "A", "/BBS/FILES", "C:\\FILES\\UTIL"};
  areaCount = 0;
  for (const char* dir : dirs) {
    TicInfo[static_cast<std::size_t>(areaCount)]->tag = "T" + std::to_string(areaCount);
    TicInfo[static_cast<std::size_t>(areaCount)]->dir = dir;
    ++areaCount;
  }
  std::size_t visited = 0;
  std::FILE* stream = fuzzing::OpenInput(data, size);
  const bool readable = ReadAreaDatRecords(stream, stream == nullptr ? 0 : size, visited);
  if (stream != nullptr) std::fclose(stream);
  if (!readable) {
    // The run would end here with "Unable to open AREA.DAT".
    ReleaseLoadTables();
    return 0;
  }
  for (std::size_t i = 0; i < visited; ++i) {
    const MaxInfoEntry& record = *MaxInfo[i];
    if (record.name.size() > 39 || record.path.size() > 79) std::abort();
    if (!record.hasPath && !record.path.empty()) std::abort();
  }
  PairAreas(visited);
  if (areaCount < 0 || areaCount > 4) std::abort();
  for (int i = 0; i < areaCount; ++i) {
    if (AreaInfo[static_cast<std::size_t>(i)]->name.empty()) std::abort();
  }
  ReleaseLoadTables();
  return 0;
}
