#include "scan/ScanIncoming.h"

#include <cstdio>

#include "areas/AreaTables.h"
#include "areas/Text.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "run/ActivityLog.h"

namespace veldro {

std::size_t FoldedHash::operator()(std::string_view text) const noexcept {
  std::size_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(FoldCase(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool FoldedEqual::operator()(std::string_view left, std::string_view right) const noexcept {
  return EqualsIgnoringCase(left, right);
}

TagIndex IndexTags() {
  TagIndex tags;
  const auto count = static_cast<std::size_t>(areaCount);
  tags.reserve(count);
  for (std::size_t i = 0; i < count; ++i) tags.try_emplace(AreaInfo[i]->tag, i);
  return tags;
}

TicLineResult ParseTicLine(std::string_view chunk, const TagIndex& tags) {
  // The keyword ends at a space only: 'Area' then a tab, or then the line
  // end, is a different word.
  std::string_view rest = chunk;
  const std::string_view keyword = SplitWord(rest, SpaceOnly);
  if (keyword.empty()) return TicLineResult::Stop;
  if (!EqualsIgnoringCase(keyword, "Area")) return TicLineResult::Continue;
  const std::string_view tag = SplitWord(rest, BlanksAndLineEnds);
  if (tag.empty()) return TicLineResult::Stop;
  const auto found = tags.find(tag);
  if (found != tags.end()) AreaInfo[found->second]->hasNewFiles = 1;
  return TicLineResult::Continue;
}

void ProcessTicFile(const std::string& path, const TagIndex& tags) {
  // The search yields regular files only; one that became a directory since
  // fails its first read, which ends it like an empty file.
  ReadOnlyFile file;
  if (!file.Open(path)) {
    std::fprintf(stderr, "Error opening %s!", path.c_str());
    return;
  }
  file.KnownRegular();
  ChunkReader<ReadOnlyFile> reader(file);
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    if (ParseTicLine(chunk, tags) == TicLineResult::Stop) break;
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
  const TagIndex tags = IndexTags();
  std::string path;  // reused, so a long inbound costs no allocation per file
  do {
    path.assign(settings.incomingDirectory).append(name);
    ProcessTicFile(path, tags);
  } while (search.FindNext(name));
}

}  // namespace veldro
