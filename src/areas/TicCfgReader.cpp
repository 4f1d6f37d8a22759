/*
 * Loads the area lines of TIC.CFG into the shared TicInfo table, with areaCount as the number of
 * slots filled. The file is read chunk by chunk; each chunk is parsed on its own into a
 * TicCfgLine, and its kind decides whether it is stored, skipped or ends the load.
 */
#include <cstdio>

#include "areas/AreaTables.h"
#include "areas/LoadConfiguration.h"
#include "areas/Text.h"
#include "platform/Files.h"
#include "run/ActivityLog.h"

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
  // Copied, because the views point into the reader's buffer, which the next read may overwrite.
  line.tag.assign(tag);
  UpperCase(line.tag);
  line.dir.assign(dir);
  NormaliseDirectory(line.dir);
  return line;
}

// The first half of loading: TIC.CFG into TicInfo. False when a line is in
// error, which ends loading with no areas.
bool ReadTicCfg(const std::string& path) {
  ReadOnlyFile file;
  if (!file.Open(path) || file.IsDirectory()) {
    LogLine("# %s VLDR Unable to open %s! TicInfo[]\n", path);
    std::fprintf(stderr, "Error opening %s!\n", path.c_str());
    Terminate(255);
  }
  std::fprintf(stderr, "\nReading %s . . .\n", path.c_str());

  ChunkReader<ReadOnlyFile> reader(file);
  std::string_view chunk;
  int lineNumber = 0;
  areaCount = 0;
  // Counting before the read makes the first chunk number 1 in the error messages.
  while (++lineNumber, reader.Next(TicCfgChunkChars, chunk)) {
    TicCfgLine line = ParseTicCfgLine(chunk);
    if (line.kind == TicCfgLine::Kind::Error) {
      LogLine("# %s VLDR Error in TIC.CFG line %d!\n", lineNumber);
      std::fprintf(stderr, "\nError in TIC.CFG line %d", lineNumber);
      return false;
    }
    if (line.kind != TicCfgLine::Kind::Area) continue;
    TicInfoEntry& entry = *TicInfo[static_cast<std::size_t>(areaCount)];
    entry.tag = std::move(line.tag);
    entry.dir = std::move(line.dir);
    entry.maxName.clear();
    // Checked right after storing, so areaCount never indexes past the last slot; filling that
    // slot already counts as too many.
    if (++areaCount == MaxTableEntries) {
      LogLine("# %s VLDR Error: Max number of Areas reached!\n");
      std::fputs("Error: Maximum number of AREAS reached!  Aborting...\n", stderr);
      Terminate(1);
    }
  }
  return true;
}

}  // namespace veldro
