// veldro-after-session on Windows, the real program end to end: the spool
// flow and the toss flow with the stand-in TIC processor (its toss run by
// the kit through cmd.exe), the queue across runs, inbounds listed with ';',
// names that the ANSI code page cannot write, copies still held open,
// veldro.conf as a Windows sysop writes it, and the real htick.exe where
// HTICK_WINDOWS_BIN names a folder that holds one.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

namespace fs = std::filesystem;

// Every setting of the kit: each run takes them out of its environment, so
// that the test's veldro.conf alone sets them.
const char* const KitSettingNames[] = {
    "VELDRO",       "VELDRO_CHECK", "VELDRO_TICCFG", "VELDRO_AREADAT",   "VELDRO_INBOUND",
    "VELDRO_FBP",   "VELDRO_LOG",   "VELDRO_WORK",   "VELDRO_LOCK_WAIT", "VELDRO_TOSS",
    "VELDRO_SPOOL", "VELDRO_PATH",  "MAXIMUS"};
const char* const TossKnobs[] = {"TICKSTANDIN_CONFIG", "TICKSTANDIN_DELAY_MS",
                                 "TICKSTANDIN_WRITE_DELAY_MS", "TICKSTANDIN_EXIT"};

// The summary line's count of the toss flow's .TIC files that the
// processor left in the inbound.
const std::string Waiting = "waiting for their files: ";

// One line of the kit's on stderr.
std::string MessageText(const std::string& text) {
  return "veldro-after-session: " + text + "\n";
}

// `text` with the rest of the line after `prefix` as "<reason>".
std::string WithoutReason(std::string text, const std::string& prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return text;
  const std::size_t from = at + prefix.size();
  return text.replace(from, text.find('\n', from) - from, "<reason>");
}

