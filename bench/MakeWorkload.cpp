// make_workload DIR FILES [ECHOES]
// Writes a TIC.CFG of ECHOES echoes (default 499), an AREA.DAT whose records
// pair with them, and an inbound/ of FILES .TIC files of the shape a TIC
// processor leaves: 300 to 1,500 bytes, CR LF, the Area line among the first
// lines, nine in ten naming a configured echo.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "AreaDatWriter.h"

namespace {

std::string Hex8(unsigned value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_workload DIR FILES [ECHOES]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long files = std::strtol(argv[2], nullptr, 10);
  const int echoes = argc > 3 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 499;
  std::filesystem::create_directories(dir / "inbound");

  std::ofstream cfg(dir / "TIC.CFG", std::ios::binary);
  cfg << "; benchmark TIC.CFG\r\nNET 280\r\nNODE 1\r\nZONE 2\r\n";
  std::vector<veldro::tools::AreaDatRecordText> records;
  for (int i = 0; i < echoes; ++i) {
    const std::string n = std::to_string(1000 + i);
    cfg << "AREA /bbs/files/echo" << n << "/ TAG" << n << " Echo number " << n << "\r\n";
    // The BBS writes the paths in its own case, and the last records first.
    records.push_back({"Area_" + n, "/BBS/FILES/ECHO" + n});
  }
  std::reverse(records.begin(), records.end());
  const auto image = veldro::tools::BuildAreaDat(records);
  std::ofstream(dir / "AREA.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));

  // A fixed seed on purpose: every run of the benchmark gets the same inbound.
  std::mt19937 random(20261222);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> echoPick(0, echoes - 1), percent(0, 99), size(300, 1500),
      position(0, 2);
  const std::string lines[] = {"Origin 2:280/5\r\n", "From 2:280/5\r\n", "To Sysop, 2:280/1\r\n"};
  for (long f = 0; f < files; ++f) {
    const std::string tag = percent(random) < 90 ? "TAG" + std::to_string(1000 + echoPick(random))
                                                 : "UNKNOWN" + std::to_string(f % 50);
    std::string text;
    const int areaAt = position(random);
    for (int l = 0; l < 3; ++l) {
      if (l == areaAt) text += "Area " + tag + "\r\n";
      text += lines[l];
    }
    text += "File F" + Hex8(static_cast<unsigned>(f)) + ".ZIP\r\nCrc " +
            Hex8(static_cast<unsigned>(random())) + "\r\n";
    const int target = size(random);
    while (static_cast<int>(text.size()) < target - 60) {
      text += "Path 2:280/5 1766390400 Tue Dec 22 06:00:00 2026 UTC\r\nSeenby 2:280/1\r\n";
    }
    text += "Desc A file of the benchmark\r\nPw SECRET\r\n";
    std::ofstream(dir / "inbound" / (Hex8(static_cast<unsigned>(f) * 2654435761u) + ".TIC"),
                  std::ios::binary)
        << text;
  }
  return 0;
}
