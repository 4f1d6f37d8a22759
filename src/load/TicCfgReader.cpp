#include "load/TicCfgReader.h"

#include <cerrno>

#include "base/ChunkReader.h"
#include "base/Text.h"
#include "core/AreaTables.h"
#include "platform/Files.h"

namespace veldro {

TicCfgLine ParseTicCfgLine(std::string_view chunk) {
  TicCfgLine line;
  // Ctrl-Z marks the end of the text, but only on the line where it stands.
  chunk = chunk.substr(0, chunk.find('\x1a'));
  const std::string_view keyword = SplitWord(chunk, BlanksAndLineEnds);
  if (keyword.empty() || !EqualsIgnoringCase(keyword, "area")) return line;
  const std::string_view dir = SplitWord(chunk, Blanks);
  const std::string_view tag = SplitWord(chunk, BlanksAndLineEnds);
  if (tag.empty()) {
    line.kind = TicCfgLine::Kind::Error;
    return line;
  }
  line.kind = TicCfgLine::Kind::Area;
  line.tag.assign(tag);
  UpperCase(line.tag);
  line.exactDir.assign(dir);
  StripTrailingSeparator(line.exactDir);
  line.dir = line.exactDir;
  UpperCase(line.dir);
  return line;
}

TicCfgResult ReadTicCfg(const std::string& path) {
  TicCfgResult result;
  ReadOnlyFile file;
  const bool opened = file.Open(path);
  if (!opened || file.IsDirectory()) {
    result.outcome = TicCfgResult::Outcome::CannotOpen;
    result.error = opened ? EISDIR : errno;
    return result;
  }
  ChunkReader<ReadOnlyFile> reader(file);
  std::string_view chunk;
  while (++result.lineNumber, reader.Next(TicCfgChunkChars, chunk)) {
    TicCfgLine line = ParseTicCfgLine(chunk);
    if (line.kind == TicCfgLine::Kind::Error) {
      result.outcome = TicCfgResult::Outcome::LineInError;
      return result;
    }
    if (line.kind != TicCfgLine::Kind::Area) continue;
    TicInfoEntry& entry = *TicInfo[result.echoes];
    entry.tag = std::move(line.tag);
    entry.dir = std::move(line.dir);
    entry.exactDir = std::move(line.exactDir);
    entry.maxName.clear();
    // The table's last entry is never used: the AREA line that reaches it ends the run.
    if (++result.echoes == static_cast<std::size_t>(MaxTableEntries)) {
      result.outcome = TicCfgResult::Outcome::TooManyAreas;
      return result;
    }
  }
  return result;
}

}  // namespace veldro
