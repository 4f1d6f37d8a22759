#include "scan/ScanIncoming.h"

#include <cstdio>
#include <string>

#include "core/AreaTables.h"
#include "core/Log.h"
#include "platform/FileSearch.h"
#include "scan/TicFileReader.h"

namespace veldro {

TagIndex IndexTags() {
  TagIndex tags;
  const auto count = static_cast<std::size_t>(areaCount);
  tags.reserve(count);
  for (std::size_t i = 0; i < count; ++i) tags.try_emplace(AreaInfo[i]->tag, i);
  return tags;
}

namespace {

// An inbound that exists and holds no .TIC file is no error; one that
// cannot be read may hold files whose updates would be lost.
bool SearchedWhole(const FileSearch& search, const std::string& pattern) {
  if (search.Error() == 0) return true;
  LogLine("Unable to search %s!\n", pattern.c_str());
  return false;
}

}  // namespace

bool ScanIncoming(const RunSettings& settings) {
  const std::string pattern = settings.incomingDirectory + "*.TIC";
  LogLine("Search for %s.\n", pattern.c_str());
  std::fprintf(stderr, "\nSearching for %s . . .\n", pattern.c_str());

  FileSearch search;
  std::string name;
  if (!search.FindFirst(pattern, name)) {
    std::fputs("\nNo files found.\n", stderr);
    return SearchedWhole(search, pattern);
  }
  const TagIndex tags = IndexTags();
  std::string path;  // reused, so a long inbound costs no allocation per file
  TicFileResult file;
  bool clean = true;
  do {
    path.assign(settings.incomingDirectory).append(name);
    ReadTicFile(path, file);
    if (!file.opened) {
      std::fprintf(stderr, "Error opening %s!", path.c_str());
      LogLine("Error opening %s!\n", path.c_str());
      clean = false;
      continue;
    }
    for (const std::string& tag : file.tags) {
      const auto found = tags.find(tag);
      if (found != tags.end()) AreaInfo[found->second]->hasNewFiles = 1;
    }
  } while (search.FindNext(name));
  return SearchedWhole(search, pattern) && clean;
}

}  // namespace veldro
