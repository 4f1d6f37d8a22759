// Reading the command line into RunSettings. Nothing here prints or ends
// the run: the caller shows what the reading says, in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/RunSettings.h"

namespace veldro {

// How one argument reads.
struct SwitchReading {
  enum class Kind {
    Skipped,       // not a switch: it does not begin with '-' or '/'
    Set,           // a switch with its value (or -l, whose value may be empty)
    Help,          // -h, -H or -?: the usage text, and the run ends
    Unknown,       // a letter that is no switch: reported, the run goes on
    MissingValue,  // a switch that needs a value and has none: the run ends
    TooLong,       // a value over 127 characters: the run ends
  };
  Kind kind = Kind::Skipped;
  char letter = '\0';             // as given, in its own case; NUL for a lone switch character
  std::string value;              // what follows the letter
  const char* message = nullptr;  // MissingValue, TooLong: the text to show
};

SwitchReading ReadSwitch(const char* argument);

struct SwitchOutcome {
  RunSettings settings;
  std::optional<std::string> logFileName;  // -l: the last one given
  std::string unknownLetters;              // each unknown letter, in order
  enum class Stop { None, Usage, Refused } stop = Stop::None;
  const char* refusal = nullptr;  // Refused: the message
};

// Reads the arguments after the program name in order, up to the first that
// ends the run.
SwitchOutcome ParseSwitches(int argc, const char* const argv[]);

// Fills the fields still empty after parsing with their defaults.
void ApplyDefaults(RunSettings& settings);

}  // namespace veldro
