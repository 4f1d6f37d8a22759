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
#include "platform/FileSearch.h"
#include "scan/TicFileReader.h"

namespace veldro {

// areaInfo's tags ignoring case, each to the first entry that carries it:
// one look-up per Area line, whatever the number of areas.
using TagIndex = std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual>;

// Indexes tables.areaInfo[0..areaCount); valid while those tags stay as they are.
TagIndex IndexTags(const AreaTables& tables);

// Told of each .TIC file that cannot be opened or read to its end, before
// the next file is read, so that its report comes where the run met it.
// veldro-check is also told of each Area line and each file as it is read,
// so that it keeps what it reports on and no more.
class ScanWatcher {
 public:
  virtual ~ScanWatcher() = default;
  virtual void Unreadable(const std::string& path, int error) = 0;
  // An Area line's tag as written, and the area it marks, if any.
  virtual void Tag(std::string_view /*tag*/, const AreaInfoEntry* /*area*/) {}
  // A file, once read: its name as the search found it, and how it read.
  virtual void Read(const std::string& /*name*/, const std::string& /*path*/,
                    const TicFileResult& /*result*/) {}
  // How many of each detail of a file (TicFileDetails) to gather while it
  // is read; 0, as a run has it, reads only what the scan needs.
  virtual std::size_t DetailsKept() const { return 0; }
  // A file's details, when DetailsKept() asked for them: before its Read.
  virtual void Details(const TicFileDetails& /*details*/) {}
  // Whether each file is asked, once open, whether another process is
  // still writing it (TicFileResult::beingWritten); a run never asks.
  virtual bool AsksWriters() const { return false; }
};

struct ScanResult {
  std::string pattern;  // what was searched for
  bool found = false;   // the search found at least one file
  int searchError = 0;  // the inbound could not be read (on): files may have been missed
  int unreadable = 0;   // .TIC files that could not be opened or read to their end
  bool Clean() const { return searchError == 0 && unreadable == 0; }
};

// Reads every .TIC file in the incoming directory and sets hasNewFiles on
// the areaInfo entry each Area line names. The files are only read.
ScanResult ScanIncoming(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher);
// The same with the directory listed through `listing`.
ScanResult ScanIncomingFrom(const RunSettings& settings, AreaTables& tables, ScanWatcher& watcher,
                            DirectoryListing& listing);

}  // namespace veldro
