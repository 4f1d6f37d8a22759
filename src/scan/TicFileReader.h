// Reading one .TIC file: the tags of its Area lines.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ChunkReader.h"
#include "core/Limits.h"
#include "platform/Files.h"

namespace veldro {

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

// The reading after the open: each Area line's tag goes to `onTag` as it is
// read, so nothing a file holds is collected. Only a chunk that begins with
// 'A' or 'a', a space or a NUL can be an Area line or stop the file; the
// reader passes over every other one. True when a Stop line came before the
// end of the file.
template <typename Source, typename OnTag>
bool ReadTicChunks(ChunkReader<Source>& reader, OnTag&& onTag) {
  std::string_view chunk;
  while (reader.NextThatMayStartWith(TicChunkChars, 'a', chunk)) {
    const TicLine line = ParseTicLine(chunk);
    if (line.kind == TicLine::Kind::Stop) return true;
    if (line.kind == TicLine::Kind::Area) onTag(line.tag);
  }
  return false;
}

struct TicFileResult {
  bool opened = false;        // false: it could not be opened, `error` says why
  bool readFailed = false;    // a read failed after the open: the tags before it count
  int error = 0;              // why it could not be opened or read to its end
  bool stoppedEarly = false;  // a Stop line came before the end of the file
  bool beingWritten = false;  // asked for: another process was writing it, so it may be a part
  bool Whole() const { return opened && !readFailed; }
};

// Reads the .TIC file at `path`, handing each Area line's tag to `onTag`.
// The search yields regular files only; anything put in one's place since
// (a FIFO, a directory) is passed over as the search would have, silently.
// `listedRegular`: the search's listing gave the type, so the open takes
// its word for the first block (ReadOnlyFile::OpenListedRegular).
// Opens the .TIC file at `path` as the scan does, noting in `result` whether
// it opened and why not: false when there is nothing to read.
inline bool OpenTicFile(const std::string& path, bool listedRegular, ReadOnlyFile& file,
                        TicFileResult& result) {
  bool regular = true;
  result.opened = listedRegular ? file.OpenListedRegular(path) : file.OpenRegular(path, regular);
  if (!result.opened) result.error = errno;
  return result.opened && regular;
}

// `askWriters`: whether another process is writing it is asked once it is
// open (ReadOnlyFile::BeingWritten).
template <typename OnTag>
TicFileResult ReadTicFile(const std::string& path, bool listedRegular, OnTag&& onTag,
                          bool askWriters = false) {
  TicFileResult result;
  ReadOnlyFile file;
  if (!OpenTicFile(path, listedRegular, file, result)) return result;
  if (askWriters) result.beingWritten = file.BeingWritten(path);
  ChunkReader<ReadOnlyFile> reader(file);
  result.stoppedEarly = ReadTicChunks(reader, onTag);
  if (reader.Failed()) {
    result.readFailed = true;
    result.error = reader.Error();
  }
  return result;
}

// What a .TIC file holds past what the scan needs, for veldro-check: the
// line the reading stops at, the Area lines after it, and the File lines,
// at most `keep` of each, so a file of any size costs the same.
struct TicFileDetails {
  int stopLine = 0;      // the line of the file the reading stops at; 0: none
  std::string stopText;  // that line's chunk, line end left out
  struct LaterArea {
    std::string tag;
    int line = 0;
  };
  std::vector<LaterArea> tagsAfterStop;  // Area lines the reading does not reach
  std::vector<std::string> files;        // the File lines' names
};

// The same reading as ReadTicFile's, with `details` gathered on the way,
// so that veldro-check opens each file once: every chunk is read, past the
// Stop line too, yet the tags and the result are the ones ReadTicFile gives.
TicFileResult ReadTicFileWithDetails(const std::string& path, bool listedRegular,
                                     const std::function<void(std::string_view)>& onTag,
                                     std::size_t keep, TicFileDetails& details);

}  // namespace veldro
