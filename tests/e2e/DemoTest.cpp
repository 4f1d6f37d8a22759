// The bundled sample setup gives the run the README shows.
#include <string>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

TEST_F(VeldroRun, BundledDemoUpdatesTheThreeAreasThatGotFiles) {
  std::filesystem::copy(std::string(VELDRO_SOURCE_DIR) + "/examples/demo", dir.path(),
                        std::filesystem::copy_options::recursive);
  const ProgramResult made = RunProgram(MKAREADAT_BINARY, {"areas.txt", "AREA.DAT"}, {dir.path().string(), {}});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const ProgramResult r = Run({"-l", "-iinbound", "-f./FBP"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for inbound/*.TIC . . .\n");
  EXPECT_EQ(r.out,
            "Spawn Command: ./FBP AREA.DAT Games Nodelist Utilities \n"
            "FBP: updating the file base from AREA.DAT\n"
            "FBP:   area Games\n"
            "FBP:   area Nodelist\n"
            "FBP:   area Utilities\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Log(),
            "# <time> VLDR Begin Veldro 3.00\n"
            "# <time> VLDR Search for inbound/*.TIC.\n"
            "# <time> VLDR New Files in Area: GAMES - Games\n"
            "# <time> VLDR New Files in Area: NODELIST - Nodelist\n"
            "# <time> VLDR New Files in Area: UTILS - Utilities\n"
            "# <time> VLDR Spawn Cmd: ./FBP AREA.DAT Games Nodelist Utilities \n"
            "# <time> VLDR Spawn Return Code (0), errno (0)\n"
            "# <time> VLDR End Veldro 3.00\n\n");
}

}  // namespace
}  // namespace veldro::testing
