// fidoconfig bytes through mkticcfg's reading. Whatever the bytes, it ends,
// and a TIC.CFG it writes holds one AREA line for each echo, each a line
// that VELDRO reads whole as that echo's tag and directory.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "core/Limits.h"
#include "fidoconfig/FidoConfig.h"
#include "load/TicCfgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  const std::string text(reinterpret_cast<const char*>(data), size);
  tools::FidoConfigSource source;
  // One include file, and the input itself under a second name.
  source.readFile = [&text](const std::string& path) -> std::optional<std::string> {
    if (path == "/inc") return std::string("FileArea INC /f/inc\n");
    if (path == "/again") return text;
    return std::nullopt;
  };
  source.getEnv = [](const std::string& name) -> std::optional<std::string> {
    if (name == "ENV") return std::string("/f/env");
    return std::nullopt;
  };
  const tools::TicCfgMade made = tools::ConvertFidoConfig("config", text, source);
  if (made.outcome != tools::TicCfgMade::Outcome::Made) {
    if (made.error.empty() || !made.ticCfg.empty()) std::abort();
    return 0;
  }
  // The echoes written: those read, less those left out, in order.
  std::vector<tools::FileEcho> written;
  for (const tools::FileEcho& echo : made.echoes) {
    bool left = false;
    for (const tools::LeftOutEcho& out : made.leftOut) {
      left = left || (out.echo.file == echo.file && out.echo.line == echo.line);
    }
    if (!left) written.push_back(echo);
  }
  std::size_t areas = 0;
  std::size_t at = 0;
  while (at < made.ticCfg.size()) {
    const std::size_t end = made.ticCfg.find('\n', at);
    if (end == std::string::npos) std::abort();
    const std::string line = made.ticCfg.substr(at, end - at + 1);
    at = end + 1;
    if (line.size() > TicCfgChunkChars) std::abort();
    const TicCfgLine read = ParseTicCfgLine(line);
    if (read.kind != TicCfgLine::Kind::Area) continue;
    if (areas >= written.size()) std::abort();
    std::string tag = written[areas].tag;
    UpperCase(tag);
    if (read.tag != tag || read.writtenDir != written[areas].dir) std::abort();
    ++areas;
  }
  if (areas != written.size() || areas > static_cast<std::size_t>(MaxAreaLines)) std::abort();
  return 0;
}
