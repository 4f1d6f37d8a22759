// The bundled sample setup gives the run the README shows.
#include <string>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

// Runs the bundled demo as a user would, from its own files: a copy of the demo directory gets its
// AREA.DAT built from areas.txt, then one VELDRO run over it is compared in full, console, exit
// code and log, so a change to the demo's areas or to any of these messages has to be made here
// too.
TEST_F(VeldroRun, BundledDemoUpdatesTheThreeAreasThatGotFiles) {
  // Working on a copy keeps the generated AREA.DAT out of the source tree.
  std::filesystem::copy(BuildPath(VELDRO_SOURCE_DIR "/examples/demo"), dir.path(),
                        std::filesystem::copy_options::recursive);
  const ProgramResult made =
      RunProgram(MKAREADAT_BINARY, {"areas.txt", "AREA.DAT"}, InDirectory(dir.path().string()));
  // Without AREA.DAT the comparisons below would say nothing about VELDRO, so the test stops here
  // and shows the tool's own message.
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The demo's stand-in is a shell script, and a batch file for Windows.
  const std::string fileBase = OnWindows ? "FBP.bat" : "./FBP";
  const ProgramResult r = Run({"-l", "-iinbound", "-f" + fileBase});
  EXPECT_EQ(r.err,
            Banner + "\nReading TIC.CFG . . .\n\nSearching for inbound" + Sep + "*.TIC . . .\n");
  EXPECT_EQ(r.out, "Spawn Command: " + fileBase +
                       " AREA.DAT Games Nodelist Utilities \n"
                       "FBP: updating the file base from AREA.DAT\n"
                       "FBP:   area Games\n"
                       "FBP:   area Nodelist\n"
                       "FBP:   area Utilities\n");
  EXPECT_EQ(r.exitCode, 0);
  // Each pair is the tag and then the area name it led to: UTILS is logged with Utilities, and
  // only the name goes into the command.
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for inbound" +
                       Sep +
                       "*.TIC.\n"
                       "# <time> VLDR New Files in Area: GAMES - Games\n"
                       "# <time> VLDR New Files in Area: NODELIST - Nodelist\n"
                       "# <time> VLDR New Files in Area: UTILS - Utilities\n"
                       "# <time> VLDR Spawn Cmd: " +
                       fileBase +
                       " AREA.DAT Games Nodelist Utilities \n"
                       "# <time> VLDR Spawn Return Code (0), errno (0)\n"
                       "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

}  // namespace
}  // namespace veldro::testing
