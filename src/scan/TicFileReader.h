// Reading one .TIC file: the tags of its Area lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ChunkReader.h"

namespace veldro {

// A .TIC file is read in chunks of at most this many characters.
inline constexpr std::size_t TicChunkChars = 98;

struct TicLine {
  enum class Kind {
    Other,  // any other line: reading goes on
    Area,   // 'Area <tag>': `tag` names the echo
    Stop,   // a chunk of blanks only, or the keyword without a tag: the file ends here
  };
  Kind kind = Kind::Other;
  std::string_view tag;  // within the chunk
};

// One chunk of a .TIC file. The keyword ends at a space only: 'Area' then a
// tab, or then the line end, is a different word.
TicLine ParseTicLine(std::string_view chunk);

struct TicFileResult {
  bool opened = false;
  int error = 0;                  // why it could not be opened
  std::vector<std::string> tags;  // each Area line's tag, in order, up to where reading stopped
  bool stoppedEarly = false;      // a Stop line came before the end of the file
};

// Reads the .TIC file at `path` into `result`, which is reused from file to
// file so that a large inbound costs no allocation per file.
void ReadTicFile(const std::string& path, TicFileResult& result);

// The reading after the open: the chunks of `reader` into `result`'s tags
// and stoppedEarly. Only a chunk that begins with 'A' or 'a', a space or a
// NUL can be an Area line or stop the file; the reader passes over every
// other one.
template <typename Source>
void ReadTicChunks(ChunkReader<Source>& reader, TicFileResult& result) {
  std::string_view chunk;
  while (reader.NextThatMayStartWith(TicChunkChars, 'a', chunk)) {
    const TicLine line = ParseTicLine(chunk);
    if (line.kind == TicLine::Kind::Stop) {
      result.stoppedEarly = true;
      return;
    }
    if (line.kind == TicLine::Kind::Area) result.tags.emplace_back(line.tag);
  }
}

}  // namespace veldro
