// veldro-check's own options, and how VELDRO reads each of its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Switches.h"

namespace veldro {

// The command line of veldro-check: its own options, then VELDRO's
// arguments. Its own are those before VELDRO's first argument (or before a
// "--"); from there on, every argument is VELDRO's.
struct CheckRequest {
  bool help = false;                         // --help, or -h, -H, -?, /?, /h, /H
  bool version = false;                      // --version
  bool quiet = false;                        // -q: only the problems
  bool json = false;                         // --json: the report as one JSON document
  std::vector<std::string> veldroArguments;  // the rest, in order, for VELDRO's parser
};

CheckRequest ReadCheckRequest(int argc, const char* const argv[]);

// One argument as VELDRO reads it, with the trap it falls into, if any.
struct ArgumentReading {
  enum class Trap {
    None,
    Ignored,       // not a switch: VELDRO passes it over without a word
    Replaced,      // a later switch of the same letter replaces this one
    BarePath,      // a path that begins with '/': read as a switch letter and a value
    LogNameApart,  // -l alone, then what looks like its file name as an argument of its own
    ValueApart,    // a switch without its value, then the value as an argument of its own
    MissingValue,  // a switch without its value: VELDRO ends with exit code 1
    TooLong,       // a value over 127 characters: VELDRO ends with exit code 1
    Unknown,       // an unknown letter: VELDRO says so and goes on
    LongOption,    // '--word': VELDRO has none, and reads the letter '-'
    Help,          // -h or -?: VELDRO shows its usage text and ends with exit code 1
    TextOnly,      // --help or --version: VELDRO prints that text alone and ends with 0
    // A value with a '"' and further switches after it: cmd.exe's command
    // line had a backslash before the closing quote ("-iC:\IN\" -l), which
    // made the quote part of the value, and the rest with it.
    QuoteSwallowed,
    NotRead,  // after the argument at which VELDRO ended, or beside a TextOnly one
  };
  std::string text;
  SwitchReading reading;
  Trap trap = Trap::None;
};

struct ArgumentsRead {
  std::vector<ArgumentReading> arguments;
  SwitchOutcome outcome;  // ParseSwitches over the same arguments
  // Why veldro-check cannot check: given no argument, VELDRO shows its usage
  // text and makes no run. Empty when it can.
  std::string usageError;
  // Why VELDRO's run ends at its switches (the usage text, a refused value),
  // before it reads anything; empty when it goes on.
  std::string runEnds;
};

// How VELDRO reads `arguments`. `onDisk[i]` tells whether argument i names
// something that exists, which makes a '/'-path a trap even without a
// second separator.
ArgumentsRead ReadArguments(const std::vector<std::string>& arguments,
                            const std::vector<bool>& onDisk);

// The switch character and the letter, as written: "-t".
std::string SwitchName(const ArgumentReading& argument);

// What a reading of kind Set does, in words: "the TIC.CFG path is TIC.CFG".
std::string EffectOf(const SwitchReading& reading);

}  // namespace veldro
