// The limits and defaults of a run, in one place for VELDRO and veldro-check.
#pragma once

#include <cstddef>

namespace veldro {

// Each area table has this many records; the AREA line that would fill the
// last one of TicInfo ends the run, so at most MaxAreaLines echoes are read.
inline constexpr int MaxTableEntries = 500;
inline constexpr int MaxAreaLines = MaxTableEntries - 1;

// The longest value of -a, -b, -l and -t, in characters.
inline constexpr std::size_t MaxValueChars = 127;

// TIC.CFG is read in chunks of at most this many characters; a longer line
// is read as several chunks, each counted as a line.
inline constexpr std::size_t TicCfgChunkChars = 118;
// A .TIC file is read in chunks of at most this many characters.
inline constexpr std::size_t TicChunkChars = 98;

// AREA.DAT stores the record length at offset 4, so a file must hold 6 bytes;
// the file path field ends at byte 478, so a shorter record cannot hold it.
inline constexpr std::size_t AreaDatHeaderSize = 6;
inline constexpr std::size_t AreaDatFieldsEnd = 478;

// What a switch that was not given stands for.
inline constexpr char DefaultTicCfgPath[] = "TIC.CFG";
inline constexpr char DefaultAreaDatPath[] = "AREA.DAT";
inline constexpr char DefaultFileBaseProgram[] = "FBP";
inline constexpr char DefaultLogFileName[] = "VELDRO.LOG";

// What the scan searches the inbound for.
inline constexpr char TicPattern[] = "*.TIC";

}  // namespace veldro
