/*
 * Splits a command line between the checker and VELDRO, then works out how VELDRO reads its share
 * and which trap each argument falls into. ReadCheckRequest takes out the checker's own options,
 * and what it leaves in veldroArguments is the kind of list ReadArguments expects. ReadArguments
 * goes over that list twice: first to give each argument its reading and trap, then to find
 * switches that a later one replaces. It also runs ParseSwitches over the same list for the
 * overall outcome. SwitchName and EffectOf put single readings into words.
 */
#include "check/Arguments.h"

#include "base/Text.h"
#include "core/Limits.h"
#include "platform/Paths.h"

namespace veldro {

// Options match as whole arguments and may stand anywhere: "-q" is the checker's, while "-qx" goes
// on to VELDRO's list. Counting starts at 1 because argv[0] is the program's name.
CheckRequest ReadCheckRequest(int argc, const char* const argv[]) {
  CheckRequest request;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // VELDRO given -h, -? or /? only shows its usage text: there is nothing
    // to check, and the user asks for help.
    if (argument == "--help" || ReadSwitch(argument.c_str()).kind == SwitchReading::Kind::Help) {
      request.help = true;
    } else if (argument == "--version") {
      request.version = true;
    } else if (argument == "--json") {
      request.json = true;
    } else if (argument == "-q") {
      request.quiet = true;
    } else {
      request.veldroArguments.push_back(argument);
    }
  }
  return request;
}

namespace {

using Trap = ArgumentReading::Trap;
using Kind = SwitchReading::Kind;

// A value that holds a '"' followed by a blank and a switch.
bool SwallowedSwitches(const std::string& value) {
  // With the value C:\IN" -l the quote is at 5 and the '-' at 7, which is past 6, so a blank lies
  // between and the result is true. C:\IN"-l has its '-' at 6 and is false.
  const std::size_t quote = value.find('"');
  if (quote == std::string::npos) return false;
  const std::size_t next = value.find_first_not_of(' ', quote + 1);
  return next != std::string::npos && next > quote + 1 &&
         (value[next] == '-' || value[next] == '/');
}

// A path written alone: '/' then more of a path, or a name that exists.
bool LooksLikeBarePath(const std::string& text, bool onDisk) {
  // "/tmp/in" counts by its second separator, "/tmp" only if it exists, and "/" alone does not
  // count.
  return text.size() > 1 && text.front() == '/' &&
         (onDisk || text.find_first_of("/\\", 1) != std::string::npos);
}

}  // namespace

std::string SwitchName(const ArgumentReading& argument) {
  return argument.text.substr(0, argument.reading.letter == '\0' ? 1 : 2);
}

ArgumentsRead ReadArguments(const std::vector<std::string>& arguments,
                            const std::vector<bool>& onDisk) {
  ArgumentsRead read;
  // These pointers lead into the caller's strings, so `arguments` must not change before
  // ParseSwitches returns.
  std::vector<const char*> argv{"VELDRO"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  read.outcome = ParseSwitches(static_cast<int>(argv.size()), argv.data());
  if (arguments.empty()) {
    read.usageError = "no arguments: VELDRO shows its usage text and does nothing else";
    return read;
  }

  bool stopped = false;
  const auto setRunEnds = [&read](const std::string& why) {
    if (read.runEnds.empty()) read.runEnds = why;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    ArgumentReading argument;
    argument.text = arguments[i];
    argument.reading = ReadSwitch(argument.text.c_str());
    const bool bare = LooksLikeBarePath(argument.text, i < onDisk.size() && onDisk[i]);
    // A value that begins with '/' would read as a switch, so in "-t /cfg/TIC.CFG" only the bare
    // path test shows that the second argument is the value.
    const bool nextIsApart =
        i + 1 < arguments.size() &&
        (ReadSwitch(arguments[i + 1].c_str()).kind == Kind::Skipped ||
         LooksLikeBarePath(arguments[i + 1], i + 1 < onDisk.size() && onDisk[i + 1]));
    const std::string name = SwitchName(argument);
    if (stopped) {
      argument.trap = Trap::NotRead;
    } else {
      switch (argument.reading.kind) {
        case Kind::Skipped:
          argument.trap = Trap::Ignored;
          break;
        case Kind::Set:
          // The order decides which trap is told: a bare path wins over a swallowed quote, and
          // both over a log name apart.
          if (bare) {
            argument.trap = Trap::BarePath;
          } else if (SwallowedSwitches(argument.reading.value)) {
            argument.trap = Trap::QuoteSwallowed;
          } else if (FoldCase(argument.reading.letter) == 'l' && argument.reading.value.empty() &&
                     nextIsApart) {
            argument.trap = Trap::LogNameApart;
          }
          break;
        case Kind::Help:
          argument.trap = Trap::Help;
          setRunEnds(name + ": VELDRO shows its usage text and does nothing else");
          stopped = true;
          break;
        // A lone "--" stays Unknown, since LongOption needs at least one character after the
        // dashes.
        case Kind::Unknown:
          // VELDRO says so and makes its whole run, which then ends with 1.
          argument.trap = argument.text.size() > 2 && argument.text.compare(0, 2, "--") == 0
                              ? Trap::LongOption
                              : Trap::Unknown;
          break;
        case Kind::MissingValue:
          argument.trap = nextIsApart && !bare ? Trap::ValueApart : Trap::MissingValue;
          setRunEnds(name + " has no value");
          stopped = true;
          break;
        case Kind::TooLong:
          argument.trap = Trap::TooLong;
          setRunEnds("the value of " + name + " is longer than " + std::to_string(MaxValueChars) +
                     " characters");
          stopped = true;
          break;
      }
    }
    // One entry is kept for each argument, in the same order, even after the run has ended: the
    // report matches them by index.
    read.arguments.push_back(std::move(argument));
  }

  // A switch that a later one of the same letter replaces, when VELDRO reads both.
  for (std::size_t i = 0; i < read.arguments.size(); ++i) {
    // Of "-tA -TB -tC" the first two become Replaced and the third stays as it is. A later switch
    // replaces an earlier one even when it has a trap of its own, such as BarePath, but not when
    // it is NotRead.
    ArgumentReading& earlier = read.arguments[i];
    if (earlier.trap != Trap::None || earlier.reading.kind != Kind::Set) continue;
    for (std::size_t j = i + 1; j < read.arguments.size(); ++j) {
      const ArgumentReading& later = read.arguments[j];
      if (later.trap != Trap::NotRead && later.reading.kind == Kind::Set &&
          FoldCase(later.reading.letter) == FoldCase(earlier.reading.letter)) {
        earlier.trap = Trap::Replaced;
        break;
      }
    }
  }
  return read;
}

std::string EffectOf(const SwitchReading& reading) {
  switch (FoldCase(reading.letter)) {
    case 'a':
      return "the AREA.DAT path is " + reading.value;
    case 'b':
      return "batch mode: the batch file is " + reading.value;
    case 'f':
      return "the file-base program is " + reading.value;
    // The separator is added to a copy, so the text shows the directory in the form
    // AppendDirSeparator gives it.
    case 'i': {
      std::string directory = reading.value;
      AppendDirSeparator(directory);
      return "the inbound is " + directory;
    }
    case 'l':
      return "log to " + (reading.value.empty() ? std::string(DefaultLogFileName) : reading.value);
    case 't':
      return "the TIC.CFG path is " + reading.value;
    default:
      return std::string();
  }
}

}  // namespace veldro
