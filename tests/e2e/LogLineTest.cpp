// Log lines of every length around the log's stack buffer: a line is made
// there when it fits, and on the heap when it does not; either way the log
// holds it whole, with its line end and nothing after it.
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class LogLines : public VeldroRun {};

// The stamp "# DD Mon HH:MM:SS VLDR " takes 23 of the buffer's 512 bytes,
// so a text of 489 bytes, its line end included, is the first that does not
// fit beside the NUL that ends it.
TEST_F(LogLines, SpawnCmdLinesAroundTheStackBufferAreWhole) {
  const std::string head = "Spawn Cmd: FBP AREA.DAT ";
  const std::size_t areas = 13;
  WriteStandIn("FBP");
  MakeDir("in");
  std::string cfg;
  for (std::size_t i = 0; i < areas; ++i) {
    const std::string tag = "A" + std::to_string(10 + i);
    cfg += "AREA /bbs/" + tag + " " + tag + "\r\n";
    Write("in/" + tag + ".TIC", TicFileText(tag, tag + ".zip"));
  }
  Write("TIC.CFG", cfg);

  for (std::size_t text = 480; text <= 520; ++text) {
    // The names share what the text needs beyond its head and line end; each
    // is followed by a blank. "Area10", "Area11", ... keep them in TIC.CFG order.
    const std::size_t namesBytes = text - head.size() - 1;
    std::vector<tools::AreaDatRecordText> records;
    std::string newFiles;
    std::string command = head;
    for (std::size_t i = 0; i < areas; ++i) {
      const std::size_t length = namesBytes / areas - 1 + (i < namesBytes % areas ? 1 : 0);
      std::string name = "Area" + std::to_string(10 + i);
      name += std::string(length - name.size(), 'x');
      const std::string tag = "A" + std::to_string(10 + i);
      records.push_back({name, "/bbs/" + tag});
      newFiles += "# <time> VLDR New Files in Area: " + tag + " - " + name + "\n";
      command += name + " ";
    }
    ASSERT_EQ(command.size() + 1, text);
    WriteAreaDat(records);
    if (FileExists(Path("VELDRO.LOG"))) Remove("VELDRO.LOG");

    const ProgramResult r = Run({"-iin", "-l"});
    EXPECT_EQ(r.exitCode, 0) << text;
    const std::string raw = Read("VELDRO.LOG");
    EXPECT_EQ(raw.find('\0'), std::string::npos) << "a NUL in the log, text of " << text;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Search for in" +
                         Sep + "*.TIC.\n" + newFiles + "# <time> VLDR " + command +
                         "\n"
                         "# <time> VLDR Spawn Return Code (0), errno (0)\n"
                         "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << "text of " << text << " bytes";
  }
}

}  // namespace
}  // namespace veldro::testing
