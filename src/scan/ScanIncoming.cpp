#include "scan/ScanIncoming.h"

#include "core/Limits.h"
#include "platform/FileSearch.h"

namespace veldro {

TagIndex IndexTags(const AreaTables& tables) {
  TagIndex tags;
  const auto count = static_cast<std::size_t>(tables.areaCount);
  tags.reserve(count);
  // try_emplace leaves a key that is already there: with GAMES at 0 and games at 3, the index
  // stays 0.
  for (std::size_t i = 0; i < count; ++i) tags.try_emplace(tables.areaInfo[i]->tag, i);
  return tags;
}

ScanResult ScanIncoming(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher) {
  FileSearch search;
  return ScanIncomingFrom(settings, tables, watcher, search);
}

ScanResult ScanIncomingFrom(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher,
                            DirectoryListing& search) {
  ScanResult scan;
  scan.pattern = settings.incomingDirectory + TicPattern;
  std::string name;
  scan.found = search.FindFirst(scan.pattern, name);
  if (!scan.found) {
    scan.searchError = search.Error();
    return scan;
  }
  const TagIndex tags = IndexTags(tables);
  std::string path;  // reused, so a long inbound costs no allocation per file
  const std::size_t keep = watcher.DetailsKept();
  TicFileDetails details;
  do {
    path.assign(settings.incomingDirectory).append(name);
    const auto mark = [&tags, &tables, &watcher](std::string_view tag) {
      const auto found = tags.find(tag);
      AreaInfoEntry* area = found == tags.end() ? nullptr : tables.areaInfo[found->second].get();
      if (area != nullptr) area->hasNewFiles = 1;
      watcher.Tag(tag, area);
    };
    const TicFileResult file =
        keep == 0 ? ReadTicFile(path, search.ListedRegular(), mark, watcher.AsksWriters())
                  : ReadTicFileWithDetails(path, search.ListedRegular(), mark, keep, details);
    if (keep != 0) watcher.Details(details);
    watcher.Read(name, path, file);
    if (!file.Whole()) {
      ++scan.unreadable;
      watcher.Unreadable(path, file.error);
    }
  } while (search.FindNext(name));
  scan.searchError = search.Error();
  return scan;
}

}  // namespace veldro
