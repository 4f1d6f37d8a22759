// The order of the areas in the update: by name ignoring case, and echoes
// whose areas have equal names in their TIC.CFG order, whichever that is.
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class UpdateOrder : public VeldroRun {};

// Forty echoes, so that the sort has more than a handful to order (a sort
// that is not stable keeps a few equal names in place by chance), and two
// names taken in turns, each in three spellings.
TEST_F(UpdateOrder, EqualNamesComeInTicCfgOrderInBothDirections) {
  const std::vector<std::string> spellings = {"Games", "apps", "GAMES", "Apps", "games", "APPS"};
  const int echoes = 40;
  std::vector<tools::AreaDatRecordText> records;
  MakeDir("in");
  for (int i = 0; i < echoes; ++i) {
    const std::string tag = "T" + std::to_string(10 + i);
    records.push_back({spellings[static_cast<std::size_t>(i) % spellings.size()], "/bbs/" + tag});
    Write("in/" + tag + ".TIC", TicFileText(tag, tag + ".zip"));
  }
  // AREA.DAT keeps one order; TIC.CFG lists the echoes first to last, then last to first.
  WriteAreaDat(records);

  for (const bool reversed : {false, true}) {
    std::vector<int> ticCfgOrder;
    for (int i = 0; i < echoes; ++i) ticCfgOrder.push_back(reversed ? echoes - 1 - i : i);
    std::string cfg;
    for (const int i : ticCfgOrder) {
      const std::string tag = "T" + std::to_string(10 + i);
      cfg += "AREA /bbs/" + tag + " " + tag + "\r\n";
    }
    Write("TIC.CFG", cfg);

    // The apps first, then the games; within each, TIC.CFG's order.
    std::string newFiles;
    std::string line = "FBP AREA.DAT ";
    for (const int group : {1, 0}) {  // the odd echoes have the apps
      for (const int i : ticCfgOrder) {
        if (i % 2 != group) continue;
        const std::string& name = records[static_cast<std::size_t>(i)].name;
        newFiles +=
            "# <time> VLDR New Files in Area: T" + std::to_string(10 + i) + " - " + name + "\n";
        line += name + " ";
      }
    }
    if (FileExists(Path("VELDRO.LOG"))) Remove("VELDRO.LOG");
    const ProgramResult r = Run({"-iin", "-l", "-bUPDATE.BAT"});
    const std::string label = reversed ? "TIC.CFG last to first" : "TIC.CFG first to last";
    EXPECT_EQ(r.exitCode, 0) << label;
    EXPECT_EQ(ReadText("UPDATE.BAT"), line + "\n") << label;
    EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                     "\n"
                     "# <time> VLDR Search for in" +
                         Sep + "*.TIC.\n" + newFiles +
                         "# <time> VLDR Create Bat/Cmd file: UPDATE.BAT.\n"
                         "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << label;
  }
}

}  // namespace
}  // namespace veldro::testing
