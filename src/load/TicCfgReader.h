// Reading TIC.CFG: the tag and directory of every AREA line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veldro {

// TIC.CFG is read in chunks of at most this many characters; a longer line
// is read as several chunks, each counted as a line.
inline constexpr std::size_t TicCfgChunkChars = 118;

struct TicCfgLine {
  enum class Kind { Accepted, Area, Error };
  Kind kind = Kind::Accepted;
  std::string tag;       // for an AREA line: upper-cased
  std::string dir;       // for an AREA line: upper-cased, one trailing separator removed
  std::string exactDir;  // for an AREA line: as written, one trailing separator removed
};

// One chunk of TIC.CFG: an AREA line gives its tag and directory; an AREA
// keyword without a tag is an error; every other line is accepted.
TicCfgLine ParseTicCfgLine(std::string_view chunk);

struct TicCfgResult {
  enum class Outcome {
    Read,          // to its end
    CannotOpen,    // `error` says why
    LineInError,   // at `lineNumber`; the echoes before it are in TicInfo
    TooManyAreas,  // the AREA line that would fill TicInfo's last entry
  };
  Outcome outcome = Outcome::Read;
  int error = 0;
  int lineNumber = 0;      // the chunks read, the one in error included
  std::size_t echoes = 0;  // TicInfo entries filled
};

// Reads TIC.CFG into TicInfo[0..echoes), which must have been obtained.
TicCfgResult ReadTicCfg(const std::string& path);

}  // namespace veldro
