// The entry point's work: banner, switches, and the three stages in order.
#pragma once

#include "run/RunSettings.h"

namespace veldro {

// Reads the switches into `settings` and requests logging for -l. Ends the
// run for the usage text, a missing value or a value too long.
void ParseSwitches(int argc, const char* const argv[], RunSettings& settings);

// Fills the fields still empty after parsing with their defaults.
void ApplyDefaults(RunSettings& settings);

// Runs the whole program; never returns.
[[noreturn]] void RunVeldro(int argc, const char* const argv[]);

}  // namespace veldro