// The folder's names in order, each as UTF-8, so that a name outside the
// ANSI code page is listed as it is.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `value` as --settings writes it and veldro.conf reads it back.
std::string ConfQuoted(const std::string& value) {
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// `value` in double quotes as a sysop writes a Windows path there: each
// backslash single, except where the quotes would read it with the next
// character as an escape (\" \\ \` \$), or before the closing quote.
std::string SysopQuoted(const std::string& value) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const char next = i + 1 < value.size() ? value[i + 1] : '"';
    if (c == '"' || c == '$' || c == '`' ||
        (c == '\\' && (next == '"' || next == '\\' || next == '$' || next == '`'))) {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

// A file the test holds open, as a processor holds a copy it still writes.
class HeldFile {
 public:
  HeldFile(const fs::path& path, DWORD access, DWORD sharing, DWORD disposition)
      : handle_(::CreateFileW(path.wstring().c_str(), access, sharing, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { Close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Write(const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) != 0 &&
           written == bytes.size();
  }
  // The whole file locked, as the kit locks its lock file.
  bool Lock() {
    OVERLAPPED whole{};
    return ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                        MAXDWORD, &whole) != 0;
  }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

class AfterSessionWindows : public VeldroRun {
 protected:
  void SetUp() override {
    // GAMES and UTIL fill areas of AREA.DAT; HOLD is an echo of TIC.CFG
    // whose files no area lists (a pass-through echo).
    Write("TIC.CFG",
          "AREA C:\\FILES\\GAMES GAMES\r\nAREA C:\\FILES\\UTIL UTIL\r\n"
          "AREA C:\\FILES\\HOLD HOLD\r\n");
    WriteAreaDat({{"Games", "C:\\FILES\\GAMES"}, {"Utilities", "C:\\FILES\\UTIL\\"}});
    for (const char* folder : {"in", "spool", "work", "bbs"}) MakeDir(folder);
    fs::copy_file(BuildPath(STANDIN_BINARY), dir.path() / "bbs" / "fbp.exe");
    Set("VELDRO_TICCFG", Path("TIC.CFG"));
    Set("VELDRO_AREADAT", Path("AREA.DAT"));
    Set("VELDRO_FBP", Path("bbs\\fbp.exe"));
    Set("VELDRO_LOG", "");
    Set("VELDRO_WORK", Path("work"));
  }

  void TearDown() override {
    // A file left read-only would keep the scratch folder from going.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
      ::SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  // A setting for veldro.conf, written NAME='value' (single quotes keep a
  // Windows path as it stands); a later Set of the name replaces it.
  void Set(const std::string& name, const std::string& value) {
    for (auto& setting : settings_) {
      if (setting.first == name) {
        setting.second = value;
        return;
      }
    }
    settings_.emplace_back(name, value);
  }

  // veldro.conf as the test wrote it by hand: Set no longer writes it.
  void WriteConf(const std::string& text) {
    confByHand_ = true;
    Write("veldro.conf", text);
  }

  // One run, with veldro.conf as the only source of the settings.
  ProgramResult Kit(const std::vector<std::string>& arguments = {},
                    const std::map<std::string, std::string>& knobs = {}) {
    if (!confByHand_) {
      std::string conf = "# veldro.conf of the test\n";
      for (const auto& [name, value] : settings_) conf += name + "='" + value + "'\n";
      Write("veldro.conf", conf);
    }
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    for (const char* name : KitSettingNames) options.environment[name] = "";
    for (const char* knob : TossKnobs) options.environment[knob] = "";
    options.environment["VELDRO_CONF"] = Path("veldro.conf");
    options.environment["TICKSTANDIN_LOG"] = Path("toss.log");
    for (const auto& [knob, value] : knobs) options.environment[knob] = value;
    return RunProgram(AFTER_SESSION_BINARY, arguments, options);
  }

  // The stand-in processor's fidoconfig: its inbounds (full paths), the
  // areas it tosses into, and a SaveTic copy of every .TIC file into
  // `saveTic` unless it is empty.
  void WriteProcessorConfig(const std::vector<std::string>& inbounds, const std::string& saveTic) {
    const char* keywords[] = {"Inbound", "ProtInbound", "LocalInbound"};
    std::string config;
    for (std::size_t i = 0; i < inbounds.size() && i < std::size(keywords); ++i) {
      config += std::string(keywords[i]) + " " + inbounds[i] + "\r\n";
    }
    config += "FileArea GAMES " + Path("files\\games") + "\r\nFileArea UTIL " +
              Path("files\\util") + "\r\nFileArea HOLD passthrough\r\n";
    if (!saveTic.empty()) config += "SaveTic * " + saveTic + "\r\n";
    Write("fido.cfg", config);
  }

  // The toss command line, as a sysop writes it for cmd.exe.
  std::string TossLine() const {
    return "\"" + BuildPath(TICKSTANDIN_BINARY) + "\" -c \"" + Path("fido.cfg") + "\" toss";
  }

  // The spool flow on `spool` (a full path; by default the scratch folder's),
  // with the processor's toss run first or not.
  void SpoolFlow(bool withToss, const std::string& spool = "") {
    const std::string folder = spool.empty() ? Path("spool") : spool;
    Set("VELDRO_SPOOL", folder);
    if (withToss) Set("VELDRO_TOSS", TossLine());
    WriteProcessorConfig({Path("in")}, folder);
  }

  // The toss flow on these inbounds (full paths; by default the scratch folder's "in").
  void TossFlow(std::vector<std::string> inbounds = {}) {
    if (inbounds.empty()) inbounds.push_back(Path("in"));
    std::string list;
    for (const std::string& inbound : inbounds) list += (list.empty() ? "" : ";") + inbound;
    Set("VELDRO_INBOUND", list);
    Set("VELDRO_TOSS", TossLine());
    WriteProcessorConfig(inbounds, "");
  }

  // A .TIC file for `tag` that names `file`, in `folder`, and the file
  // beside it unless it is still on its way.
  void Arrive(const std::string& folder, const std::string& tic, const std::string& tag,
              const std::string& file, bool fileToo = true) {
    const fs::path at = dir.path() / folder;  // a full path stays as it is
    WriteFile((at / tic).string(), TicFileText(tag, file));
    if (fileToo) WriteFile((at / file).string(), "the file " + file + "\r\n");
  }

  // What the file-base program was given, and it gone for the next run;
  // "not run" when it did not run.
  std::string TakeArgs() {
    if (!FileExists(Path("bbs\\ARGS"))) return "not run";
    std::string args = Read("bbs\\ARGS");
    Remove("bbs\\ARGS");
    return args;
  }
  std::string ArgsFor(const std::string& areas) const { return Path("AREA.DAT") + "\n" + areas; }

  std::vector<std::string> Folder(const std::string& name) const {
    return Names(dir.path() / name);
  }

  std::vector<std::pair<std::string, std::string>> settings_;
  bool confByHand_ = false;
};

using Strings = std::vector<std::string>;

// Spool flow with the kit's toss: the processor copies each .TIC file it
// tossed into the spool; the kit takes the copies into its queue, has the
// file base updated for their areas, and each copy goes.
TEST_F(AfterSessionWindows, SpoolFlowRunsTheTossThenUpdatesTheAreasOfItsCopies) {
  SpoolFlow(true);
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  Arrive("in", "H.TIC", "HOLD", "h.zip");
  Arrive("in", "U.TIC", "UTIL", "u.zip");
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 3; areas updated: Games, Utilities; paired "
                        "with no area: HOLD; failed: none"));
  EXPECT_EQ(r.out, "stand-in ran with 3 arguments\n");
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  const std::string spool = Path("spool");
  EXPECT_EQ(Read("toss.log"), "saved G.TIC " + spool + "\ntossed G.TIC GAMES\nsaved H.TIC " +
                                  spool + "\ntossed H.TIC HOLD\nsaved U.TIC " + spool +
                                  "\ntossed U.TIC UTIL\n");
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Folder("files\\games"), Strings{"g.zip"});
  EXPECT_EQ(Folder("spool"), Strings{});
  EXPECT_EQ(Folder("work"), (Strings{"intake", "lock", "queue", "unpaired"}));
  EXPECT_EQ(Folder("work\\queue"), Strings{});
  EXPECT_EQ(Folder("work\\unpaired"), Strings{});

  // Nothing came: the toss runs, nothing is updated, nothing is said.
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(TakeArgs(), "not run");
}

// Toss flow: the kit links the inbound's .TIC files into its queue before
// the toss, and the toss shows which were tossed.
TEST_F(AfterSessionWindows, TossFlowUpdatesTheAreasOfWhatTheTossTook) {
  TossFlow();
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  Arrive("in", "U.TIC", "UTIL", "u.zip");
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; failed: none"));
  EXPECT_EQ(r.out, "stand-in ran with 3 arguments\n");
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_EQ(Read("toss.log"), "tossed G.TIC GAMES\ntossed U.TIC UTIL\n");
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Folder("files\\util"), Strings{"u.zip"});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});

  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TakeArgs(), "not run");

  // A toss that fails ends the run with its exit code, passed on by
  // cmd.exe; what it took is updated all the same.
  Arrive("in", "G2.TIC", "GAMES", "g2.zip");
  r = Kit({}, {{"TICKSTANDIN_EXIT", "5"}});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.err,
            MessageText("the toss exited with 5") +
                MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no "
                            "area: none; failed: the toss (exit 5)"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// Toss flow: a .TIC file that arrives while the toss runs, and that the
