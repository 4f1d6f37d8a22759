// The TIC.CFG of the echoes read, checked with VELDRO's own reader: an echo
// VELDRO would read otherwise than htick places its files is left out, named
// on comment lines, and the others are written.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteSource.h"
#include "base/Text.h"
#include "core/AreaTables.h"
#include "core/Limits.h"
#include "fidoconfig/FidoConfig.h"
#include "load/AreaDatReader.h"
#include "load/TicCfgReader.h"
#include "platform/Paths.h"
#include "platform/TextForm.h"

namespace veldro::tools {

namespace {

// How much of the configuration's name one header line holds.
constexpr std::size_t HeaderNameChars = 100;

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  long Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string Upper(std::string text) {
  UpperCase(text);
  return text;
}

std::string Where(const FileEcho& echo) {
  return echo.file + ":" + std::to_string(echo.line) + ": the echo " + echo.tag;
}

// What is wrong with the AREA line of `echo`, or nothing.
std::string LineFault(const FileEcho& echo, const std::string& line) {
  std::string dir = echo.dir;
  StripTrailingSeparator(dir);
  // The line as the file holds it on disk: ReplaceWhole writes text.
  if (InTextForm(line + "\n").size() > TicCfgChunkChars) {
    return "its AREA line has " + std::to_string(line.size()) +
           " characters; with its line end that is more than the " +
           std::to_string(TicCfgChunkChars) +
           " VELDRO reads as one line, and VELDRO would read it in more than one piece";
  }
  if (dir.size() > AreaDatPathChars) {
    return "its directory " + echo.dir + " is longer than the " + std::to_string(AreaDatPathChars) +
           " characters an AREA.DAT file path holds, so no file area can pair with it";
  }
  // VELDRO takes a trailing backslash for a separator; where the platform
  // does not, it is a part of the directory's name.
  if (!echo.dir.empty() && echo.dir.back() == '\\' && !IsDirSeparator('\\')) {
    return "VELDRO would read its directory " + echo.dir + " as " + dir +
           ", for it removes a trailing backslash";
  }
  const TicCfgLine read = ParseTicCfgLine(line + "\n");
  if (read.kind != TicCfgLine::Kind::Area || read.tag != Upper(echo.tag) || read.exactDir != dir) {
    return "VELDRO would read its AREA line \"" + line + "\" as the directory " + read.writtenDir +
           " and the tag " + read.tag;
  }
  return {};
}

// `text` on comment lines of its own, each short enough that VELDRO reads
// it as one line, counts the lines as the file has them, and reads no piece
// of one as an AREA line.
std::string CommentLines(const std::string& text) {
  std::string lines;
  for (std::size_t at = 0; at < text.size(); at += HeaderNameChars) {
    lines += "; " + text.substr(at, HeaderNameChars) + "\n";
  }
  return lines;
}

// The AREA lines, into `areas`, of the echoes VELDRO reads as htick places
// their files, which go to `written`; the others to made.leftOut, with why.
// What stops the whole TIC.CFG is returned; "" when nothing does.
std::string WriteAreaLines(TicCfgMade& made, std::vector<FileEcho>& written, std::string& areas) {
  for (std::size_t i = 0; i < made.echoes.size(); ++i) {
    const FileEcho& echo = made.echoes[i];
    if (written.size() == static_cast<std::size_t>(MaxAreaLines)) {
      return Where(echo) + ": more than " + std::to_string(MaxAreaLines) +
             " file echoes, and VELDRO ends its run at the " + std::to_string(MaxTableEntries) +
             "th AREA line";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (Upper(made.echoes[j].tag) == Upper(echo.tag)) {
        return Where(echo) + ": a second echo of that tag (the first is at " + made.echoes[j].file +
               ":" + std::to_string(made.echoes[j].line) + "), which VELDRO cannot tell apart";
      }
    }
    const std::string line = "AREA " + echo.dir + " " + echo.tag;
    if (std::string fault = LineFault(echo, line); !fault.empty()) {
      made.leftOut.push_back({echo, std::move(fault)});
      continue;
    }
    areas += line + "\n";
    written.push_back(echo);
  }
  return {};
}

// The whole file once more, as the disk holds it and VELDRO reads it: ""
// when it reads the echoes `written`, in order, each on a line it reads
// whole; else why not.
std::string ReadBackFault(const std::string& name, const std::string& text,
                          const std::vector<FileEcho>& written) {
  AreaTables tables;
  if (AllocateLoadTables(tables) != LoadTablesOutcome::Obtained) return "out of memory";
  const std::string onDisk = InTextForm(text);
  TextSource source(onDisk);
  const TicCfgResult check = ReadTicCfgFrom(source, tables);
  bool same = check.outcome == TicCfgResult::Outcome::Read && check.echoes == written.size();
  for (std::size_t i = 0; same && i < check.echoes; ++i) {
    same = tables.ticInfo[i]->tag == Upper(written[i].tag) &&
           check.places[i].lineLength <= TicCfgChunkChars;
  }
  if (!same) return name + ": VELDRO would not read the TIC.CFG made from it as meant";
  return {};
}

// What was read, before a TIC.CFG is made of it.
TicCfgMade Carried(EchoesRead read) {
  TicCfgMade made;
  if (read.outcome != EchoesRead::Outcome::Read) made.outcome = TicCfgMade::Outcome::ConfigError;
  made.error = std::move(read.error);
  made.echoes = std::move(read.echoes);
  made.filesRead = std::move(read.filesRead);
  made.leftOut = std::move(read.leftOut);
  return made;
}

}  // namespace

TicCfgMade WriteTicCfg(const std::string& name, EchoesRead read) {
  TicCfgMade made = Carried(std::move(read));
  std::vector<FileEcho> written;
  std::string areas;
  std::string fault = WriteAreaLines(made, written, areas);
  // The configuration's name in the header, and each echo left out.
  std::string text = "; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration\n" +
                     CommentLines(name == "-" ? std::string("(read from standard input)") : name) +
                     "; Make it again after each change there: what is written here by hand is "
                     "lost.\n";
  for (const LeftOutEcho& left : made.leftOut) {
    text += CommentLines("left out: " + Where(left.echo) + ": " + left.why);
  }
  text += areas;
  if (fault.empty()) fault = ReadBackFault(name, text, written);
  if (!fault.empty()) {
    made.outcome = TicCfgMade::Outcome::ConfigError;
    made.error = std::move(fault);
    return made;
  }
  made.ticCfg = std::move(text);
  return made;
}

TicCfgMade ConvertFidoConfig(const std::string& name, const std::string& text,
                             const FidoConfigSource& source) {
  EchoesRead read = ReadFileEchoes(name, text, source);
  if (read.outcome != EchoesRead::Outcome::Read) return Carried(std::move(read));
  return WriteTicCfg(name, std::move(read));
}

}  // namespace veldro::tools
