// The batch file is replaced whole, never written through a link, and
// never one of the files the run reads or logs to.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VeldroRun.h"

#if !defined(_WIN32)
#include "OwnNodes.h"
#endif

namespace veldro::testing {
namespace {

class BatchFile : public VeldroRun {
 protected:
  void SetUp() override { WriteOneMarkedArea(); }

  std::set<std::string> Names(const std::string& folder = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  // A run that refuses to write `name`: its message, its log line, exit 1.
  void ExpectRefused(const ProgramResult& r, const std::string& name, const std::string& log) {
    EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in" + Sep +
                         "*.TIC . . .\nError: Unable to write batch file " + name + "\n")
        << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_NE(MaskTimeStamps(TextLines(log, FileLineEnd))
                  .find("# <time> VLDR Unable to write " + name +
                        "!\n# <time> VLDR End Veldro " VELDRO_VERSION "\n\n"),
              std::string::npos)
        << name << "\n"
        << log;
  }
};

#if !defined(_WIN32)
// sh reads the first word as the command's name only when it is no
// assignment and no reserved word: such a program word is quoted.
TEST_F(BatchFile, ProgramWordShWouldReadAsSyntaxIsQuoted) {
  for (const std::string& program : {std::string("if"), std::string("A=B")}) {
    const ProgramResult r = Run({"-iin", "-f" + program, "-bout.sh"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("out.sh"), "'" + program + "' AREA.DAT Games \n");
  }
}
#endif

TEST_F(BatchFile, NewFileAndNoOtherFileLeftBehind) {
  const std::set<std::string> before = Names();
  ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
  std::set<std::string> expected = before;
  expected.insert("UPDATE.BAT");
  EXPECT_EQ(Names(), expected);

  Write("UPDATE.BAT", "old command\n");
  r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.BAT"), "FBP AREA.DAT Games \n");
  EXPECT_EQ(Names(), expected);
}

// TIC.CFG, AREA.DAT and the open log, by whatever name, the program the
// start would find, and a .TIC file of the inbound, there or not: the run
// ends as for a batch file that cannot be written, and each is as it was.
TEST_F(BatchFile, InputsTheLogAndTheProgramAreNeverTheBatchFile) {
  MakeDir("sub");
  std::filesystem::create_hard_link(Path("AREA.DAT"), Path("sub/LINKED.DAT"));
  WriteStandIn("FBP");
  struct Case {
    std::string batch;
    std::string ticCfg = "TIC.CFG";
    std::string areaDat = "AREA.DAT";
    std::string log = "VELDRO.LOG";
    std::string program = "FBP";  // FBP is found along PATH, in the scratch directory
  };
  const std::string program = "." + Sep + "FBP" + ExeSuffix;
  const std::string up = "sub" + Sep + ".." + Sep;
  std::vector<Case> cases = {
      {"AREA.DAT"},
      {"." + Sep + "AREA.DAT"},
      {Path("AREA.DAT")},
      {"sub" + Sep + "LINKED.DAT"},  // a hard link
      {up + "AREA.DAT", "TIC.CFG", Path("AREA.DAT")},
      {"TIC.CFG"},
      {"TIC.CFG", up + "TIC.CFG"},
      {"VELDRO.LOG"},
      {"." + Sep + "run.log", "TIC.CFG", "AREA.DAT", "run.log"},
      {program, "TIC.CFG", "AREA.DAT", "VELDRO.LOG", program},
      {Path("FBP" + ExeSuffix)},
      {"in" + Sep + "G.TIC"},
      {"in" + Sep + "next.tic"},
  };
  if (OnWindows) {  // names that differ only in case are one file there
    cases.push_back({"area.dat"});
    cases.push_back({"RUN.LOG", "TIC.CFG", "AREA.DAT", "run.log"});
  }
  for (const Case& c : cases) {
    std::filesystem::remove(Path(c.log));
    const std::vector<std::string> before = Listing(dir.path());
    const ProgramResult r = Run({"-iin", "-b" + c.batch, "-t" + c.ticCfg, "-a" + c.areaDat,
                                 "-l" + c.log, "-f" + c.program});
    EXPECT_EQ(r.err, Banner + "\nReading " + c.ticCfg + " . . .\n\nSearching for in" + Sep +
                         "*.TIC . . .\nError: Unable to write batch file " + c.batch + "\n")
        << c.batch;
    EXPECT_EQ(r.exitCode, 1) << c.batch;
    EXPECT_EQ(Log(c.log), "# <time> VLDR Begin Veldro " VELDRO_VERSION
                          "\n"
                          "# <time> VLDR Search for in" +
                              Sep +
                              "*.TIC.\n"
                              "# <time> VLDR New Files in Area: GAMES - Games\n"
                              "# <time> VLDR Unable to write " +
                              c.batch +
                              "!\n"
                              "# <time> VLDR End Veldro " VELDRO_VERSION "\n\n")
        << c.batch;
    Remove(c.log);
    EXPECT_EQ(Listing(dir.path()), before) << c.batch;
  }
}

#if defined(_WIN32)
// A device name is no file of its own, in any spelling.
TEST_F(BatchFile, DevicesAtThePathAreLeftAlone) {
  const std::set<std::string> before = Names();
  for (const std::string name : {"NUL", "nul", "\\\\.\\NUL"}) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run({"-iin", "-l", "-b" + name});
    ExpectRefused(r, name, Read("VELDRO.LOG"));
  }
  std::set<std::string> expected = before;
  expected.insert("VELDRO.LOG");
  EXPECT_EQ(Names(), expected);
}
#else
TEST_F(BatchFile, LinksFifosAndDevicesAtThePathAreLeftAlone) {
  Write("target.txt", "keep me\n");
  MakeDir("links");
  std::filesystem::create_symlink("../target.txt", Path("links/TO_FILE.BAT"));
  std::filesystem::create_symlink("../nowhere.txt", Path("links/DANGLING.BAT"));
  std::filesystem::create_symlink("../in", Path("links/TO_FOLDER.BAT"));
  ASSERT_EQ(::mkfifo(Path("links/FIFO.BAT").c_str(), 0644), 0);
  std::vector<std::string> names = {"links/TO_FILE.BAT", "links/DANGLING.BAT",
                                    "links/TO_FOLDER.BAT", "links/FIFO.BAT"};
  // A null device of the case's own: a fault here must not replace the machine's.
  const std::string noDevice = MakeDevice(Path("links/NULL.BAT"), NullDevice);
  if (noDevice.empty()) names.push_back("links/NULL.BAT");
  const std::set<std::string> before = Names(), linksBefore = Names("links");
  for (const std::string& name : names) {
    std::filesystem::remove(Path("VELDRO.LOG"));
    const ProgramResult r = Run({"-iin", "-l", "-b" + name});  // a hang here: the FIFO was opened
    ExpectRefused(r, name, Read("VELDRO.LOG"));
    EXPECT_EQ(Read("target.txt"), "keep me\n") << name;
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere.txt"))) << name;
    EXPECT_EQ(Names("links"), linksBefore) << name;
    EXPECT_EQ(Names("in"), std::set<std::string>{"G.TIC"}) << name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Path("links/TO_FILE.BAT")));
  EXPECT_TRUE(std::filesystem::is_fifo(Path("links/FIFO.BAT")));
  std::set<std::string> expected = before;
  expected.insert("VELDRO.LOG");
  EXPECT_EQ(Names(), expected);
  if (!noDevice.empty()) GTEST_SKIP() << "the links and the FIFO pass; no device row: " << noDevice;
  EXPECT_TRUE(std::filesystem::is_character_file(Path("links/NULL.BAT")));
}

struct ModeCase {
  int oldMode;  // -1: no old file
  int umask;
  unsigned expected;
};

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777u;
}

