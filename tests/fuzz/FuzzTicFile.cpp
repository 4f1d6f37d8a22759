// .TIC bytes, chunk by chunk, through ParseTicLine, checked against the
// rule written out with plain word splitting.
#include <cstdint>
#include <cstdlib>

#include "MemorySource.h"
#include "areas/AreaTables.h"
#include "areas/Text.h"
#include "scan/ScanIncoming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  static const bool ready = (AllocateAreaInfo(), true);
  (void)ready;
  const char* names[] = {"UTIL", "GAMES", "UTIL", "A"};
  areaCount = 0;
  for (const char* tag : names) {
    AreaInfoEntry& area = *AreaInfo[static_cast<std::size_t>(areaCount++)];
    area.tag = tag;
    area.name = tag;
    area.hasNewFiles = 0;
  }
  const TagIndex tags = IndexTags();
  testing::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size),
                               1 + size % 97);
  ChunkReader<testing::MemorySource> reader(source);
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    if (chunk.size() > TicChunkChars) std::abort();
    std::string_view rest = chunk;
    const std::string_view keyword = SplitWord(rest, SpaceOnly);
    const bool isArea = !keyword.empty() && EqualsIgnoringCase(keyword, "Area");
    const bool stops = keyword.empty() || (isArea && SplitWord(rest, BlanksAndLineEnds).empty());
    const TicLineResult result = ParseTicLine(chunk, tags);
    if ((result == TicLineResult::Stop) != stops) std::abort();
    if (stops) break;
  }
  // The second entry with a tag is never the one marked.
  if (AreaInfo[2]->hasNewFiles != 0) std::abort();
  return 0;
}
