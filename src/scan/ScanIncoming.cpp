#include "scan/ScanIncoming.h"

#include "core/Limits.h"
#include "platform/FileSearch.h"

namespace veldro {

TagIndex IndexTags(const AreaTables& tables) {
  TagIndex tags;
  const auto count = static_cast<std::size_t>(tables.areaCount);
  tags.reserve(count);
  for (std::size_t i = 0; i < count; ++i) tags.try_emplace(tables.areaInfo[i]->tag, i);
  return tags;
}

ScanResult ScanIncoming(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher,
                        bool keepFiles) {
  ScanResult scan;
  scan.pattern = settings.incomingDirectory + TicPattern;
  FileSearch search;
  std::string name;
  scan.found = search.FindFirst(scan.pattern, name);
  if (!scan.found) {
    scan.searchError = search.Error();
    return scan;
  }
  const TagIndex tags = IndexTags(tables);
  std::string path;  // reused, so a long inbound costs no allocation per file
  do {
    path.assign(settings.incomingDirectory).append(name);
    ScannedFile* kept = nullptr;
    if (keepFiles) {
      kept = &scan.files.emplace_back();
      kept->name = name;
    }
    const auto mark = [&tags, &tables, kept](std::string_view tag) {
      const auto found = tags.find(tag);
      AreaInfoEntry* area = found == tags.end() ? nullptr : tables.areaInfo[found->second].get();
      if (area != nullptr) area->hasNewFiles = 1;
      if (kept != nullptr) {
        kept->tags.push_back(
            {std::string(tag), area != nullptr ? std::optional(area->name) : std::nullopt});
      }
    };
    const TicFileResult file = ReadTicFile(path, search.ListedRegular(), mark);
    if (kept != nullptr) kept->result = file;
    if (!file.Whole()) {
      ++scan.unreadable;
      watcher.Unreadable(path, file.error);
    }
  } while (search.FindNext(name));
  scan.searchError = search.Error();
  return scan;
}

}  // namespace veldro
