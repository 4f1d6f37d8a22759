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

}  // namespace

Conversion WriteTicCfg(const std::string& name, Conversion read) {
  const auto fail = [&read](std::string text) {
    read.outcome = Conversion::Outcome::ConfigError;
    read.error = std::move(text);
    return read;
  };
  std::string text = "; TIC.CFG for VELDRO, made by mkticcfg from htick's configuration\n";
  // The name on comment lines of its own, each short enough that VELDRO
  // reads it as one line and counts the lines as the file has them.
  const std::string shown = name == "-" ? std::string("(read from standard input)") : name;
  for (std::size_t at = 0; at < shown.size(); at += HeaderNameChars) {
    text += "; " + shown.substr(at, HeaderNameChars) + "\n";
  }
  text += "; Make it again after each change there: what is written here by hand is lost.\n";
  std::vector<FileEcho> written;
  std::string areas;
  for (std::size_t i = 0; i < read.echoes.size(); ++i) {
    const FileEcho& echo = read.echoes[i];
    if (written.size() == static_cast<std::size_t>(MaxAreaLines)) {
      return fail(Where(echo) + ": more than " + std::to_string(MaxAreaLines) +
                  " file echoes, and VELDRO ends its run at the " +
                  std::to_string(MaxTableEntries) + "th AREA line");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (Upper(read.echoes[j].tag) == Upper(echo.tag)) {
        return fail(Where(echo) + ": a second echo of that tag (the first is at " +
                    read.echoes[j].file + ":" + std::to_string(read.echoes[j].line) +
                    "), which VELDRO cannot tell apart");
      }
    }
    const std::string line = "AREA " + echo.dir + " " + echo.tag;
    if (std::string fault = LineFault(echo, line); !fault.empty()) {
      read.leftOut.push_back({echo, std::move(fault)});
      continue;
    }
    areas += line + "\n";
    written.push_back(echo);
  }
  // Each echo left out on comment lines of its own, short enough that no
  // piece of one is read as an AREA line.
  for (const LeftOutEcho& left : read.leftOut) {
    const std::string note = "left out: " + Where(left.echo) + ": " + left.why;
    for (std::size_t at = 0; at < note.size(); at += HeaderNameChars) {
      text += "; " + note.substr(at, HeaderNameChars) + "\n";
    }
  }
  text += areas;
  // The whole file once more, as VELDRO reads it.
  AreaTables tables;
  if (AllocateLoadTables(tables) != LoadTablesOutcome::Obtained) {
    return fail("out of memory");
  }
  const std::string onDisk = InTextForm(text);
  TextSource source(onDisk);
  const TicCfgResult check = ReadTicCfgFrom(source, tables);
  bool same = check.outcome == TicCfgResult::Outcome::Read && check.echoes == written.size();
  for (std::size_t i = 0; same && i < check.echoes; ++i) {
    same = tables.ticInfo[i]->tag == Upper(written[i].tag) &&
           check.places[i].lineLength <= TicCfgChunkChars;
  }
  if (!same) return fail(name + ": VELDRO would not read the TIC.CFG made from it as meant");
  read.ticCfg = std::move(text);
  return read;
}

}  // namespace veldro::tools