// processor tosses in the same toss, is seen by the kit's watch of the
// inbound (ReadDirectoryChangesW) and linked in before it goes. The toss
// waits until the kit took it in, so nothing hangs on how fast either is.
TEST_F(AfterSessionWindows, TicFileArrivingDuringTheTossIsTakenInByTheWatch) {
  TossFlow();
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  Write("B.new", TicFileText("UTIL", "b.zip"));
  Write("in\\b.zip", "the file b.zip\r\n");
  Write("toss.cmd", "@echo off\r\ncopy /y \"" + Path("B.new") + "\" \"" + Path("in\\B.TIC") +
                        "\" >nul\r\nset n=0\r\n:wait\r\nif exist \"" + Path("work\\intake") +
                        "\\*-B.TIC\" goto toss\r\nset /a n+=1\r\nif %n% lss 20000 goto wait\r\n"
                        "echo the kit never took B.TIC in\r\n:toss\r\n" +
                        TossLine() + "\r\n");
  Set("VELDRO_TOSS", "\"" + Path("toss.cmd") + "\"");
  const ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; failed: none"));
  EXPECT_EQ(r.out, "stand-in ran with 3 arguments\n");
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_EQ(Read("toss.log"), "tossed B.TIC UTIL\ntossed G.TIC GAMES\n");
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// The lock is LockFileEx on the work folder's lock file: while another
// process holds it, a run that may not wait says so and changes nothing.
TEST_F(AfterSessionWindows, RunThatFindsTheLockTakenWaitsNoLongerThanItMay) {
  SpoolFlow(false);
  Set("VELDRO_LOCK_WAIT", "0");
  Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
  HeldFile lock(dir.path() / "work" / "lock", GENERIC_READ | GENERIC_WRITE,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, CREATE_NEW);
  ASSERT_TRUE(lock.Open());
  ASSERT_TRUE(lock.Lock());
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            MessageText("another run still holds " + Path("work\\lock") + " after 0 seconds"));
  EXPECT_EQ(TakeArgs(), "not run");
  EXPECT_EQ(Folder("spool"), Strings{"G.TIC"});

  lock.Close();
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
}

// Names ignore letter case on Windows, and a folder may end in a
// backslash: the spool is known as the inbound by the folder itself.
TEST_F(AfterSessionWindows, SpoolThatIsTheInboundUnderAnotherSpellingIsRefused) {
  SpoolFlow(false);
  Set("VELDRO_INBOUND", Path("SPOOL") + "\\");
  Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
  const ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, MessageText("the spool must be a folder of the kit's own, not the inbound: "
                               "VELDRO_SPOOL=" +
                               Path("spool")));
  EXPECT_EQ(TakeArgs(), "not run");
  EXPECT_EQ(Folder("spool"), Strings{"G.TIC"});
}

// A file-base program that is not there fails the run with 127 and keeps
// the queue; the message names the search path that was looked along.
TEST_F(AfterSessionWindows, FileBaseProgramNotFoundKeepsTheQueue) {
  SpoolFlow(false);
  Set("VELDRO_FBP", "nosuchfbp");
  Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
  const char* path = std::getenv("PATH");
  const ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 127);
  // VELDRO_PATH is empty on Windows by default: the program is looked for
  // along the PATH the run got, and the message names that PATH.
  EXPECT_EQ(r.err,
            MessageText("the file-base program could not be started (No such file or directory), "
                        "looked for along PATH=" +
                        std::string(path != nullptr ? path : "") + ": VELDRO_FBP=nosuchfbp") +
                MessageText("the queue keeps its 1 entry for the next run") +
                MessageText("spool flow; .TIC files read: 1; areas updated: none; paired with no "
                            "area: none; failed: the file-base program (exit 127)"));
  EXPECT_EQ(Folder("work\\queue").size(), 1u);
}

// A failed file-base program leaves its entries in the queue; the next run
// updates their areas together with the new ones, each area once.
TEST_F(AfterSessionWindows, FailedFileBaseProgramLeavesItsAreasOwedToTheNextRun) {
  for (const bool spool : {true, false}) {
    const std::string name = spool ? "spool" : "toss";
    const std::string folder = spool ? "spool" : "in";  // where a .TIC file arrives
    SCOPED_TRACE(name);
    if (spool) {
      SpoolFlow(false);
    } else {
      TossFlow();
    }
    Arrive(folder, "G1.TIC", "GAMES", "g1.zip");
    Write("bbs\\EXIT", "3");
    ProgramResult r = Kit();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(
        r.err,
        MessageText("the file-base program exited with 3") +
            MessageText("the queue keeps its 1 entry for the next run") +
            MessageText(name + " flow; .TIC files read: 1; areas updated: none; paired with no "
                               "area: none; failed: the file-base program (exit 3)"));
    EXPECT_EQ(r.out, "stand-in ran with 2 arguments\n");
    EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
    EXPECT_EQ(Folder("work\\queue").size(), 1u);

    Remove("bbs\\EXIT");
    Arrive(folder, "G2.TIC", "GAMES", "g2.zip");
    Arrive(folder, "U.TIC", "UTIL", "u.zip");
    r = Kit();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(
        r.err,
        MessageText(name + " flow; .TIC files read: 3 (1 owed from earlier runs); areas updated: "
                           "Games, Utilities; paired with no area: none; failed: none"));
    EXPECT_EQ(r.out, "stand-in ran with 3 arguments\n");
    EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
    EXPECT_EQ(Folder("work\\queue"), Strings{});

    r = Kit();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TakeArgs(), "not run");
    Set("VELDRO_SPOOL", "");
    Set("VELDRO_TOSS", "");
    Set("VELDRO_INBOUND", "");
  }
}

