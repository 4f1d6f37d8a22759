#include "scan/ScanIncoming.h"

#include <cstdio>

#include "areas/AreaTables.h"
#include "areas/Text.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "run/ActivityLog.h"

namespace veldro {

TicLineResult ParseTicLine(std::string_view chunk) {
  // The keyword ends at a space only: 'Area' then a tab, or then the line
  // end, is a different word.
  const std::string_view keyword = SplitWord(chunk, " ");
  if (keyword.empty()) return TicLineResult::Stop;
  if (!EqualsIgnoringCase(keyword, "Area")) return TicLineResult::Continue;
  const std::string_view tag = SplitWord(chunk, " \r\n\t");
  if (tag.empty()) return TicLineResult::Stop;
  const auto count = static_cast<std::size_t>(areaCount);
  for (std::size_t i = 0; i < count; ++i) {
    AreaInfoEntry& area = *AreaInfo[i];
    if (EqualsIgnoringCase(area.tag, tag)) {
      area.hasNewFiles = 1;
      break;
    }
  }
  return TicLineResult::Continue;
}

void ProcessTicFile(const std::string& path) {
  FileHandle file = OpenFile(path, FileMode::ReadBinary);
  if (!file) {
    std::fprintf(stderr, "Error opening %s!", path.c_str());
    return;
  }
  char buffer[TicChunkChars + 1];
  std::string_view chunk;
  while (ReadNextChunk(file.get(), buffer, TicChunkChars, chunk)) {
    if (ParseTicLine(chunk) == TicLineResult::Stop) break;
  }
}

void ScanIncoming(const RunSettings& settings) {
  const std::string pattern = settings.incomingDirectory + "*.TIC";
  LogLine("# %s VLDR Search for %s.\n", pattern);
  std::fprintf(stderr, "\nSearching for %s . . .\n", pattern.c_str());

  FileSearch search;
  std::string name;
  if (!search.FindFirst(pattern, name)) {
    std::fputs("\nNo files found.\n", stderr);
    return;
  }
  do {
    ProcessTicFile(settings.incomingDirectory + name);
  } while (search.FindNext(name));
}

}  // namespace veldro
