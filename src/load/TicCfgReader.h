// Reading TIC.CFG: the tag and directory of every AREA line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteSource.h"
#include "core/AreaTables.h"
#include "core/Limits.h"

namespace veldro {

struct TicCfgLine {
  enum class Kind { Accepted, Area, Error };
  Kind kind = Kind::Accepted;
  std::string tag;           // for an AREA line: upper-cased
  std::string dir;           // for an AREA line: upper-cased, one trailing separator removed
  std::string exactDir;      // for an AREA line: as written, one trailing separator removed
  std::string writtenDir;    // for an AREA line: exactly as written
  std::size_t dirStart = 0;  // for an AREA line: where writtenDir begins in the chunk
};

// One chunk of TIC.CFG: an AREA line gives its tag and directory; an AREA
// keyword without a tag is an error; every other line is accepted.
TicCfgLine ParseTicCfgLine(std::string_view chunk);

// Where a chunk lies in the file. The run counts chunks of at most
// TicCfgChunkChars as lines, so a long line of the file is several.
struct TicCfgPlace {
  int chunk = 0;               // the run's line number
  int line = 0;                // the line of the file
  int piece = 1;               // which chunk of that line
  std::size_t lineLength = 0;  // the whole line's characters, line end included
};

struct TicCfgResult {
  enum class Outcome {
    Read,          // to its end
    CannotOpen,    // it cannot be opened, or a read failed: `error` says why
    LineInError,   // at `lineNumber`; the echoes before it are in ticInfo
    TooManyAreas,  // the AREA line that would fill ticInfo's last entry
  };
  Outcome outcome = Outcome::Read;
  int error = 0;
  int lineNumber = 0;               // the chunks read, the one in error included
  std::size_t echoes = 0;           // ticInfo entries filled
  std::vector<TicCfgPlace> places;  // where each echo's AREA line lies, one per echo
  // Each echo's chunk as read, line end included: veldro-check shows the
  // directory as written and tries a changed one with ParseTicCfgLine.
  std::vector<std::string> areaChunks;
  // LineInError, TooManyAreas: the chunk the reading stopped at, and the whole
  // line of the file it lies in, line end left out.
  TicCfgPlace stopPlace;
  std::string stopText;
};

// Reads TIC.CFG into tables.ticInfo[0..echoes), which must have been obtained.
TicCfgResult ReadTicCfg(const std::string& path, AreaTables& tables);
// The same from bytes already opened.
TicCfgResult ReadTicCfgFrom(ByteSource& source, AreaTables& tables);

}  // namespace veldro
