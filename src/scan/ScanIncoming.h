// The scan stage: every .TIC file in the incoming directory read, and the
// areas its Area lines name marked.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "base/Text.h"
#include "core/RunSettings.h"

namespace veldro {

// AreaInfo's tags ignoring case, each to the first entry that carries it:
// one look-up per Area line, whatever the number of areas.
using TagIndex = std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual>;

// Indexes AreaInfo[0..areaCount); valid while those tags stay as they are.
TagIndex IndexTags();

// Reads every .TIC file in the incoming directory; the files are only read.
// False when it reported an error and went on: the inbound could not be
// searched, or a .TIC file could not be opened.
[[nodiscard]] bool ScanIncoming(const RunSettings& settings);

}  // namespace veldro
