// The values the switches set for one run.
#pragma once

#include <string>

namespace veldro {

struct RunSettings {
  std::string ticCfgPath;         // -t, default "TIC.CFG"
  std::string areaDatPath;        // -a, default "AREA.DAT"
  std::string batchFileName;      // -b; empty selects spawn mode
  std::string fileBaseProgram;    // -f, default "FBP"
  std::string incomingDirectory;  // -i; empty is the current directory, else ends in a separator
};

}  // namespace veldro
