// VELDRO writes only its own files: the log never lands on a file the run
// reads and follows no link, and what the console and the log show of the
// data carries no control byte. (The batch file's refusals are with the
// batch file's tests.)
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class OwnFiles : public VeldroRun {
 protected:
  void SetUp() override {
    WriteOneMarkedArea();
    WriteStandIn("FBP");
  }

  // The run ends at the log with the one message, and nothing in the
  // scratch directory is changed, created or removed.
  void ExpectLogRefused(const std::vector<std::string>& arguments, const std::string& name) {
    const std::vector<std::string> before = Listing(dir.path());
    const ProgramResult r = Run(arguments);
    EXPECT_EQ(r.out, "Error opening logfile " + name + "\n") << name;
    EXPECT_EQ(r.err, Banner) << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_EQ(Listing(dir.path()), before) << name << ": changed or created";
  }

  std::string SpawnLog(const std::string& name) const {
    return "# <time> VLDR Begin Veldro " VELDRO_VERSION
           "\n"
           "# <time> VLDR Search for in" +
           Sep +
           "*.TIC.\n"
           "# <time> VLDR New Files in Area: GAMES - " +
           name +
           "\n"
           "# <time> VLDR Spawn Cmd: FBP AREA.DAT " +
           name +
           " \n"
           "# <time> VLDR Spawn Return Code (0), errno (0)\n"
           "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n";
  }
};

// TIC.CFG and AREA.DAT by any name, with the defaults or without, a place
// where a missing one would be created, a name the scan would read, and
// the file-base program, which the log would change.
TEST_F(OwnFiles, LogThatIsAFileTheRunReadsIsRefusedBeforeAnythingIsCreated) {
  MakeDir("sub");
  std::filesystem::create_hard_link(Path("AREA.DAT"), Path("sub/LINKED.DAT"));
  struct Case {
    std::vector<std::string> arguments;
    std::string log;
  };
  std::vector<Case> cases = {
      {{"-lAREA.DAT", "-iin"}, "AREA.DAT"},
      {{"-lTIC.CFG", "-iin"}, "TIC.CFG"},
      {{"-l." + Sep + "AREA.DAT", "-iin"}, "." + Sep + "AREA.DAT"},
      {{"-lsub" + Sep + ".." + Sep + "TIC.CFG"}, "sub" + Sep + ".." + Sep + "TIC.CFG"},
      {{"-lsub" + Sep + "LINKED.DAT", "-iin"}, "sub" + Sep + "LINKED.DAT"},  // a hard link
      {{"-l" + Path("TIC.CFG"), "-tTIC.CFG"}, Path("TIC.CFG")},
      {{"-lmy.cfg", "-tmy.cfg"}, "my.cfg"},  // missing: the log would become it
      {{"-l", "-aVELDRO.LOG"}, "VELDRO.LOG"},
      {{"-lin" + Sep + "run.tic", "-iin"}, "in" + Sep + "run.tic"},
      {{"-lin" + Sep + "G.TIC", "-iin"}, "in" + Sep + "G.TIC"},
      {{"-l." + Sep + "in" + Sep + "New.Tic", "-i." + Sep + "in"},
       "." + Sep + "in" + Sep + "New.Tic"},
      {{"-lrun.TIC"}, "run.TIC"},  // the inbound is the current directory
      // The program as the start finds it: on the PATH, or named with its folder.
      {{"-lFBP" + ExeSuffix, "-iin"}, "FBP" + ExeSuffix},
      {{"-l." + Sep + "FBP" + ExeSuffix, "-iin", "-bUPDATE.BAT"}, "." + Sep + "FBP" + ExeSuffix},
      {{"-lsub" + Sep + ".." + Sep + "FBP" + ExeSuffix, "-f." + Sep + "FBP" + ExeSuffix},
       "sub" + Sep + ".." + Sep + "FBP" + ExeSuffix},
  };
  if (OnWindows) {  // names that differ only in case are one file there
    cases.push_back({{"-larea.dat", "-iin"}, "area.dat"});
  }
  for (const Case& c : cases) ExpectLogRefused(c.arguments, c.log);
}

// Beside them, in the inbound under a name the scan passes over, and under
// the program's name where the start does not look, the log is written.
TEST_F(OwnFiles, LogBesideTheFilesTheRunReadsIsWritten) {
  MakeDir("other");
  for (const std::string& log :
       std::vector<std::string>{"in" + Sep + "notes.txt", "other" + Sep + "run.tic", "TIC.CFG.LOG",
                                "AREA.DAT.TIC", "other" + Sep + "FBP" + ExeSuffix}) {
    const ProgramResult r = Run({"-l" + log, "-iin"});
    EXPECT_EQ(r.exitCode, 0) << log << r.out;
    EXPECT_EQ(Log(log), SpawnLog("Games")) << log;
  }
}

