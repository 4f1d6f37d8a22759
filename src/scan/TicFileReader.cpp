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

TicFileResult ReadTicFileWithDetails(const std::string& path, bool listedRegular,
                                     const std::function<void(std::string_view)>& onTag,
                                     std::size_t keep, TicFileDetails& details) {
  details = TicFileDetails{};
  TicFileResult result;
  ReadOnlyFile file;
  if (!OpenTicFile(path, listedRegular, file, result)) return result;
  ChunkReader<ReadOnlyFile> reader(file);
  // Chunks, as the scan reads them: a chunk that continues its line is one
  // the scan parses too, but it starts no line of the file.
  int line = 0;
  bool continuing = false;
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    const bool first = !continuing;
    if (first) ++line;
    continuing = ContinuesItsLine(chunk, TicChunkChars);
    const TicLine parsed = ParseTicLine(chunk);
    if (parsed.kind == TicLine::Kind::Stop && !result.stoppedEarly) {
      result.stoppedEarly = true;
      details.stopLine = line;
      details.stopText.assign(WithoutLineEnd(chunk));
    } else if (parsed.kind == TicLine::Kind::Area) {
      if (!result.stoppedEarly) {
        onTag(parsed.tag);
      } else if (details.tagsAfterStop.size() < keep) {
        details.tagsAfterStop.push_back({std::string(parsed.tag), line});
      }
    }
    std::string_view rest = chunk;
    if (first && details.files.size() < keep &&
        EqualsIgnoringCase(SplitWord(rest, SpaceOnly), "File")) {
      const std::string_view name = SplitWord(rest, BlanksAndLineEnds);
      if (!name.empty()) details.files.emplace_back(name);
    }
  }
  // A read that fails past the Stop line is one the scan never makes.
  if (reader.Failed() && !result.stoppedEarly) {
    result.readFailed = true;
    result.error = reader.Error();
  }
  return result;
}

}  // namespace veldro
