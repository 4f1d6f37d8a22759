// TIC.CFG bytes through the chunk reader and ParseTicCfgLine. The reader is
// checked against stdio's fgets, whose chunks it must reproduce.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "MemorySource.h"
#include "base/ChunkReader.h"
#include "base/Text.h"
#include "load/TicCfgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  if (size == 0) return 0;
  // The first byte picks the read size, so refills land anywhere.
  const std::size_t step = 1 + data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  testing::MemorySource source(bytes, step);
  ChunkReader<testing::MemorySource> reader(source);
  std::FILE* stream = fuzzing::OpenInput(data + 1, size - 1);
  char buffer[TicCfgChunkChars + 1];
  std::string_view chunk;
  while (reader.Next(TicCfgChunkChars, chunk)) {
    if (stream == nullptr || std::fgets(buffer, sizeof buffer, stream) == nullptr) std::abort();
    if (chunk != std::string_view(buffer, std::strlen(buffer))) std::abort();
    const TicCfgLine line = ParseTicCfgLine(chunk);
    if (line.kind == TicCfgLine::Kind::Area) {
      // A tag is one word, never empty, and comes out upper-cased.
      if (line.tag.empty() || line.tag.find_first_of(" \t\r\n") != std::string::npos) std::abort();
      for (char c : line.tag) {
        if (c >= 'a' && c <= 'z') std::abort();
      }
      // The two spellings of the directory differ in case only.
      if (!EqualsIgnoringCase(line.dir, line.exactDir)) std::abort();
    } else if (!line.tag.empty() || !line.dir.empty() || !line.exactDir.empty()) {
      std::abort();
    }
  }
  if (stream != nullptr) {
    if (std::fgets(buffer, sizeof buffer, stream) != nullptr) std::abort();
    std::fclose(stream);
  }
  return 0;
}