TEST_F(BatchFile, PermissionBitsAreTheOldFilesLessTheUmask) {
  const std::vector<ModeCase> cases = {
      {0750, 022, 0750}, {0700, 0, 0700}, {0666, 077, 0600}, {-1, 022, 0644}, {-1, 027, 0640}};
  const std::set<std::string> before = Names();
  for (const ModeCase& c : cases) {
    std::filesystem::remove(Path("UPDATE.BAT"));
    if (c.oldMode >= 0) {
      Write("UPDATE.BAT", "old command\n");
      ASSERT_EQ(::chmod(Path("UPDATE.BAT").c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    ProgramOptions options = InDirectory(dir.path().string());
    options.umask = c.umask;
    const ProgramResult r = RunProgram(VELDRO_BINARY, {"-iin", "-bUPDATE.BAT"}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ModeOf(Path("UPDATE.BAT")), c.expected) << std::oct << c.oldMode << " " << c.umask;
    EXPECT_EQ(Read("UPDATE.BAT"), "FBP AREA.DAT Games \n");
    std::set<std::string> expected = before;
    expected.insert("UPDATE.BAT");
    EXPECT_EQ(Names(), expected) << "a file left behind";
  }
}

// A script that has the old batch file open reads it whole while the new
// one takes its name.
TEST_F(BatchFile, AReaderOfTheOldFileKeepsReadingItWhole) {
  const std::string old = "old command " + std::string(10000, 'x') + "\n";
  Write("UPDATE.BAT", old);
  std::ifstream reader(Path("UPDATE.BAT"), std::ios::binary);
  const ProgramResult r = Run({"-iin", "-bUPDATE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  const std::string seen((std::istreambuf_iterator<char>(reader)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, old);
  EXPECT_EQ(Read("UPDATE.BAT"), "FBP AREA.DAT Games \n");
}

// A file size limit in the middle of a long batch line: the write fails
// (VELDRO ignores SIGXFSZ), the old batch file is still whole, no new file
// stays, and the run says so and ends with 1.
TEST_F(BatchFile, FileSizeLimitMidLineLeavesTheOldFileWhole) {
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  for (int i = 0; i < 450; ++i) {
    const std::string n = std::to_string(1000 + i);
    cfg += "AREA /bbs/a" + n + " A" + n + "\r\n";
    records.push_back({"Area_with_a_name_of_many_letters_" + n, "/bbs/a" + n});
    Write("in/A" + n + ".TIC", TicFileText("A" + n, n + ".zip"));
  }
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);
  Write("UPDATE.BAT", "old command\n");
  // The same run without a limit: the line is far longer than the limit.
  ProgramResult r = Run({"-iin", "-bWHOLE.BAT"});
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_GT(Read("WHOLE.BAT").size(), 16000u);

  Remove("WHOLE.BAT");
  const std::set<std::string> before = Names();
  ProgramOptions options = InDirectory(dir.path().string());
  options.fileSizeLimit = 4096;
  r = RunProgram(VELDRO_BINARY, {"-iin", "-bUPDATE.BAT"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Banner +
                       "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n"
                       "Error: Unable to write batch file UPDATE.BAT\n");
  EXPECT_EQ(Read("UPDATE.BAT"), "old command\n");
  EXPECT_EQ(Names(), before) << "a file left behind";
}

// A writable batch file in a folder that takes no new file is rewritten in
// place, as the same file; a link there is still left alone.
TEST_F(BatchFile, WritableFileInAReadOnlyFolder) {
  MakeDir("ro");
  Write("ro/UPDATE.BAT", "old command\n");
  Write("ro/target.txt", "keep me\n");
  std::filesystem::create_symlink("target.txt", Path("ro/LINK.BAT"));
  ::chmod(Path("ro/UPDATE.BAT").c_str(), 0666);
  ::chmod(Path("ro/target.txt").c_str(), 0666);
  ::chmod(Path("ro").c_str(), 0555);
  struct stat before {};
  ::stat(Path("ro/UPDATE.BAT").c_str(), &before);

  // Root writes into any folder: the run is made as nobody, of a copy nobody can reach.
  const ProgramCopy veldro(BuildPath(VELDRO_BINARY));
  auto run = [&](const std::string& batch) {
    std::vector<std::string> arguments = {"-iin", "-b" + batch};
    if (::geteuid() != 0) return Run(arguments);
    arguments.insert(arguments.begin(),
                     {"--reuid=65534", "--regid=65534", "--clear-groups", veldro.path()});
    return RunProgram("/usr/bin/setpriv", arguments, InDirectory(dir.path().string()));
  };
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "root without setpriv writes into any folder";

  ProgramResult r = run("ro/UPDATE.BAT");
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("ro/UPDATE.BAT"), "FBP AREA.DAT Games \n");
  struct stat after {};
  ::stat(Path("ro/UPDATE.BAT").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Names("ro"), (std::set<std::string>{"UPDATE.BAT", "LINK.BAT", "target.txt"}));

  r = run("ro/LINK.BAT");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Read("ro/target.txt"), "keep me\n");
  r = run("ro/NEW.BAT");  // no file to rewrite
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Names("ro"), (std::set<std::string>{"UPDATE.BAT", "LINK.BAT", "target.txt"}));
}

// Runs at once in a folder that takes no new file take turns: an in-place
// write, made as nobody, waits while another process holds the batch file's
// lock, and then writes its line alone.
TEST_F(BatchFile, InPlaceWriteWaitsWhileAnotherHoldsTheLock) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root: the run is made as nobody, in a folder nobody cannot write";
  }
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  MakeDir("ro");
  Write("ro/UPDATE.BAT", "an old command that is longer than the new one\n");
  ::chmod(Path("ro/UPDATE.BAT").c_str(), 0666);
  ::chmod(Path("ro").c_str(), 0555);
  const int other = ::open(Path("ro/UPDATE.BAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  const ProgramCopy copy(BuildPath(VELDRO_BINARY));
  RunningProgram veldro = StartProgram(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", copy.path(), "-iin", "-bro/UPDATE.BAT"},
      InDirectory(dir.path().string()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Read("ro/UPDATE.BAT"), "an old command that is longer than the new one\n")
      << "written while another held the lock";
  // Still there, waiting: not a process that has ended.
  std::ifstream stat("/proc/" + std::to_string(veldro.Id()) + "/stat");
  std::string pid, command, state;
  stat >> pid >> command >> state;
  EXPECT_EQ(state, "S") << "VELDRO is not waiting";
  ::close(other);

  const ProgramResult r = veldro.Finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("ro/UPDATE.BAT"), "FBP AREA.DAT Games \n");
  EXPECT_EQ(Names("ro"), (std::set<std::string>{"UPDATE.BAT"}));
}
#endif

}  // namespace
}  // namespace veldro::testing