// VELDRO_INBOUND lists its folders as PATH does on Windows, with ';'; an
// empty part is no folder.
TEST_F(AfterSessionWindows, InboundsSeparatedBySemicolonsAreAllTakenIn) {
  MakeDir("in1");
  MakeDir("in2");
  TossFlow({Path("in1"), Path("in2")});
  Set("VELDRO_INBOUND", Path("in1") + ";;" + Path("in2") + ";");
  Arrive("in1", "G.TIC", "GAMES", "g.zip");
  Arrive("in2", "U.TIC", "UTIL", "u.zip");
  // Still on its way in the second inbound: the kit finds it there after the toss.
  Arrive("in2", "W.TIC", "UTIL", "w.zip", false);
  ProgramResult r = Kit({"--settings"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\nVELDRO_INBOUND=" + ConfQuoted(Path("in1") + ";;" + Path("in2") + ";") +
                       "  # " + Path("veldro.conf") + " line 7\n"),
            std::string::npos)
      << r.out;

  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; " +
                        Waiting + "1; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_EQ(Folder("in1"), Strings{});
  EXPECT_EQ(Folder("in2"), Strings{"W.TIC"});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// Toss flow: a .TIC file whose file has not come is left to the processor,
// and its area is updated once, by the run in which its file came.
TEST_F(AfterSessionWindows, WaitingTicFileIsUpdatedOnlyOnceItsFileCame) {
  TossFlow();
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  Arrive("in", "U.TIC", "UTIL", "u.zip", false);
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no area: "
                        "none; " +
                        Waiting + "1; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  EXPECT_EQ(Folder("in"), Strings{"U.TIC"});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});

  // Still waiting: nothing read, nothing updated, nothing said.
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TakeArgs(), "not run");
  EXPECT_EQ(Folder("in"), Strings{"U.TIC"});

  Write("in\\u.zip", "the file u.zip\r\n");
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Utilities; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Utilities\n"));
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Read("toss.log"),
            "tossed G.TIC GAMES\nwaiting U.TIC\nwaiting U.TIC\ntossed U.TIC UTIL\n");
}

// A name that the ANSI code page cannot write (a Greek capital omega) is
// listed by its 8.3 short name, which opens the file itself: the copy is
// taken and its area updated once. One that the page writes (a-umlaut)
// goes by its own name.
class AfterSessionWindowsNames : public AfterSessionWindows {
 protected:
  void SetUp() override {
    AfterSessionWindows::SetUp();
    BOOL lacking = FALSE;
    char narrow[MAX_PATH];
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u03A9mega.TIC", -1, narrow, MAX_PATH,
                          nullptr, &lacking);
    if (lacking == FALSE) {
      GTEST_SKIP() << "the ANSI code page (GetACP: " << ::GetACP()
                   << ") writes a Greek capital omega: no short name is needed";
    }
  }
  // Writes a .TIC file by its UTF-8 name, through the wide API.
  void WriteByWideName(const std::u8string& name, const std::string& bytes) {
    std::ofstream(dir.path() / fs::path(name), std::ios::binary) << bytes;
  }
};

TEST_F(AfterSessionWindowsNames, SpoolCopyNamedOutsideTheAnsiCodePageIsTakenOnce) {
  SpoolFlow(false);
  WriteByWideName(u8"spool\\\u03A9mega.TIC", TicFileText("UTIL", "u.zip"));
  WriteByWideName(u8"spool\\M\u00E4nner.TIC", TicFileText("GAMES", "g.zip"));
  ASSERT_EQ(Folder("spool"), (Strings{"M\xC3\xA4nner.TIC", "\xCE\xA9mega.TIC"}));
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_EQ(Folder("spool"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});

  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TakeArgs(), "not run");
}

