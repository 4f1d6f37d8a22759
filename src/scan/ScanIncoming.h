// The search of the incoming directory for .TIC files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "run/RunSettings.h"

namespace veldro {

inline constexpr std::size_t TicChunkChars = 98;

enum class TicLineResult { Continue, Stop };

// AreaInfo's tags ignoring case, each to the first entry that carries it:
// one look-up per Area line, whatever the number of areas.
struct FoldedHash {
  std::size_t operator()(std::string_view text) const noexcept;
};
struct FoldedEqual {
  bool operator()(std::string_view left, std::string_view right) const noexcept;
};
using TagIndex = std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual>;

// Indexes AreaInfo[0..areaCount); valid while those tags stay as they are.
TagIndex IndexTags();

// One chunk of a .TIC file: an 'Area <tag>' line marks the first AreaInfo
// entry that carries the tag. Stop for a chunk with no word, or for the Area
// keyword without a tag.
TicLineResult ParseTicLine(std::string_view chunk, const TagIndex& tags);

// Reads one .TIC file and marks the areas its Area lines name.
void ProcessTicFile(const std::string& path, const TagIndex& tags);

// Reads every .TIC file in the incoming directory; the files are only read.
void ScanIncoming(const RunSettings& settings);

}  // namespace veldro
