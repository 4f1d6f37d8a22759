// .TIC bytes, chunk by chunk, through ParseTicLine, checked against the
// rule written out with plain word splitting.
#include <cstdint>
#include <cstdlib>

#include "MemorySource.h"
#include "base/ChunkReader.h"
#include "base/Text.h"
#include "scan/TicFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  testing::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size),
                               1 + size % 97);
  ChunkReader<testing::MemorySource> reader(source);
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    if (chunk.size() > TicChunkChars) std::abort();
    std::string_view rest = chunk;
    const std::string_view keyword = SplitWord(rest, SpaceOnly);
    const bool isArea = !keyword.empty() && EqualsIgnoringCase(keyword, "Area");
    const std::string_view tag = isArea ? SplitWord(rest, BlanksAndLineEnds) : std::string_view();
    const bool stops = keyword.empty() || (isArea && tag.empty());
    const TicLine line = ParseTicLine(chunk);
    if ((line.kind == TicLine::Kind::Stop) != stops) std::abort();
    if ((line.kind == TicLine::Kind::Area) != (isArea && !stops)) std::abort();
    if (line.kind == TicLine::Kind::Area && line.tag != tag) std::abort();
    if (stops) break;
  }
  return 0;
}
