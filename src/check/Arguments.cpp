#include "check/Arguments.h"

#include "base/Text.h"
#include "core/Limits.h"
#include "platform/Paths.h"

namespace veldro {

namespace {

// What asks veldro-check for its help: its own --help, and each way VELDRO
// is asked for its usage text, written alone.
bool AsksForHelp(const std::string& argument) {
  return argument == "--help" || argument == "-h" || argument == "-H" || argument == "-?" ||
         argument == "/?" || argument == "/h" || argument == "/H";
}

// One of veldro-check's own options: false when it is none.
bool TakeOwnOption(const std::string& argument, CheckRequest& request) {
  if (AsksForHelp(argument)) {
    request.help = true;
  } else if (argument == "--version") {
    request.version = true;
  } else if (argument == "--json") {
    request.json = true;
  } else if (argument == "-q") {
    request.quiet = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

CheckRequest ReadCheckRequest(int argc, const char* const argv[]) {
  CheckRequest request;
  // As env and nice read theirs: the check's own options come first, and
  // from VELDRO's first argument (or after a "--") every argument is
  // VELDRO's, read as VELDRO reads it, so that -q or --json there is
  // predicted as the unknown switch VELDRO takes it for.
  int first = 1;
  for (; first < argc; ++first) {
    const std::string argument = argv[first];
    if (argument == "--") {
      ++first;
      break;
    }
    if (!TakeOwnOption(argument, request)) break;
  }
  for (int i = first; i < argc; ++i) request.veldroArguments.emplace_back(argv[i]);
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

namespace {

// Whether argument `i` names something that exists.
bool OnDisk(const std::vector<bool>& onDisk, std::size_t i) {
  return i < onDisk.size() && onDisk[i];
}

// VELDRO's --help or --version, which it looks for before anything else:
// the first of them on the line, wherever it stands.
std::optional<std::size_t> TextOnlyAt(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "--version") return i;
  }
  return std::nullopt;
}

// The trap of a switch with its value.
Trap SetTrap(const ArgumentReading& argument, bool bare, bool nextIsApart) {
  if (bare) return Trap::BarePath;
  if (SwallowedSwitches(argument.reading.value)) return Trap::QuoteSwallowed;
  if (FoldCase(argument.reading.letter) == 'l' && argument.reading.value.empty() && nextIsApart) {
    return Trap::LogNameApart;
  }
  return Trap::None;
}

// Argument `i` as VELDRO reads it; `runEnds` gets why VELDRO ends at it,
// when it does.
ArgumentReading ReadOne(const std::vector<std::string>& arguments, const std::vector<bool>& onDisk,
                        std::size_t i, std::string& runEnds) {
  ArgumentReading argument;
  argument.text = arguments[i];
  argument.reading = ReadSwitch(argument.text.c_str());
  const bool bare = LooksLikeBarePath(argument.text, OnDisk(onDisk, i));
  const bool nextIsApart =
      i + 1 < arguments.size() && (ReadSwitch(arguments[i + 1].c_str()).kind == Kind::Skipped ||
                                   LooksLikeBarePath(arguments[i + 1], OnDisk(onDisk, i + 1)));
  const std::string name = SwitchName(argument);
  switch (argument.reading.kind) {
    case Kind::Skipped:
      argument.trap = Trap::Ignored;
      break;
    case Kind::Set:
      argument.trap = SetTrap(argument, bare, nextIsApart);
      break;
    case Kind::Help:
      argument.trap = Trap::Help;
      runEnds = name + ": VELDRO shows its usage text and does nothing else";
      break;
    case Kind::Unknown:
      // VELDRO says so and makes its whole run, which then ends with 1.
      argument.trap = argument.text.size() > 2 && argument.text.compare(0, 2, "--") == 0
                          ? Trap::LongOption
                          : Trap::Unknown;
      break;
    case Kind::MissingValue:
      argument.trap = nextIsApart && !bare ? Trap::ValueApart : Trap::MissingValue;
      runEnds = name + " has no value";
      break;
    case Kind::TooLong:
      argument.trap = Trap::TooLong;
      runEnds = "the value of " + name + " is longer than " + std::to_string(MaxValueChars) +
                " characters";
      break;
  }
  return argument;
}

// A switch that a later one of the same letter replaces, when VELDRO reads both.
void MarkReplaced(std::vector<ArgumentReading>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    ArgumentReading& earlier = arguments[i];
    if (earlier.trap != Trap::None || earlier.reading.kind != Kind::Set) continue;
    for (std::size_t j = i + 1; j < arguments.size(); ++j) {
      const ArgumentReading& later = arguments[j];
      if (later.trap != Trap::NotRead && later.reading.kind == Kind::Set &&
          FoldCase(later.reading.letter) == FoldCase(earlier.reading.letter)) {
        earlier.trap = Trap::Replaced;
        break;
      }
    }
  }
}

// --help or --version at `at`: VELDRO prints that text and reads no other
// argument, those before it included.
void ReadTextOnly(const std::vector<std::string>& arguments, std::size_t at, ArgumentsRead& read) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    ArgumentReading argument;
    argument.text = arguments[i];
    argument.reading = ReadSwitch(argument.text.c_str());
    argument.trap = i == at ? Trap::TextOnly : Trap::NotRead;
    read.arguments.push_back(std::move(argument));
  }
  read.runEnds = arguments[at] + (arguments[at] == "--help"
                                      ? ": VELDRO shows its usage text and does nothing else"
                                      : ": VELDRO shows its version and does nothing else");
}

}  // namespace

ArgumentsRead ReadArguments(const std::vector<std::string>& arguments,
                            const std::vector<bool>& onDisk) {
  ArgumentsRead read;
  std::vector<const char*> argv{"VELDRO"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  read.outcome = ParseSwitches(static_cast<int>(argv.size()), argv.data());
  if (arguments.empty()) {
    read.usageError = "no arguments: VELDRO shows its usage text and does nothing else";
    return read;
  }
  if (const std::optional<std::size_t> at = TextOnlyAt(arguments)) {
    ReadTextOnly(arguments, *at, read);
    return read;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!read.runEnds.empty()) {
      ArgumentReading argument;
      argument.text = arguments[i];
      argument.reading = ReadSwitch(argument.text.c_str());
      argument.trap = Trap::NotRead;
      read.arguments.push_back(std::move(argument));
    } else {
      read.arguments.push_back(ReadOne(arguments, onDisk, i, read.runEnds));
    }
  }
  MarkReplaced(read.arguments);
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
