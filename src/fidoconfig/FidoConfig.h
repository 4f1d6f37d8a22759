// Reading htick's fidoconfig for the file echoes it tosses, and writing
// them as the AREA lines of a TIC.CFG that VELDRO reads as meant.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veldro::tools {

// A file echo as htick sees it once the whole configuration is read.
struct FileEcho {
  std::string tag;
  std::string dir;  // where htick puts its files: its path, or PassFileAreaDir
  bool passThrough = false;
  std::string file;  // where its FileArea line is
  int line = 0;
  // A variable of the environment its line took its value from, if any:
  // cron and htick under binkd may see another value.
  std::string environment;
};

struct FidoConfigSource {
  // The text of a file; none when it cannot be read.
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  // An environment variable; none when it is not set.
  std::function<std::optional<std::string>(const std::string& name)> getEnv;
};

// An echo that htick would place where VELDRO would not read it: left out
// of the TIC.CFG, which is written for the others, and named with why.
struct LeftOutEcho {
  FileEcho echo;
  std::string why;
};

// The file echoes of a configuration and the files it includes, as htick
// sees them, or the line that stops the reading.
struct EchoesRead {
  enum class Outcome {
    Read,
    ConfigError,  // `error` names the file, the line and what is wrong
  };
  Outcome outcome = Outcome::Read;
  std::string error;
  std::vector<FileEcho> echoes;
  std::vector<std::string> filesRead;  // the configuration and every file it includes
  std::vector<LeftOutEcho> leftOut;    // echoes htick would misplace, in the configuration's order
};

// The TIC.CFG made from a configuration's echoes, or what stops it.
struct TicCfgMade {
  enum class Outcome {
    Made,
    ConfigError,  // `error` names the file, the line and what is wrong
  };
  Outcome outcome = Outcome::Made;
  std::string error;
  std::vector<FileEcho> echoes;        // as read: those left out for their AREA line among them
  std::vector<std::string> filesRead;  // the configuration and every file it includes
  std::string ticCfg;                  // the TIC.CFG, "\n" line ends
  std::vector<LeftOutEcho> leftOut;  // echoes the TIC.CFG leaves out, in the configuration's order
};

// The advice for what only htick's own reading resolves.
inline constexpr char ResolveAdvice[] = "run `tparser -Dmodule=htick -E CONFIG | mkticcfg -`";

// Reads `text`, the configuration named `name` (`-` for standard input),
// with its includes, and makes the TIC.CFG, whose comment header names it.
TicCfgMade ConvertFidoConfig(const std::string& name, const std::string& text,
                             const FidoConfigSource& source);

// Only the echoes, without the checks of what VELDRO reads.
EchoesRead ReadFileEchoes(const std::string& name, const std::string& text,
                          const FidoConfigSource& source);

// The TIC.CFG for the echoes `read` holds. An echo that VELDRO would read
// otherwise than htick places its files is left out (`leftOut`, with why,
// and a comment line in the TIC.CFG); what stops the whole TIC.CFG (too many
// echoes, a tag twice) is an error.
TicCfgMade WriteTicCfg(const std::string& name, EchoesRead read);

}  // namespace veldro::tools
