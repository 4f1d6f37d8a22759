// The entry point's work: banner, switches, and the three stages in order.
#pragma once

namespace veldro {

// Runs the whole program; never returns.
[[noreturn]] void RunVeldro(int argc, const char* const argv[]);

}  // namespace veldro
