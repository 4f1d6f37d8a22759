// The scan stage: every .TIC file in the incoming directory read, and the
// areas its Area lines name marked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "core/RunSettings.h"
#include "scan/TicFileReader.h"

namespace veldro {

// areaInfo's tags ignoring case, each to the first entry that carries it:
// one look-up per Area line, whatever the number of areas.
using TagIndex = std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual>;

// Indexes tables.areaInfo[0..areaCount); valid while those tags stay as they are.
TagIndex IndexTags(const AreaTables& tables);

// Told of each .TIC file that cannot be opened or read to its end, before
// the next file is read, so that its report comes where the run met it.
class ScanWatcher {
 public:
  virtual ~ScanWatcher() = default;
  virtual void Unreadable(const std::string& path, int error) = 0;
};

// A .TIC file as the scan read it, kept for veldro-check.
struct ScannedFile {
  std::string name;  // as the search found it
  TicFileResult result;
  struct Tag {
    std::string tag;                  // as written
    std::optional<std::string> area;  // the name of the area it marks
  };
  std::vector<Tag> tags;  // each Area line read, in order
};

struct ScanResult {
  std::string pattern;  // what was searched for
  bool found = false;   // the search found at least one file
  int searchError = 0;  // the inbound could not be read (on): files may have been missed
  int unreadable = 0;   // .TIC files that could not be opened or read to their end
  std::vector<ScannedFile> files;  // with `keepFiles`: every file, in the search's order
  bool Clean() const { return searchError == 0 && unreadable == 0; }
};

// Reads every .TIC file in the incoming directory and sets hasNewFiles on
// the areaInfo entry each Area line names. The files are only read.
ScanResult ScanIncoming(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher,
                        bool keepFiles);

}  // namespace veldro
