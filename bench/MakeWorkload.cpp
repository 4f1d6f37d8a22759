// make_workload DIR small FILES [ECHOES]
// make_workload DIR long FILES
// make_workload DIR huge MEGABYTES
// make_workload DIR areadat RECORDS
// make_workload DIR unpaired RECORDS there|missing
// make_workload DIR arealines LINES
// make_workload DIR unknowntags LINES
// make_workload DIR longline MEGABYTES
// Writes a TIC.CFG of ECHOES echoes (default 499), an AREA.DAT whose records
// pair with them, and an inbound/ of .TIC files:
//   small     FILES files of the shape a TIC processor leaves: 300 to 1,500
//             bytes, CR LF, the Area line among the first lines, nine in ten
//             naming a configured echo;
//   long      FILES files of about 64 KB, a widely spread echo: 3,000 Seenby
//             and 200 Path lines each;
//   huge      one file of MEGABYTES MB of the same lines;
//   areadat   no .TIC file, and an AREA.DAT of RECORDS records of 1,120
//             bytes whose last 499 pair with the echoes;
//   unpaired  the same, but the first echo's directory is unpaired/, which
//             no record names: it is there (a directory of its own) or
//             missing. The other records name directories in BBS/LOCAL/,
//             which is there, though they are not;
//   arealines    one file of LINES lines 'Area TAG1000', LF, a configured echo;
//   unknowntags  one file of LINES lines 'Area U0000000' and on, LF, each tag
//                another and none configured;
//   longline     one file of MEGABYTES MB without a line end: 'Area TAG1000 '
//                over and over.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "areadat/AreaDatWriter.h"

