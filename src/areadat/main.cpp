// mkareadat [-rLENGTH] DESCRIPTION OUTPUT
// Writes an AREA.DAT from a text file of 'name|path' lines ('#' starts a comment).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "areadat/AreaDatWriter.h"

namespace {

constexpr char Usage[] =
    "usage: mkareadat [-rLENGTH] DESCRIPTION OUTPUT  (LENGTH 478..65535, default 1120)\n"
    "Writes the AREA.DAT OUTPUT from DESCRIPTION, a text file of one file area a line:\n"
    "  NAME|PATH     the area's name (at most 39 characters) and the directory of\n"
    "                its files (at most 79), as VELDRO pairs it with TIC.CFG\n"
    "A line that is empty or starts with '#' is passed over. For example:\n"
    "  # name|file path\n"
    "  Utilities|/bbs/files/util\n"
    "  Games|/bbs/files/games\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::cout << Usage;
    return 0;
  }
  int first = 1;
  unsigned long recordLength = veldro::tools::DefaultRecordLength;
  // The option counts only as the first argument; a bare -r parses as 0, which the range check
  // below refuses.
  if (argc > 1 && std::string(argv[1]).rfind("-r", 0) == 0) {
    recordLength = std::strtoul(argv[1] + 2, nullptr, 10);
    first = 2;
  }
  // The path field ends at 398 + 80 = 478, so a shorter record would let it run into the next one;
  // 65535 is the most two length bytes hold.
  if (argc - first != 2 || recordLength < 478 || recordLength > 65535) {
    std::cerr << Usage;
    return 2;
  }
  std::ifstream description(argv[first]);
  if (!description) {
    std::cerr << "mkareadat: cannot read " << argv[first] << "\n";
    return 1;
  }
  std::vector<veldro::tools::AreaDatRecordText> records;
  std::string line;
  while (std::getline(description, line)) {
    // getline takes off only the LF, so a CR LF file would otherwise leave a CR at the end of each
    // path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) {
      std::cerr << "mkareadat: line without '|': " << line << "\n";
      return 1;
    }
    // Splits at the first bar and trims nothing: 'A|b|c' gives 'A' and 'b|c'.
    records.push_back({line.substr(0, bar), line.substr(bar + 1)});
  }
  const auto image = veldro::tools::BuildAreaDat(records, static_cast<std::uint16_t>(recordLength));
  // Opened, and so truncated, only after every line has parsed: a bad line leaves an existing
  // OUTPUT untouched.
  std::ofstream output(argv[first + 1], std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
  // Closing flushes what is still buffered, so the check below also sees a write that fails only
  // then.
  output.close();
  if (!output) {
    std::cerr << "mkareadat: cannot write " << argv[first + 1] << "\n";
    return 1;
  }
  return 0;
}
