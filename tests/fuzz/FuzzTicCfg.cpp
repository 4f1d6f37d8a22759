// TIC.CFG bytes through the chunk reader and ParseTicCfgLine.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "areas/LoadConfiguration.h"
#include "areas/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  std::FILE* stream = fuzzing::OpenInput(data, size);
  if (stream == nullptr) return 0;
  char buffer[TicCfgChunkChars + 1];
  std::string_view chunk;
  while (ReadNextChunk(stream, buffer, TicCfgChunkChars, chunk)) {
    if (chunk.size() > TicCfgChunkChars) std::abort();
    const TicCfgLine line = ParseTicCfgLine(chunk);
    if (line.kind == TicCfgLine::Kind::Area) {
      // A tag is one word, never empty, and comes out upper-cased.
      if (line.tag.empty() || line.tag.find_first_of(" \t\r\n") != std::string::npos) std::abort();
      for (char c : line.tag) {
        if (c >= 'a' && c <= 'z') std::abort();
      }
    } else if (!line.tag.empty() || !line.dir.empty()) {
      std::abort();
    }
  }
  std::fclose(stream);
  return 0;
}