// Toss flow: such a .TIC file waiting in the inbound is found there by its
// short name after the toss, and updated once its file came.
TEST_F(AfterSessionWindowsNames, InboundTicFileNamedOutsideTheAnsiCodePageWaitsForItsFile) {
  TossFlow();
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  WriteByWideName(u8"in\\\u03A9mega.TIC", TicFileText("UTIL", "u.zip"));
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no area: "
                        "none; " +
                        Waiting + "1; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  EXPECT_EQ(Folder("in"), Strings{"\xCE\xA9mega.TIC"});
  EXPECT_EQ(Folder("work\\intake"), Strings{});

  Write("in\\u.zip", "the file u.zip\r\n");
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Utilities; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Utilities\n"));
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// A copy that the processor still writes is not taken half written: the
// run counts it, and the run after its close takes it. A writer that shares
// deleting lets the copy move into the queue, where it is kept as well.
TEST_F(AfterSessionWindows, SpoolCopyHeldOpenForWritingIsTakenByTheRunAfterItsClose) {
  struct Holder {
    const char* what;
    bool stream;    // std::ofstream, else CreateFileW with GENERIC_WRITE and `sharing`
    DWORD sharing;  // FILE_SHARE_DELETE lets the copy move while it is written
  };
  const Holder holders[] = {
      {"std::ofstream", true, 0},
      {"CreateFileW sharing reading only", false, FILE_SHARE_READ},
      {"CreateFileW sharing nothing", false, 0},
      {"CreateFileW sharing everything", false,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  SpoolFlow(false);
  const std::string text = TicFileText("UTIL", "u.zip");
  // Cut inside the tag: what the copy holds so far names no echo.
  const std::string part = "Area UT";
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    const bool moves = (holder.sharing & FILE_SHARE_DELETE) != 0;
    Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
    const fs::path copy = dir.path() / "spool" / "U.TIC";
    std::optional<std::ofstream> stream;
    std::optional<HeldFile> file;
    if (holder.stream) {
      stream.emplace(copy, std::ios::binary);
      *stream << part << std::flush;
      ASSERT_TRUE(stream->good());
    } else {
      file.emplace(copy, GENERIC_WRITE, holder.sharing, CREATE_NEW);
      ASSERT_TRUE(file->Open());
      ASSERT_TRUE(file->Write(part));
    }
    ProgramResult r = Kit();
    // A writer that does not share deleting (std::ofstream, fopen, and
    // CreateFileW without FILE_SHARE_DELETE, as processors write) keeps the
    // copy in the spool; one that does lets it move into the queue, where
    // the reading sees it still written. Either way it waits for the next
    // run, and what it held so far is no news.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                          "area: none; still being written: 1; failed: none"));
    EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
    EXPECT_EQ(Folder("spool"), moves ? Strings{} : Strings{"U.TIC"});
    EXPECT_EQ(Folder("work\\queue").size(), moves ? 1u : 0u);

    if (holder.stream) {
      *stream << text.substr(part.size());
      stream->close();
    } else {
      ASSERT_TRUE(file->Write(text.substr(part.size())));
      file->Close();
    }
    r = Kit();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              MessageText(std::string("spool flow; .TIC files read: 1") +
                          (moves ? " (1 owed from earlier runs)" : "") +
                          "; areas updated: Utilities; paired with no area: none; failed: none"));
    EXPECT_EQ(TakeArgs(), ArgsFor("Utilities\n"));
    EXPECT_EQ(Folder("spool"), Strings{});
    EXPECT_EQ(Folder("work\\queue"), Strings{});
    EXPECT_EQ(Folder("work\\unpaired"), Strings{});
  }
}

// Toss flow: a .TIC file that another program holds open with no sharing
// at all keeps neither the toss nor the kit from the other files; the
// processor cannot read or rename it, and it stays for a later toss.
TEST_F(AfterSessionWindows, InboundTicFileHeldWithNoSharingDoesNotStopTheOtherUpdates) {
  TossFlow();
  Arrive("in", "G.TIC", "GAMES", "g.zip");
  Arrive("in", "U.TIC", "UTIL", "u.zip");
  Arrive("in", "X.TIC", "UTIL", "x.zip");
  HeldFile held(dir.path() / "in" / "X.TIC", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_TRUE(held.Open());
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 1);
  // The stand-in names the system's reason in words of its C runtime.
  EXPECT_EQ(
      WithoutReason(r.err, "tickstandin: cannot rename X.TIC: "),
      "tickstandin: cannot rename X.TIC: <reason>\n" + MessageText("the toss exited with 1") +
          MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired with "
                      "no area: none; " +
                      Waiting + "1; failed: the toss (exit 1)"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_EQ(Folder("in"), (Strings{"X.TIC", "x.zip"}));
  EXPECT_EQ(Folder("work\\queue"), Strings{});

  held.Close();
  r = Kit();
  // The kit's second name of X.TIC in intake\ could not be removed while
  // X.TIC was held; the next run does not count that leftover as waiting,
  // for its own toss takes X.TIC.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Utilities; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Utilities\n"));
  EXPECT_EQ(Folder("in"), Strings{});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// '&' and '%' are no syntax of veldro.conf, and the kit starts its VELDRO
// run and the file-base program without cmd.exe: folders named with them
// are written in the file as they are, with no escape for cmd.exe. (Written
// with '/': an unquoted backslash is an escape in veldro.conf.)
TEST_F(AfterSessionWindows, AmpersandAndPercentInSettingsWorkAsWritten) {
  const std::string odd = "R&D %TEMP% 100%";
  for (const std::string folder : {"", "\\work", "\\spool", "\\bbs"}) MakeDir(odd + folder);
  fs::copy_file(BuildPath(STANDIN_BINARY), dir.path() / odd / "bbs" / "fbp.exe");
  fs::copy_file(dir.path() / "AREA.DAT", dir.path() / odd / "AREA.DAT");
  fs::copy_file(dir.path() / "TIC.CFG", dir.path() / odd / "TIC.CFG");
  Arrive(odd + "\\spool", "G.TIC", "GAMES", "g.zip", false);
  const std::string base = fs::path(Path(odd)).generic_string();
  WriteConf("VELDRO_TICCFG=" + base + "/TIC.CFG\nVELDRO_AREADAT=" + base +
            "/AREA.DAT\nVELDRO_FBP=" + base + "/bbs/fbp.exe\nVELDRO_LOG=" + base +
            "/veldro.log\nVELDRO_WORK=" + base + "/work\nVELDRO_SPOOL=" + base + "/spool\n");
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(r.out, "stand-in ran with 2 arguments\n");
  EXPECT_EQ(Read(odd + "\\bbs\\ARGS"), base + "/AREA.DAT\nGames\n");
  const std::string log = Log(odd + "\\veldro.log");
  EXPECT_NE(log.find("# <time> VLDR New Files in Area: GAMES - Games\n"), std::string::npos) << log;
  EXPECT_EQ(Folder(odd + "\\spool"), Strings{});
  EXPECT_EQ(Folder(odd + "\\work\\queue"), Strings{});
}

// A .bat file-base program runs through cmd.exe, which reads the file's
// path as well as the words after it: a folder named with '&' must reach it
// as a name, and one named with '%', which cmd.exe expands in quotes or
// not, is refused rather than run as another path. R.cmd is what
// "C:\...\R" runs when cmd.exe splits "C:\...\R&D\fb.bat" at its '&'.
TEST_F(AfterSessionWindows, BatchFileProgramInAFolderNamedWithAmpersandOrPercentRuns) {
  Write("R.cmd", "@echo off\r\necho ran> \"%~dp0PWN.TXT\"\r\n");
  SpoolFlow(false);
  int run = 0;
  for (const std::string folder : {"R&D", "R&D tools"}) {
    SCOPED_TRACE(folder);
    MakeDir(folder);
    Write(folder + "\\fb.bat", "@echo off\r\necho [%~1] [%~2]> \"%~dp0ARGS.TXT\"\r\n");
    const std::string work = "work" + std::to_string(++run);
    MakeDir(work);
    Set("VELDRO_WORK", Path(work));
    Set("VELDRO_FBP", Path(folder + "\\fb.bat"));
    Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
    const ProgramResult r = Kit();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                          "area: none; failed: none"));
    EXPECT_EQ(Read(folder + "\\ARGS.TXT"), "[" + Path("AREA.DAT") + "] [Games]\r\n");
    EXPECT_FALSE(FileExists(Path("PWN.TXT")));
    Remove("PWN.TXT");
  }
  MakeDir("%TEMP%");
  Write("%TEMP%\\fb.bat", "@echo off\r\necho [%~1] [%~2]> \"%~dp0ARGS.TXT\"\r\n");
  MakeDir("work3");
  Set("VELDRO_WORK", Path("work3"));
  Set("VELDRO_FBP", Path("%TEMP%\\fb.bat"));
  Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
  const ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 126) << r.err;
  EXPECT_NE(r.err.find("the file-base program could not be started (Invalid argument)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(Path("%TEMP%\\ARGS.TXT")));
  EXPECT_FALSE(FileExists(Path("PWN.TXT")));
}

// veldro.conf as Notepad writes it: CR LF line ends, and Windows paths with
// blanks in double quotes, each backslash as it stands.
TEST_F(AfterSessionWindows, ConfigurationFileWithCrLfAndDoubleQuotedPathsWithBlanks) {
  MakeDir("my bbs");
  MakeDir("my spool");
  fs::copy_file(BuildPath(STANDIN_BINARY), dir.path() / "my bbs" / "fbp.exe");
  Arrive("my spool", "G.TIC", "GAMES", "g.zip", false);
  const std::string check = BuildPath(VELDRO_CHECK_BINARY);
  // Every setting, so that no default shows; VELDRO is still accepted.
  WriteConf(
      "# veldro.conf, as Notepad writes it\r\n\r\nVELDRO=\"C:\\VELDRO\\VELDRO.EXE\"\r\n"
      "VELDRO_CHECK=" +
      SysopQuoted(check) + "\r\nVELDRO_TICCFG=" + SysopQuoted(Path("TIC.CFG")) +
      "\r\n  VELDRO_AREADAT = " + SysopQuoted(Path("AREA.DAT")) + " \r\nVELDRO_INBOUND=" +
      SysopQuoted(Path("in")) + "\r\nVELDRO_FBP=" + SysopQuoted(Path("my bbs\\fbp.exe")) +
      "\r\n; no log\r\nVELDRO_LOG=\r\nVELDRO_WORK=" + SysopQuoted(Path("work")) +
      "\r\nVELDRO_LOCK_WAIT=30\r\nVELDRO_TOSS=\r\nVELDRO_SPOOL=" + SysopQuoted(Path("my spool")) +
      "\r\nVELDRO_PATH=\r\n");
  struct Shown {
    const char* name;
    std::string value;  // as --settings writes it
    int line;
  };
  const Shown shown[] = {
      {"VELDRO", ConfQuoted("C:\\VELDRO\\VELDRO.EXE"), 3},
      {"VELDRO_CHECK", ConfQuoted(check), 4},
      {"VELDRO_TICCFG", ConfQuoted(Path("TIC.CFG")), 5},
      {"VELDRO_AREADAT", ConfQuoted(Path("AREA.DAT")), 6},
      {"VELDRO_INBOUND", ConfQuoted(Path("in")), 7},
      {"VELDRO_FBP", ConfQuoted(Path("my bbs\\fbp.exe")), 8},
      {"VELDRO_LOG", "\"\"", 10},
      {"VELDRO_WORK", ConfQuoted(Path("work")), 11},
      {"VELDRO_LOCK_WAIT", "30", 12},
      {"VELDRO_TOSS", "\"\"", 13},
      {"VELDRO_SPOOL", ConfQuoted(Path("my spool")), 14},
      {"VELDRO_PATH", "\"\"", 15},
  };
  std::string settings;
  for (const Shown& setting : shown) {
    settings += std::string(setting.name) + "=" + setting.value + "  # " + Path("veldro.conf") +
                " line " + std::to_string(setting.line) + "\n";
  }
  settings += "MAXIMUS=\"\"  # default\n";
  ProgramResult r = Kit({"--settings"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, settings);

  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(Read("my bbs\\ARGS"), ArgsFor("Games\n"));
  EXPECT_EQ(Folder("my spool"), Strings{});
}

// A copy that came read-only (a processor that copies the inbound's file
// with its attributes) leaves the queue as well once the file base heard
// of it, and is not updated again by every later run.
TEST_F(AfterSessionWindows, ReadOnlySpoolCopyLeavesTheQueueAfterAGoodRun) {
  SpoolFlow(false);
  Arrive("spool", "G.TIC", "GAMES", "g.zip", false);
  ASSERT_TRUE(::SetFileAttributesW((dir.path() / "spool" / "G.TIC").wstring().c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  // A read-only copy leaves the queue like any other, so no later run
  // updates its area again.
  EXPECT_EQ(Folder("work\\queue"), Strings{});
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TakeArgs(), "not run");
}

// A folder of the test's own on another volume than the scratch folder:
// under wine, Z:\dev\shm, a tmpfs; none elsewhere.
class OtherVolumeFolder {
 public:
  explicit OtherVolumeFolder(const fs::path& scratch) {
    std::error_code error;
    const fs::path root = "Z:\\dev\\shm";
    if (!UnderWine() || !fs::is_directory(root, error)) return;
    std::random_device random;
    const fs::path candidate = root / ("veldro-test-" + std::to_string(random()));
    if (!fs::create_directory(candidate, error)) return;
    path_ = candidate;
    const fs::path probe = scratch / "volume-probe";
    WriteFile(probe.string(), "probe");
    other_ = ::MoveFileExW(probe.wstring().c_str(), (path_ / "probe").wstring().c_str(), 0) == 0 &&
             ::GetLastError() == ERROR_NOT_SAME_DEVICE;
    fs::remove(probe, error);
    fs::remove(path_ / "probe", error);
  }
  ~OtherVolumeFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  OtherVolumeFolder(const OtherVolumeFolder&) = delete;
  OtherVolumeFolder& operator=(const OtherVolumeFolder&) = delete;
  bool OnAnotherVolume() const { return other_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
  bool other_ = false;
};

// A spool on another volume than the work folder (D:\SPOOL, C:\VELDRO):
// no rename reaches the queue, so each copy is copied in and then removed.
TEST_F(AfterSessionWindows, SpoolOnAnotherVolumeIsTakenIn) {
  const OtherVolumeFolder other(dir.path());
  if (!other.OnAnotherVolume())
    GTEST_SKIP() << "no folder on a second volume (wine's Z:\\dev\\shm)";
  SpoolFlow(false, other / "");
  Arrive(other / "", "G.TIC", "GAMES", "g.zip", false);
  const ProgramResult r = Kit();
  // A spool on another volume than the work folder: each copy is copied
  // across, and the spool's name removed.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  EXPECT_FALSE(FileExists(other / "G.TIC"));
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// Toss flow with the inbound on another volume than the work folder: no
// hard link reaches it, so the kit takes copies in, and tells a copy whose
// .TIC file still waits in the inbound by its size and time of change.
TEST_F(AfterSessionWindows, InboundOnAnotherVolumeIsTakenInByCopies) {
  const OtherVolumeFolder other(dir.path());
  if (!other.OnAnotherVolume())
    GTEST_SKIP() << "no folder on a second volume (wine's Z:\\dev\\shm)";
  TossFlow({other / ""});
  Arrive(other / "", "G.TIC", "GAMES", "g.zip");
  Arrive(other / "", "U.TIC", "UTIL", "u.zip", false);
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no area: "
                        "none; " +
                        Waiting + "1; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\n"));
  EXPECT_EQ(Names(other / ""), Strings{"U.TIC"});
  EXPECT_EQ(Folder("work\\intake"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});

  WriteFile(other / "u.zip", "the file u.zip\r\n");
  r = Kit();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Utilities; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(TakeArgs(), ArgsFor("Utilities\n"));
  EXPECT_EQ(Names(other / ""), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

// The CRC-32 of `bytes` as a .TIC file's Crc line writes it: eight
// upper-case hex digits.
std::string Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c));
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  const char* const digits = "0123456789ABCDEF";
  std::string hex;
  for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(crc >> shift) & 0xFu];
  return hex;
}

// The kit's own lines of `err`: what the processor wrote there is left out.
std::string KitLines(const std::string& err) {
  const std::string prefix = "veldro-after-session: ";
  std::string lines;
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t newline = err.find('\n', start);
    const std::size_t end = newline == std::string::npos ? err.size() : newline + 1;
    if (err.compare(start, prefix.size(), prefix) == 0) lines += err.substr(start, end - start);
    start = end;
  }
  return lines;
}

// The .TIC files among `names`, whatever the letter case of their ending.
std::vector<std::string> TicFiles(const std::vector<std::string>& names) {
  std::vector<std::string> tics;
  for (const std::string& name : names) {
    std::string lower;
    for (const char c : name) {
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tic") == 0) tics.push_back(name);
  }
  return tics;
}

// The real htick.exe as the processor: HTICK_WINDOWS_BIN names the folder
// that holds it; without it each case is skipped.
class AfterSessionWindowsHtick : public AfterSessionWindows {
 protected:
  void SetUp() override {
    AfterSessionWindows::SetUp();
    const char* bin = std::getenv("HTICK_WINDOWS_BIN");
    if (bin == nullptr || *bin == '\0') {
      GTEST_SKIP() << "HTICK_WINDOWS_BIN is not set: set it to a folder that holds htick.exe "
                      "(a Windows build of the real htick) to run the kit with it";
    }
    const fs::path htick = fs::path(bin) / "htick.exe";
    std::error_code error;
    if (!fs::is_regular_file(htick, error)) {
      GTEST_SKIP() << "HTICK_WINDOWS_BIN=" << bin
                   << " holds no htick.exe: set it to a folder that holds htick.exe "
                      "(a Windows build of the real htick)";
    }
    htick_ = htick.string();
  }

  // htick's fidoconfig, as tests/install/check-binkd.sh writes it for the
  // real htick, with the scratch folder's Windows paths: this node is
  // 2:5020/2, its link A is 2:5020/1 with the password "secret", "in" is
  // its secure inbound, and GAMES and UTIL are file echoes from A. SaveTic
  // copies each .TIC file it tossed into the kit's spool.
  void WriteHtickConfig() {
    for (const char* folder :
         {"insecure", "outb", "tmp", "log", "dupe", "msg", "pass", "files\\games", "files\\util"}) {
      MakeDir(folder);
    }
    const std::vector<std::string> lines = {
        "Address 2:5020/2",
        "Sysop B",
        "FileAreaBaseDir " + Path("files"),
        "PassFileAreaDir " + Path("pass"),
        "Inbound " + Path("insecure"),
        "ProtInbound " + Path("in"),
        "LocalInbound " + Path("in"),
        "Outbound " + Path("outb"),
        "TempInbound " + Path("tmp"),
        "LogFileDir " + Path("log"),
        "DupeHistoryDir " + Path("dupe"),
        "NetmailArea NETMAIL " + Path("msg\\netmail") + " -b squish",
        "BadArea BAD " + Path("msg\\bad") + " -b squish",
        "DupeArea DUPE " + Path("msg\\dupe") + " -b squish",
        "Link A",
        "Aka 2:5020/1",
        "Password secret",
        "TicPwd secret",
        "FileArea GAMES " + Path("files\\games") + " -a 2:5020/2 2:5020/1",
        "FileArea UTIL " + Path("files\\util") + " -a 2:5020/2 2:5020/1",
        "SaveTic * " + Path("spool"),
    };
    std::string config;
    for (const std::string& line : lines) config += line + "\r\n";
    Write("htick.cfg", config);
  }

  // The toss command line, as a sysop writes it for cmd.exe.
  std::string HtickTossLine() const {
    return "\"" + htick_ + "\" -c \"" + Path("htick.cfg") + "\" toss";
  }

  // A file for `tag` in the inbound, and its .TIC file as link A's TIC
  // processor writes it: its Crc and Size those of the file, A's password.
  void ArriveFromLink(const std::string& tic, const std::string& tag, const std::string& file) {
    const std::string bytes = "the file " + file + " for " + tag + "\r\n";
    Write("in\\" + file, bytes);
    const std::vector<std::string> lines = {
        "Area " + tag,
        "Origin 2:5020/1",
        "From 2:5020/1",
        "To 2:5020/2",
        "File " + file,
        "Desc " + file,
        "Pw secret",
        "Crc " + Crc32(bytes),
        "Size " + std::to_string(bytes.size()),
        "Path 2:5020/1 1766390400",
        "Seenby 2:5020/1",
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    Write("in\\" + tic, text);
  }

  std::string htick_;
};

// Spool flow with the kit's toss run by the real htick: htick tosses each
// .TIC file of its inbound into its file echo and saves a copy into the
// spool; the kit has the file base updated for the copies' areas, once.
TEST_F(AfterSessionWindowsHtick, SpoolFlowWithHtickTossUpdatesEachAreaOnce) {
  // The standard check value: a wrong CRC would have htick refuse the .TIC
  // files for a fault of the test's own.
  ASSERT_EQ(Crc32("123456789"), "CBF43926");
  WriteHtickConfig();
  Set("VELDRO_SPOOL", Path("spool"));
  Set("VELDRO_TOSS", HtickTossLine());
  ArriveFromLink("G.TIC", "GAMES", "g.zip");
  ArriveFromLink("U.TIC", "UTIL", "u.zip");
  ProgramResult r = Kit();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(KitLines(r.err), MessageText("spool flow; .TIC files read: 2; areas updated: Games, "
                                         "Utilities; paired with no area: none; failed: none"))
      << r.err;
  // What htick wrote on its standard output comes first: the file-base
  // program runs after the toss.
  const std::string ran = "stand-in ran with 3 arguments\n";
  EXPECT_TRUE(r.out.ends_with(ran)) << r.out;
  EXPECT_EQ(TakeArgs(), ArgsFor("Games\nUtilities\n"));
  EXPECT_TRUE(FileExists(Path("files\\games\\g.zip"))) << Read("log\\htick.log");
  EXPECT_TRUE(FileExists(Path("files\\util\\u.zip"))) << Read("log\\htick.log");
  EXPECT_EQ(TicFiles(Folder("in")), Strings{});
  EXPECT_EQ(Folder("spool"), Strings{});
  EXPECT_EQ(Folder("work\\queue"), Strings{});
  EXPECT_EQ(Folder("work\\unpaired"), Strings{});

  // Nothing came: htick's toss runs, nothing is updated, the kit says nothing.
  r = Kit();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(KitLines(r.err), "") << r.err;
  EXPECT_EQ(TakeArgs(), "not run");
  EXPECT_EQ(Folder("work\\queue"), Strings{});
}

}  // namespace
}  // namespace veldro::testing