#if !defined(_WIN32)
// A name from AREA.DAT with control bytes, a C1 control written in UTF-8
// among them: the console and the log show them as \xHH, the program and
// the batch file get them as they are. A letter of an 8-bit code page stays.
TEST_F(OwnFiles, ControlBytesOfTheDataAreShownAsHexAndPassedOnRaw) {
  const std::string raw =
      "Ga\x1b"
      "m\x07"
      "es\xc2\x9b"
      "2J\x84";
  const std::string shown = "Ga\\x1Bm\\x07es\\xC2\\x9B2J\x84";
  WriteAreaDat({{raw, "/bbs/games"}});
  ProgramResult r = Run({"-iin", "-l"});
  EXPECT_EQ(r.out, "Spawn Command: FBP AREA.DAT " + shown + " \nstand-in ran with 2 arguments\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("ARGS"), "AREA.DAT\n" + raw + "\n");
  EXPECT_EQ(Log(), SpawnLog(shown));

  Remove("VELDRO.LOG");
  r = Run({"-iin", "-l", "-bUPDATE.SH"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("UPDATE.SH"), "FBP AREA.DAT '" + raw + "' \n");
  EXPECT_NE(Log().find("New Files in Area: GAMES - " + shown + "\n"), std::string::npos) << Log();

  // A path and a file name from outside: the inbound and a .TIC file in it.
  MakeDir("in\x01");
  std::filesystem::create_symlink("/proc/self/mem", Path("in\x01/B\x1b\xc2\x9d.TIC"));
  Remove("VELDRO.LOG");
  r = Run({"-iin\x01", "-l"});
  EXPECT_EQ(r.err, Banner +
                       "\nReading TIC.CFG . . .\n\nSearching for in\\x01/*.TIC . . .\n"
                       "Error opening in\\x01/B\\x1B\\xC2\\x9D.TIC!There wasn't anything to "
                       "do...\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Log(), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                   "\n"
                   "# <time> VLDR Search for in\\x01/*.TIC.\n"
                   "# <time> VLDR Error opening in\\x01/B\\x1B\\xC2\\x9D.TIC!\n"
                   "# <time> VLDR Nothing found to process.\n"
                   "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n");
}

// The log's folder belongs to another user, and the log is a link to a
// file of root's; an area name holds a line of a password file. The link
// is not followed, the file keeps its bytes, and no line of the name gets
// anywhere as a line of its own.
TEST_F(OwnFiles, LogThatIsALinkIsRefusedAndItsTargetKeepsItsBytes) {
  const std::string passwd = "root:x:0:0:root:/root:/bin/sh\n";
  Write("passwd", passwd);
  WriteAreaDat({{"Games\nroot::0:0::/root:/bin/sh", "/bbs/games"}});
  MakeDir("ftn");
  std::filesystem::create_symlink("../passwd", Path("ftn/veldro.log"));
  std::filesystem::create_symlink("../created.log", Path("ftn/dangling.log"));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Path("ftn").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(Path("ftn").c_str(), 0750), 0);
  }
  ExpectLogRefused({"-lftn/veldro.log", "-iin"}, "ftn/veldro.log");
  ExpectLogRefused({"-lftn/dangling.log", "-iin"}, "ftn/dangling.log");
  EXPECT_EQ(Read("passwd"), passwd);
  EXPECT_FALSE(FileExists(Path("created.log")));

  // A log of its own: the name is one line there, its line feed as \x0A.
  const ProgramResult r = Run({"-lftn/own.log", "-iin"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Log("ftn/own.log"), SpawnLog("Games\\x0Aroot::0:0::/root:/bin/sh"));
}

// A FIFO opens only while something reads it: without a reader the run
// ends at once instead of waiting; with one, the reader gets the lines.
TEST_F(OwnFiles, LogThatIsAFifo) {
  ASSERT_EQ(::mkfifo(Path("pipe.log").c_str(), 0600), 0);
  EXPECT_TRUE(EndsSoon(
      [&] {
        ExpectLogRefused({"-lpipe.log", "-iin"}, "pipe.log");
      },
      [&] {
        // A writer that waits for a reader is freed by one.
        const int reader = ::open(Path("pipe.log").c_str(), O_RDONLY);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::close(reader);
      }));

  const int reader = ::open(Path("pipe.log").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProgramResult r = Run({"-lpipe.log", "-iin"});
  EXPECT_EQ(r.exitCode, 0);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_EQ(MaskTimeStamps(text), SpawnLog("Games"));
}

// A file size limit that the log reaches: the line is cut there and every
// later line fails, but the run is not killed (SIGXFSZ is ignored): it goes
// on to write its batch file and ends with 1.
TEST_F(OwnFiles, LogThatReachesTheFileSizeLimitEndsTheRunWith1) {
  // The limit cuts the third line inside its text, after its time stamp.
  const std::string begin = " VLDR Begin Veldro " VELDRO_VERSION "\n";
  const std::string search = " VLDR Search for in/*.TIC.\n";
  const std::string cut = " VLDR New Fil";
  const std::size_t stamped = std::string("# 01 Jan 00:00:00").size();
  const std::size_t limit = 4096;
  const std::string earlier(limit - 3 * stamped - begin.size() - search.size() - cut.size(), 'x');
  Write("run.log", earlier);
  ProgramOptions options = InDirectory(dir.path().string());
  options.fileSizeLimit = static_cast<long>(limit);
  const ProgramResult r = RunProgram(VELDRO_BINARY, {"-lrun.log", "-iin", "-bUPDATE.SH"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Read("UPDATE.SH"), "FBP AREA.DAT Games \n");
  const std::string log = Read("run.log");
  ASSERT_EQ(log.size(), limit);
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  EXPECT_EQ(MaskTimeStamps(log.substr(earlier.size())),
            "# <time>" + begin + "# <time>" + search + "# <time>" + cut);
}
#endif

}  // namespace
}  // namespace veldro::testing
