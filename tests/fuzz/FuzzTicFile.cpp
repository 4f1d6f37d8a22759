// .TIC bytes, chunk by chunk, through ParseTicLine.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "areas/AreaTables.h"
#include "areas/Text.h"
#include "scan/ScanIncoming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  static const bool ready = (AllocateAreaInfo(), true);
  (void)ready;
  const char* tags[] = {"UTIL", "GAMES", "UTIL", "A"};
  areaCount = 0;
  for (const char* tag : tags) {
    AreaInfoEntry& area = *AreaInfo[static_cast<std::size_t>(areaCount++)];
    area.tag = tag;
    area.name = tag;
    area.hasNewFiles = 0;
  }
  std::FILE* stream = fuzzing::OpenInput(data, size);
  if (stream == nullptr) return 0;
  char buffer[TicChunkChars + 1];
  std::string_view chunk;
  while (ReadNextChunk(stream, buffer, TicChunkChars, chunk)) {
    if (chunk.size() > TicChunkChars) std::abort();
    if (ParseTicLine(chunk) == TicLineResult::Stop) break;
  }
  std::fclose(stream);
  // The second entry with a tag is never the one marked.
  if (AreaInfo[2]->hasNewFiles != 0) std::abort();
  return 0;
}
