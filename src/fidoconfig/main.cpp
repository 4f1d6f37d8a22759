// mkticcfg [-o OUTPUT | --check OUTPUT] [CONFIG | -]
// Writes the TIC.CFG that VELDRO reads from htick's fidoconfig.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fidoconfig/FidoConfig.h"
#include "platform/FileIdentity.h"
#include "platform/HuskyBuild.h"
#include "platform/ReplaceWhole.h"
#include "platform/TextForm.h"

namespace {

// The usage names where htick looks when neither a configuration nor
// $FIDOCONFIG is given, where its build has such a place.
std::string Usage() {
  const std::string fallback =
      veldro::HuskyDefaultConfig.empty()
          ? std::string(".\n")
          : ", or else htick's default " + std::string(veldro::HuskyDefaultConfig) + ".\n";
  return "usage: mkticcfg [-o OUTPUT | --check OUTPUT] [CONFIG | -]\n"
         "Writes a TIC.CFG for VELDRO from htick's fidoconfig: CONFIG, '-' for standard\n"
         "input, or else $FIDOCONFIG" +
         fallback +
         "The TIC.CFG goes to standard output, or replaces OUTPUT whole; --check OUTPUT\n"
         "only says whether OUTPUT would change, and prints nothing when it would not.\n"
         "An echo htick would place where VELDRO would not read it is left out, named\n"
         "in the TIC.CFG and on standard error, and the others are written.\n"
         "Exit codes: 0 written (--check: up to date), 1 an error in the configuration\n"
         "or OUTPUT not written (--check: OUTPUT would change), 2 a usage error,\n"
         "3 written with echoes left out (--check: up to date, with echoes left out).\n";
}

int UsageError(const std::string& what) {
  std::cerr << "mkticcfg: " << what << "\n" << Usage();
  return 2;
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

struct Options {
  std::optional<std::string> config;
  std::optional<std::string> output;
  bool check = false;  // --check OUTPUT rather than -o OUTPUT
};

// The command line into `options`; the exit code when it ends the run
// there: the help, or a usage error.
std::optional<int> ReadArguments(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << Usage();
      return 0;
    }
    if (arg == "-o" || arg == "--check") {
      if (options.output) return UsageError("one -o or --check at most");
      if (i + 1 == argc) return UsageError(arg + " needs the TIC.CFG to write");
      options.output = argv[++i];
      options.check = arg == "--check";
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else {
      if (options.config) return UsageError("one configuration at most");
      options.config = arg;
    }
  }
  return std::nullopt;
}

// The configuration the command line does not name, as htick finds it:
// $FIDOCONFIG, or else its build's default. The exit code of a usage error
// when there is none.
std::optional<int> FindConfiguration(std::optional<std::string>& config) {
  if (config) return std::nullopt;
  const char* fromEnvironment = std::getenv("FIDOCONFIG");
  if (!fromEnvironment) {
    if (veldro::HuskyDefaultConfig.empty()) {
      return UsageError("name the configuration: FIDOCONFIG is not set");
    }
    config = std::string(veldro::HuskyDefaultConfig);
  } else if (!*fromEnvironment) {
    return UsageError("FIDOCONFIG is set but empty: name the configuration");
  } else {
    config = fromEnvironment;
  }
  return std::nullopt;
}

veldro::tools::FidoConfigSource SystemSource() {
  veldro::tools::FidoConfigSource source;
  source.readFile = ReadWhole;
  source.getEnv = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  return source;
}

// Each echo left out, named for cron and the sysop; the exit code says so.
int Done(const veldro::tools::TicCfgMade& made, bool check) {
  // An echo whose directory came from the environment is named when the
  // TIC.CFG is written, not by every quiet check cron makes.
  for (const veldro::tools::FileEcho& echo : made.echoes) {
    if (check || echo.environment.empty()) continue;
    std::cerr << "mkticcfg: note: " << echo.file << ":" << echo.line << ": the echo " << echo.tag
              << " takes its directory " << echo.dir << " from the environment variable "
              << echo.environment << ", which cron and htick under binkd may see otherwise\n";
  }
  for (const veldro::tools::LeftOutEcho& left : made.leftOut) {
    std::cerr << "mkticcfg: left out " << left.echo.file << ":" << left.echo.line << ": the echo "
              << left.echo.tag << ": " << left.why << "\n";
  }
  return made.leftOut.empty() ? 0 : 3;
}

int WriteStandardOutput(const veldro::tools::TicCfgMade& made) {
  std::cout << made.ticCfg << std::flush;
  // A full disk shows only when the last of it is written out and closed.
  if (!std::cout || std::fclose(stdout) != 0) {
    std::cerr << "mkticcfg: cannot write standard output: " << std::strerror(errno) << "\n";
    return 1;
  }
  return Done(made, false);
}

int CheckOutput(const std::string& output, const veldro::tools::TicCfgMade& made) {
  const std::optional<std::string> now = ReadWhole(output);
  // The TIC.CFG as the file holds it once written: ReplaceWhole writes text.
  if (now && *now == veldro::InTextForm(made.ticCfg)) return Done(made, true);
  std::cout << "mkticcfg: " << output << " would change\n";
  return 1;
}

// OUTPUT replaced whole, unless it is a file of the configuration itself.
int ReplaceOutput(const Options& options, const veldro::tools::TicCfgMade& made) {
  std::vector<veldro::FileIdentity> inputs;
  for (const std::string& file : made.filesRead) {
    if (file == "-") continue;
    if (const auto identity = veldro::IdentityOf(file)) inputs.push_back(*identity);
  }
  if (*options.config == "-") {
    if (const auto identity = veldro::IdentityOfStandardInput()) inputs.push_back(*identity);
  }
  const veldro::ReplaceOutcome written = veldro::ReplaceWhole(*options.output, made.ticCfg, inputs);
  if (written.Written()) return Done(made, false);
  std::cerr << "mkticcfg: " << *options.output;
  switch (written.kind) {
    case veldro::ReplaceOutcome::Kind::IsAnInput:
      std::cerr << " is a file of the configuration itself: not written\n";
      break;
    case veldro::ReplaceOutcome::Kind::NotRegular:
      std::cerr << " is not a regular file: not written\n";
      break;
    default:
      std::cerr << " cannot be written: " << std::strerror(written.error) << "\n";
      break;
  }
  return 1;
}

int Run(int argc, char* argv[]) {
  Options options;
  if (const std::optional<int> end = ReadArguments(argc, argv, options)) return *end;
  if (const std::optional<int> end = FindConfiguration(options.config)) return *end;
  const std::string& config = *options.config;
  const std::optional<std::string> text =
      config == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : ReadWhole(config);
  if (!text) {
    std::cerr << "mkticcfg: cannot read " << config << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const veldro::tools::TicCfgMade made =
      veldro::tools::ConvertFidoConfig(config, *text, SystemSource());
  if (made.outcome != veldro::tools::TicCfgMade::Outcome::Made) {
    std::cerr << "mkticcfg: " << made.error << "\n";
    if (options.output) std::cerr << "mkticcfg: " << *options.output << " is not written\n";
    return 1;
  }
  if (!options.output) return WriteStandardOutput(made);
  if (options.check) return CheckOutput(*options.output, made);
  return ReplaceOutput(options, made);
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "mkticcfg: " << e.what() << "\n";
    return 1;
  }
}
