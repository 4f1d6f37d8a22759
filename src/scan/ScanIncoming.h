// The search of the incoming directory for .TIC files.
#pragma once

#include <string>
#include <string_view>

#include "run/RunSettings.h"

namespace veldro {

inline constexpr int TicChunkChars = 98;

enum class TicLineResult { Continue, Stop };

// One chunk of a .TIC file: an 'Area <tag>' line marks the first AreaInfo
// entry that carries the tag. Stop for a chunk with no word, or for the Area
// keyword without a tag.
TicLineResult ParseTicLine(std::string_view chunk);

// Reads one .TIC file and marks the areas its Area lines name.
void ProcessTicFile(const std::string& path);

// Reads every .TIC file in the incoming directory; the files are only read.
void ScanIncoming(const RunSettings& settings);

}  // namespace veldro
