#include "scan/TicFileReader.h"

#include <cerrno>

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
  bool regular = false;
  result.opened = file.OpenRegular(path, regular);
  if (!result.opened) {
    result.error = errno;
    return;
  }
  // The search yields regular files only; anything put in one's place since
  // (a FIFO, a directory) is passed over as the search would have, silently.
  if (!regular) return;
  ChunkReader<ReadOnlyFile> reader(file);
  ReadTicChunks(reader, result);
}

}  // namespace veldro
