// Reading TIC.CFG and AREA.DAT and pairing file echoes with file areas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "run/RunSettings.h"

namespace veldro {

// --- TIC.CFG ---

inline constexpr std::size_t TicCfgChunkChars = 118;

struct TicCfgLine {
  enum class Kind { Accepted, Area, Error };
  Kind kind = Kind::Accepted;
  std::string tag;  // for an AREA line: upper-cased
  std::string dir;  // for an AREA line: upper-cased, one trailing separator removed
};

// One chunk of TIC.CFG: an AREA line gives its tag and directory; an AREA
// keyword without a tag is an error; every other line is accepted.
TicCfgLine ParseTicCfgLine(std::string_view chunk);

// --- AREA.DAT ---

// Every read asks for this many bytes, so the fields used lie within it.
inline constexpr std::size_t AreaDatReadSize = 1120;
// The record length is stored at offset 4, so a file must hold 6 bytes.
inline constexpr std::size_t AreaDatHeaderSize = 6;
using AreaDatBuffer = std::array<unsigned char, AreaDatReadSize>;

std::uint16_t RecordLengthOf(const AreaDatBuffer& firstRecord);

struct AreaDatRecord {
  std::string name;      // offset 8, at most 39 characters
  std::string path;      // offset 398, at most 79 characters, normalised
  bool hasPath = false;  // false when the stored path is empty
};
AreaDatRecord ParseAreaDatRecord(const AreaDatBuffer& record);

// Reads the records of an AREA.DAT of `fileSize` bytes into MaxInfo, one per
// record that starts inside the file. False when the file is not empty but
// holds no record length (too short, or a length of 0).
bool ReadAreaDatRecords(std::FILE* file, std::uint64_t fileSize, std::size_t& visited);

// Pairs TicInfo[0..areaCount) with MaxInfo[0..recordCount) by directory
// (the lowest record number wins), fills AreaInfo with the pairs in TIC.CFG
// order, and sets areaCount to their number.
void PairAreas(std::size_t recordCount);

// The two halves of loading. ReadTicCfg fills TicInfo and answers false for
// a line in error; ReadAreaDat fills MaxInfo and answers the records visited.
bool ReadTicCfg(const std::string& path);
std::size_t ReadAreaDat(const std::string& path);

// Reads TIC.CFG into TicInfo and AREA.DAT into MaxInfo, pairs them into
// AreaInfo, and releases the load tables. Fatal errors end the run.
void LoadConfiguration(const RunSettings& settings);

}  // namespace veldro
