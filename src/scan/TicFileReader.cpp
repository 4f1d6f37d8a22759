#include "scan/TicFileReader.h"

#include "base/Text.h"

namespace veldro {

TicLine ParseTicLine(std::string_view chunk) {
  TicLine line;
  std::string_view rest = chunk;
  const std::string_view keyword = SplitWord(rest, SpaceOnly);
  if (keyword.empty()) {
    line.kind = TicLine::Kind::Stop;
    return line;
  }
  if (!EqualsIgnoringCase(keyword, "Area")) return line;
  line.tag = SplitWord(rest, BlanksAndLineEnds);
  line.kind = line.tag.empty() ? TicLine::Kind::Stop : TicLine::Kind::Area;
  return line;
}

TicFileDetails ReadTicFileDetails(const std::string& path, std::size_t keep) {
  TicFileDetails details;
  ReadOnlyFile file;
  bool regular = false;
  if (!file.OpenRegular(path, regular) || !regular) return details;
  ChunkReader<ReadOnlyFile> reader(file);
  // Chunks, as the scan reads them.
  int line = 0;
  bool continuing = false;
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    const bool first = !continuing;
    if (first) ++line;
    continuing = ContinuesItsLine(chunk, TicChunkChars);
    const TicLine parsed = ParseTicLine(chunk);
    if (parsed.kind == TicLine::Kind::Stop && details.stopLine == 0) {
      details.stopLine = line;
      details.stopText.assign(WithoutLineEnd(chunk));
    } else if (parsed.kind == TicLine::Kind::Area && details.stopLine != 0 &&
               details.tagsAfterStop.size() < keep) {
      details.tagsAfterStop.push_back({std::string(parsed.tag), line});
    }
    std::string_view rest = chunk;
    if (first && details.files.size() < keep &&
        EqualsIgnoringCase(SplitWord(rest, SpaceOnly), "File")) {
      const std::string_view name = SplitWord(rest, BlanksAndLineEnds);
      if (!name.empty()) details.files.emplace_back(name);
    }
  }
  return details;
}

}  // namespace veldro
