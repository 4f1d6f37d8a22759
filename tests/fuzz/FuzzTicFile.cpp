// .TIC bytes, chunk by chunk, through ParseTicLine, checked against the
// rule written out with plain word splitting; and ReadTicChunks, which
// passes over chunks, checked against that rule applied to every chunk;
// and the pass over short lines, the wide way against the plain one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "MemorySource.h"
#include "base/ChunkReader.h"
#include "base/LineSkip.h"
#include "base/Text.h"
#include "scan/TicFileReader.h"

namespace {

using namespace veldro;

// What a file comes to: each Area line's tag, and whether a chunk stopped it.
struct Outcome {
  std::vector<std::string> tags;
  bool stopped = false;
  bool operator==(const Outcome&) const = default;
};

// Every chunk, each split into words by the plain rule.
Outcome PlainRule(std::string_view bytes, std::size_t step) {
  testing::MemorySource source(bytes, step);
  ChunkReader<testing::MemorySource> reader(source);
  Outcome outcome;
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
    if (stops) {
      outcome.stopped = true;
      break;
    }
    if (isArea) outcome.tags.emplace_back(tag);
  }
  return outcome;
}

// As ReadTicFile reads, after the open.
Outcome PassingOver(std::string_view bytes, std::size_t step) {
  testing::MemorySource source(bytes, step);
  ChunkReader<testing::MemorySource> reader(source);
  Outcome outcome;
  outcome.stopped =
      ReadTicChunks(reader, [&outcome](std::string_view tag) { outcome.tags.emplace_back(tag); });
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small reads reach every refill boundary; one read of everything lets the
  // reader pass over the longest stretches.
  const std::size_t step = 1 + size % 97;
  const Outcome plain = PlainRule(bytes, step);
  if (PassingOver(bytes, step) != plain) std::abort();
  if (PassingOver(bytes, size + 1) != plain) std::abort();
  // From every line start, each with another letter.
  for (std::size_t from = 0; from < size;) {
    const char letter = static_cast<char>('a' + from % 26);
    if (PassOverShortLines(bytes.data(), from, size, letter, Vectors::Plain) !=
        PassOverShortLines(bytes.data(), from, size, letter, Vectors::Wide)) {
      std::abort();
    }
    const std::size_t lineFeed = bytes.find('\n', from);
    if (lineFeed == std::string_view::npos) break;
    from = lineFeed + 1;
  }
  return 0;
}
