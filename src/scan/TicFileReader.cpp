#include "scan/TicFileReader.h"

#include <cerrno>

#include "base/ChunkReader.h"
#include "base/Text.h"
#include "platform/Files.h"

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

void ReadTicFile(const std::string& path, TicFileResult& result) {
  result.tags.clear();
  result.stoppedEarly = false;
  result.error = 0;
  ReadOnlyFile file;
  result.opened = file.Open(path);
  if (!result.opened) {
    result.error = errno;
    return;
  }
  // The search yields regular files only; one that became a directory since
  // fails its first read, which ends it like an empty file.
  file.KnownRegular();
  ChunkReader<ReadOnlyFile> reader(file);
  std::string_view chunk;
  // Only a chunk that begins with 'A' or 'a', a space or a NUL can be an
  // Area line or stop the file; the reader passes over every other one.
  while (reader.NextThatMayStartWith(TicChunkChars, 'a', chunk)) {
    const TicLine line = ParseTicLine(chunk);
    if (line.kind == TicLine::Kind::Stop) {
      result.stoppedEarly = true;
      return;
    }
    if (line.kind == TicLine::Kind::Area) result.tags.emplace_back(line.tag);
  }
}

}  // namespace veldro