namespace {

std::string Hex8(unsigned value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string EchoNumber(int echo) {
  return std::to_string(1000 + echo);
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// TIC.CFG of `echoes` echoes, and AREA.DAT: `others` records that pair with
// nothing, their paths in `othersIn`, then one record per echo, the last
// echo first. With `firstEchoIn`, the first echo's directory is that one.
void WriteConfiguration(const std::filesystem::path& dir, int echoes, long others,
                        const std::string& othersIn = "/BBS/LOCAL/",
                        const std::string& firstEchoIn = "") {
  std::string cfg = "; benchmark TIC.CFG\r\nNET 280\r\nNODE 1\r\nZONE 2\r\n";
  std::vector<veldro::tools::AreaDatRecordText> records;
  records.reserve(static_cast<std::size_t>(others) + static_cast<std::size_t>(echoes));
  for (long i = 0; i < others; ++i) {
    const std::string n = std::to_string(100000 + i);
    records.push_back({"Local_" + n, std::string(othersIn).append("AREA").append(n)});
  }
  for (int i = 0; i < echoes; ++i) {
    const std::string n = EchoNumber(i);
    cfg.append("AREA ").append(i == 0 && !firstEchoIn.empty() ? firstEchoIn
                                                              : "/bbs/files/echo" + n + "/");
    cfg.append(" TAG").append(n).append(" Echo number ").append(n).append("\r\n");
  }
  // The BBS writes the paths in its own case.
  for (int i = echoes - 1; i >= 0; --i) {
    const std::string n = EchoNumber(i);
    records.push_back({"Area_" + n, "/BBS/FILES/ECHO" + n});
  }
  WriteFile(dir / "TIC.CFG", cfg);
  const auto image = veldro::tools::BuildAreaDat(records);
  WriteFile(dir / "AREA.DAT",
            std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

std::filesystem::path TicPath(const std::filesystem::path& dir, long file) {
  return dir / "inbound" / (Hex8(static_cast<unsigned>(file) * 2654435761u) + ".TIC");
}

const char* const PathLine = "Path 2:280/5 1766390400 Tue Dec 22 06:00:00 2026 UTC\r\n";

void WriteSmallInbound(const std::filesystem::path& dir, long files, int echoes) {
  // A fixed seed on purpose: every run of the benchmark gets the same inbound.
  std::mt19937 random(20261222);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> echoPick(0, echoes - 1), percent(0, 99), size(300, 1500),
      position(0, 2);
  const std::string lines[] = {"Origin 2:280/5\r\n", "From 2:280/5\r\n", "To Sysop, 2:280/1\r\n"};
  for (long f = 0; f < files; ++f) {
    const std::string tag = percent(random) < 90 ? "TAG" + EchoNumber(echoPick(random))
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
      text += PathLine;
      text += "Seenby 2:280/1\r\n";
    }
    text += "Desc A file of the benchmark\r\nPw SECRET\r\n";
    WriteFile(TicPath(dir, f), text);
  }
}

// A .TIC file of a widely spread echo: the keyword lines, then `seenBy`
// Seenby lines and `paths` Path lines, CR LF.
std::string LongTic(const std::string& tag, long file, long seenBy, long paths) {
  std::string text = "Area " + tag + "\r\nOrigin 2:280/5\r\nFrom 2:280/5\r\nFile F" +
                     Hex8(static_cast<unsigned>(file)) +
                     ".ZIP\r\nDesc A file of the benchmark\r\nCrc 1A2B3C4D\r\n";
  text.reserve(static_cast<std::size_t>(seenBy) * 20 + static_cast<std::size_t>(paths) * 56 + 256);
  for (long s = 0; s < seenBy; ++s) {
    text += "Seenby " + std::to_string(1 + s % 4) + ":" + std::to_string(100 + s % 900) + "/" +
            std::to_string(s % 1000) + "\r\n";
  }
  for (long p = 0; p < paths; ++p) text += PathLine;
  text += "Pw SECRET\r\n";
  return text;
}

// One .TIC file of `lines` lines, each what `line` makes of its number.
template <typename Line>
void WriteLines(const std::filesystem::path& path, long lines, Line&& line) {
  std::ofstream out(path, std::ios::binary);
  for (long l = 0; l < lines; ++l) out << line(l);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: make_workload DIR small FILES [ECHOES] | long FILES | huge MEGABYTES |"
                 " areadat RECORDS | unpaired RECORDS there|missing | arealines LINES |"
                 " unknowntags LINES | longline MEGABYTES\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::string kind = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  std::filesystem::create_directories(dir / "inbound");
  if (kind == "small") {
    const int echoes = argc > 4 ? static_cast<int>(std::strtol(argv[4], nullptr, 10)) : 499;
    WriteConfiguration(dir, echoes, 0);
    WriteSmallInbound(dir, count, echoes);
  } else if (kind == "long") {
    WriteConfiguration(dir, 499, 0);
    for (long f = 0; f < count; ++f) {
      WriteFile(TicPath(dir, f),
                LongTic("TAG" + EchoNumber(static_cast<int>(f % 499)), f, 3000, 200));
    }
  } else if (kind == "huge") {
    WriteConfiguration(dir, 499, 0);
    // One Seenby line is about 18 bytes.
    WriteFile(TicPath(dir, 0), LongTic("TAG1000", 0, count * 1024 * 1024 / 18, 200));
  } else if (kind == "areadat") {
    WriteConfiguration(dir, 499, count - 499);
  } else if (kind == "unpaired" && argc > 4) {
    const bool there = std::string_view(argv[4]) == "there";
    WriteConfiguration(dir, 499, count - 499, "BBS/LOCAL/", "unpaired/");
    std::filesystem::create_directories(dir / "BBS" / "LOCAL");
    if (there) std::filesystem::create_directories(dir / "unpaired");
  } else if (kind == "arealines") {
    WriteConfiguration(dir, 499, 0);
    WriteLines(TicPath(dir, 0), count, [](long) { return "Area TAG1000\n"; });
  } else if (kind == "unknowntags") {
    WriteConfiguration(dir, 499, 0);
    WriteLines(TicPath(dir, 0), count, [](long l) {
      char line[32];
      std::snprintf(line, sizeof line, "Area U%07ld\n", l);
      return std::string(line);
    });
  } else if (kind == "longline") {
    WriteConfiguration(dir, 499, 0);
    const std::string_view words = "Area TAG1000 ";
    WriteLines(TicPath(dir, 0), count * 1024 * 1024 / static_cast<long>(words.size()),
               [words](long) { return words; });
  } else {
    std::fprintf(stderr, "make_workload: no workload kind %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
