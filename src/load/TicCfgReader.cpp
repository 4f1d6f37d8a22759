#include "load/TicCfgReader.h"

#include <cerrno>

#include "base/ChunkReader.h"
#include "base/Text.h"
#include "platform/Files.h"

namespace veldro {

namespace {

// Follows which line of the file each chunk lies in.
class LineTracker {
 public:
  TicCfgPlace Next(std::string_view chunk) {
    if (!continuing_) {
      ++line_;
      piece_ = 0;
      length_ = 0;
      text_.clear();
    }
    ++chunk_;
    ++piece_;
    length_ += chunk.size();
    continuing_ = ContinuesItsLine(chunk, TicCfgChunkChars);
    return TicCfgPlace{chunk_, line_, piece_, length_};
  }
  bool Continuing() const { return continuing_; }
  // The line so far, kept only once the reading has stopped in it.
  std::string& Text() { return text_; }

 private:
  int chunk_ = 0;
  int line_ = 0;
  int piece_ = 0;
  std::size_t length_ = 0;
  bool continuing_ = false;
  std::string text_;
};

}  // namespace

TicCfgLine ParseTicCfgLine(std::string_view chunk) {
  TicCfgLine line;
  const std::string_view whole = chunk;
  // Ctrl-Z marks the end of the text, but only on the line where it stands.
  chunk = chunk.substr(0, chunk.find('\x1a'));
  const std::string_view keyword = SplitWord(chunk, BlanksAndLineEnds);
  if (keyword.empty() || !EqualsIgnoringCase(keyword, "area")) return line;
  const std::string_view dir = SplitWord(chunk, Blanks);
  const std::string_view tag = SplitWord(chunk, BlanksAndLineEnds);
  if (tag.empty()) {
    line.kind = TicCfgLine::Kind::Error;
    return line;
  }
  line.kind = TicCfgLine::Kind::Area;
  line.tag.assign(tag);
  UpperCase(line.tag);
  line.writtenDir.assign(dir);
  line.dirStart = static_cast<std::size_t>(dir.data() - whole.data());
  line.exactDir.assign(dir);
  StripTrailingSeparator(line.exactDir);
  line.dir = line.exactDir;
  UpperCase(line.dir);
  return line;
}

TicCfgResult ReadTicCfg(const std::string& path, AreaTables& tables) {
  ReadOnlyFile file;
  const bool opened = file.Open(path);
  if (!opened || file.IsDirectory()) {
    TicCfgResult result;
    result.outcome = TicCfgResult::Outcome::CannotOpen;
    result.error = opened ? EISDIR : errno;
    return result;
  }
  return ReadTicCfgFrom(file, tables);
}

TicCfgResult ReadTicCfgFrom(ByteSource& source, AreaTables& tables) {
  TicCfgResult result;
  ChunkReader<ByteSource> reader(source);
  LineTracker lines;
  std::string_view chunk;
  bool stopped = false;
  // Past a stop the rest of its line is still read, for the stop's text.
  while (reader.Next(TicCfgChunkChars, chunk)) {
    const TicCfgPlace place = lines.Next(chunk);
    if (stopped) {
      lines.Text().append(chunk);
      result.stopPlace.lineLength = place.lineLength;
      if (!lines.Continuing()) break;
      continue;
    }
    ++result.lineNumber;
    lines.Text().append(chunk);
    TicCfgLine line = ParseTicCfgLine(chunk);
    if (line.kind == TicCfgLine::Kind::Error) {
      result.outcome = TicCfgResult::Outcome::LineInError;
    } else if (line.kind == TicCfgLine::Kind::Area) {
      TicInfoEntry& entry = *tables.ticInfo[result.echoes];
      entry.tag = std::move(line.tag);
      entry.dir = std::move(line.dir);
      entry.exactDir = std::move(line.exactDir);
      entry.maxName.clear();
      result.places.push_back(place);
      result.areaChunks.emplace_back(chunk);
      // The table's last entry is never used: the AREA line that reaches it ends the run.
      if (++result.echoes == static_cast<std::size_t>(MaxTableEntries)) {
        result.outcome = TicCfgResult::Outcome::TooManyAreas;
      }
    }
    if (result.outcome == TicCfgResult::Outcome::Read) continue;
    stopped = true;
    result.stopPlace = place;
    if (!lines.Continuing()) break;
  }
  if (reader.Failed() && !stopped) {
    // A file that cannot be read to its end is one that cannot be read; past
    // the stop nothing more was needed of it.
    result.outcome = TicCfgResult::Outcome::CannotOpen;
    result.error = reader.Error();
    return result;
  }
  if (stopped) result.stopText.assign(WithoutLineEnd(lines.Text()));
  return result;
}

}  // namespace veldro
