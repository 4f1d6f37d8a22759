// veldro-after-session end to end on POSIX: the real program with the
// stand-in TIC processor (tickstandin) and a file-base program that notes
// each start, in a scratch folder that each case fills anew: TIC.CFG,
// AREA.DAT, the inbounds, the spool, the work folder and veldro.conf.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"

namespace veldro::testing {
namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

// One line of the kit on stderr.
std::string MessageText(const std::string& text) {
  return "veldro-after-session: " + text + "\n";
}

// `word` as sh reads it back as one word.
std::string ShQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The kit's advice writes a word bare when sh reads it so, else quoted.
std::string AdviceWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./-+:,@%=") == std::string::npos;
  return plain ? word : ShQuoted(word);
}

// A value as --settings writes it: bare, or in double quotes with \ " $ ` escaped.
std::string ConfWord(const std::string& value) {
  const bool bare = !value.empty() && value.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-:+,@=") == std::string::npos;
  if (bare) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string UserWord(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
}

std::string GroupText(gid_t number) {
  const struct group* entry = ::getgrgid(number);
  return entry != nullptr
             ? "group " + std::string(entry->gr_name) + " (" + std::to_string(number) + ")"
             : "group " + std::to_string(number);
}

// --- processes ------------------------------------------------------------

// The state letter of /proc/PID/stat; 0 when there is no such process.
char StateOf(long pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (stat.rfind("<missing", 0) == 0 || close == std::string::npos || close + 2 >= stat.size())
    return 0;
  return stat[close + 2];
}

bool Ended(long pid) {
  const char state = StateOf(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

long ParentOf(long pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return -1;
  return std::strtol(stat.c_str() + close + 4, nullptr, 10);
}

// The processes below `pid` whose name is `name`.
std::vector<long> DescendantsNamed(long pid, const std::string& name) {
  std::vector<long> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string number = entry.path().filename().string();
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    const long candidate = std::strtol(number.c_str(), nullptr, 10);
    if (ReadFile(entry.path().string() + "/comm") != name + "\n") continue;
    for (long up = ParentOf(candidate); up > 1; up = ParentOf(up)) {
      if (up == pid) {
        found.push_back(candidate);
        break;
      }
    }
  }
  return found;
}

// Waits, for liveness only, until `ready` holds: false after 30 seconds.
bool WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A run that hangs fails the case after a while instead of hanging it.
ProgramResult FinishSoon(RunningProgram& program) {
  if (!WaitUntil([&] { return Ended(program.Id()); })) {
    ADD_FAILURE() << "the program " << program.Id() << " did not end within 30 seconds";
    ::kill(static_cast<pid_t>(program.Id()), SIGKILL);
  }
  return program.Finish();
}

// --- the setup --------------------------------------------------------------

enum class Flow {
  SpoolWithToss,  // VELDRO_SPOOL and VELDRO_TOSS: the kit runs the toss, then reads the spool
  Spool,          // VELDRO_SPOOL alone: the processor runs outside the kit
  Toss,           // VELDRO_TOSS alone: the kit links the inbounds' .TIC files around the toss
};

const char* FlowName(Flow flow) {
  return flow == Flow::Toss ? "toss" : "spool";
}

// A fresh setup: echoes GAMES, UTIL and DOCS with the file areas Games,
// Utilities and Documents, the pass-through echo HOLD (no area), the
// inbound inb/ and the non-secure inbound inb2/, the spool, the work
// folder (0700), the stand-in processor's fido.cfg and the file-base
// program bin/fbp, which notes each start's words in CALLS and exits with
// the number in EXIT.
class KitSetup {
 public:
  explicit KitSetup(Flow flow) : flow_(flow) {
    for (const char* folder : {"inb", "inb2", "work", "spool", "files/games", "files/util",
                               "files/docs", "bin", "stage"})
      fs::create_directories(dir_.path() / folder);
    fs::permissions(Path("work"), fs::perms::owner_all);
    WriteFile(Path("TIC.CFG"), "AREA " + Path("files/games") + " GAMES\r\nAREA " +
                                   Path("files/util") + " UTIL\r\nAREA " + Path("files/docs") +
                                   " DOCS\r\nAREA " + Path("files/hold") + " HOLD\r\n");
    WriteFile(Path("AREA.DAT"), tools::BuildAreaDat({{"Games", Path("files/games")},
                                                     {"Utilities", Path("files/util")},
                                                     {"Documents", Path("files/docs")}}));
    std::string fido = "Inbound " + Path("inb") + "\nProtInbound " + Path("inb2") +
                       "\nFileArea GAMES " + Path("files/games") + "\nFileArea UTIL " +
                       Path("files/util") + "\nFileArea DOCS " + Path("files/docs") +
                       "\nFileArea HOLD passthrough\n";
    if (flow != Flow::Toss) fido += "SaveTic * " + Path("spool") + "\n";
    WriteFile(Path("fido.cfg"), fido);
    WriteScript(Path("bin/fbp"), "for word; do printf '[%s]' \"$word\"; done >> " +
                                     ShQuoted(Path("CALLS")) + "\nprintf '\\n' >> " +
                                     ShQuoted(Path("CALLS")) + "\ncode=0\nif test -f " +
                                     ShQuoted(Path("EXIT")) + "; then read code < " +
                                     ShQuoted(Path("EXIT")) + "; fi\nexit \"$code\"\n");
    conf = {{"VELDRO_TICCFG", Path("TIC.CFG")},
            {"VELDRO_AREADAT", Path("AREA.DAT")},
            {"VELDRO_INBOUND", Path("inb")},
            {"VELDRO_FBP", Path("bin/fbp")},
            {"VELDRO_LOG", ""},
            {"VELDRO_WORK", Path("work")},
            {"VELDRO_CHECK", VELDRO_CHECK_BINARY},
            {"VELDRO_PATH", "/bin:/usr/bin"}};
    if (flow != Flow::Toss) conf["VELDRO_SPOOL"] = Path("spool");
    if (flow != Flow::Spool) conf["VELDRO_TOSS"] = Toss();
  }

  // veldro.conf's settings, written anew for each run.
  std::map<std::string, std::string> conf;

  std::string Path(const std::string& name) const { return dir_ / name; }
  const fs::path& Root() const { return dir_.path(); }
  std::string FlowText() const { return FlowName(flow_); }

  // The stand-in processor's toss, as VELDRO_TOSS names it.
  std::string Toss() const {
    return ShQuoted(TICKSTANDIN_BINARY) + " -c " + ShQuoted(Path("fido.cfg")) + " toss";
  }

  RunningProgram Start(const std::vector<std::string>& arguments = {},
                       const Environment& environment = {}) {
    std::string text = "# written by the test\n";
    for (const auto& [name, value] : conf) {
      std::string escaped;
      for (const char c : value) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') escaped += '\\';
        escaped += c;
      }
      text += name + "=\"" + escaped + "\"\n";
    }
    WriteFile(Path("veldro.conf"), text);
    ProgramOptions options = InDirectory(dir_.path().string());
    // Nothing of the test's own environment reaches the kit's settings.
    for (const char* name :
         {"VELDRO", "VELDRO_CHECK", "VELDRO_TICCFG", "VELDRO_AREADAT", "VELDRO_INBOUND",
          "VELDRO_FBP", "VELDRO_LOG", "VELDRO_WORK", "VELDRO_LOCK_WAIT", "VELDRO_TOSS",
          "VELDRO_SPOOL", "VELDRO_PATH", "TICKSTANDIN_CONFIG", "TICKSTANDIN_DELAY_MS",
          "TICKSTANDIN_WRITE_DELAY_MS", "TICKSTANDIN_EXIT", "MAXIMUS"})
      options.environment[name] = "";
    options.environment["VELDRO_CONF"] = Path("veldro.conf");
    options.environment["TICKSTANDIN_LOG"] = Path("tick.log");
    for (const auto& [name, value] : environment) options.environment[name] = value;
    return StartProgram(AFTER_SESSION_BINARY, arguments, options);
  }

  ProgramResult Run(const std::vector<std::string>& arguments = {},
                    const Environment& environment = {}) {
    RunningProgram program = Start(arguments, environment);
    return FinishSoon(program);
  }

  // A .TIC file for `tag` in `folder`, with its file (unless `withFile` is
  // false); each is written beside and renamed in, so it arrives whole.
  void Deliver(const std::string& folder, const std::string& name, const std::string& tag,
               const std::string& file, bool withFile = true) {
    if (withFile) Arrive(folder, file, "the file " + file + " for " + tag + "\n");
    Arrive(folder, name, TicFileText(tag, file));
  }
  void Arrive(const std::string& folder, const std::string& name, const std::string& bytes) {
    WriteFile(Path("stage/" + name), bytes);
    fs::rename(Path("stage/" + name), Path(folder + "/" + name));
  }

  // The words of each start of the file-base program, one start a line.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    if (!FileExists(Path("CALLS"))) return lines;
    const std::string text = ReadFile(Path("CALLS"));
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // A start as VELDRO's run makes it: AREA.DAT, then the areas' names.
  std::string Call(const std::vector<std::string>& areas) const {
    std::string call = "[" + Path("AREA.DAT") + "]";
    for (const std::string& area : areas) call += "[" + area + "]";
    return call;
  }

  // The names in a folder, sorted; a name of the kit's own
  // ('<stamp>.<n><how>-<original>') as '<how>-<original>'.
  std::vector<std::string> Names(const std::string& folder) const {
    static const std::regex own("[0-9]+\\.[0-9]+([lcs]-.*)");
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Path(folder), error)) {
      const std::string name = entry.path().filename().string();
      std::smatch match;
      names.push_back(std::regex_match(name, match, own) ? match[1].str() : name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The original names of the entries in a folder of the kit's, sorted:
  // what the queue holds, whatever names of its own it gives them.
  std::vector<std::string> Originals(const std::string& folder) const {
    std::vector<std::string> names = Names(folder);
    for (std::string& name : names) {
      if (name.size() > 2 && name[1] == '-') name.erase(0, 2);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The one file in a folder, by its full path; empty when it holds none or more.
  std::string OnlyFile(const std::string& folder) const {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Path(folder), error))
      paths.push_back(entry.path().string());
    return paths.size() == 1 ? paths.front() : std::string();
  }

  // The lines of the stand-in processor's log that start with `what`.
  std::vector<std::string> Logged(const std::string& what) const {
    std::vector<std::string> lines;
    const std::string text = FileExists(Path("tick.log")) ? ReadFile(Path("tick.log")) : "";
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (text.compare(start, what.size(), what) == 0)
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

 private:
  ScratchDir dir_;
  Flow flow_;
};

using Names = std::vector<std::string>;

// A toss that notes the descriptors it inherited and, while HOLD is
// there, says it started and waits for a line on the FIFO before it tosses.
void UseHeldToss(KitSetup& kit) {
  ::mkfifo(kit.Path("FIFO").c_str(), 0600);
  WriteFile(kit.Path("HOLD"), "");
  WriteScript(kit.Path("toss.sh"),
              "readlink /proc/$$/fd/* > " + ShQuoted(kit.Path("TOSSFDS")) + "\nif test -e " +
                  ShQuoted(kit.Path("HOLD")) + "; then\n  printf '%s\\n' $$ > " +
                  ShQuoted(kit.Path("stage/STARTED")) + "\n  read line < " +
                  ShQuoted(kit.Path("FIFO")) + "\nfi\nexec " + kit.Toss() + "\n");
  kit.conf["VELDRO_TOSS"] = ShQuoted(kit.Path("toss.sh"));
}

// The held toss's pid, once it started.
long TossStarted(const KitSetup& kit) {
  if (!WaitUntil(
          [&] { return ReadFile(kit.Path("stage/STARTED")).find('\n') != std::string::npos; }))
    return -1;
  return std::strtol(ReadFile(kit.Path("stage/STARTED")).c_str(), nullptr, 10);
}

// Lets a held toss go on: a line on the FIFO, when someone reads it.
void Release(const KitSetup& kit) {
  const int fd = ::open(kit.Path("FIFO").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  (void)::write(fd, "go\n", 3);
  ::close(fd);
}

// Whatever a case does, the held toss is let go at its end.
class Releaser {
 public:
  explicit Releaser(const KitSetup& kit) : kit_(kit) {}
  ~Releaser() {
    fs::remove(kit_.Path("HOLD"));
    Release(kit_);
  }
  Releaser(const Releaser&) = delete;
  Releaser& operator=(const Releaser&) = delete;

 private:
  const KitSetup& kit_;
};

// --- 1. the flows' good runs ---------------------------------------------------

// One run tosses, reads and updates each area once; the next finds nothing
// and says nothing.
TEST(AfterSessionFlows, GoodRunThenARunThatFindsNothingAndSaysNothing) {
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Toss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    kit.Deliver("inb", "U.TIC", "UTIL", "u.zip");
    kit.Deliver("inb", "H.TIC", "HOLD", "h.zip");
    ProgramResult r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText(kit.FlowText() +
                          " flow; .TIC files read: 3; areas updated: Games, Utilities; paired "
                          "with no area: HOLD; failed: none"));
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games", "Utilities"})});
    EXPECT_EQ(kit.Names("inb"), Names{});
    EXPECT_EQ(kit.Names("spool"), Names{});
    EXPECT_EQ(kit.Names("work"), (Names{"intake", "lock", "queue", "unpaired"}));
    EXPECT_EQ(kit.Names("work/queue"), Names{});
    EXPECT_EQ(kit.Names("work/intake"), Names{});
    EXPECT_EQ(kit.Names("work/unpaired"), Names{});
    EXPECT_EQ(kit.Names("files/games"), Names{"g.zip"});
    EXPECT_EQ(kit.Names("files/util"), Names{"u.zip"});

    r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit.Calls().size(), 1U);
  }
}

// Every inbound of VELDRO_INBOUND is read in the toss flow: the non-secure
// one that the processor tosses as ProtInbound too.
TEST(AfterSessionFlows, TossFlowReadsEveryInboundOfTheList) {
  KitSetup kit(Flow::Toss);
  kit.conf["VELDRO_INBOUND"] = kit.Path("inb") + ":" + kit.Path("inb2");
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  kit.Deliver("inb2", "U.TIC", "UTIL", "u.zip");
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games", "Utilities"})});
  EXPECT_EQ(kit.Names("inb"), Names{});
  EXPECT_EQ(kit.Names("inb2"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  EXPECT_EQ(kit.Names("work/intake"), Names{});
}

// --- 2. and 3. what a failed file-base program leaves owed ------------------

// The entry stays in the queue; the next good run updates its area with
// the new one's, once each, and counts it as owed.
TEST(AfterSessionOwed, FailedFileBaseProgramLeavesTheEntryForTheNextRun) {
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Toss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    WriteFile(kit.Path("EXIT"), "3\n");
    ProgramResult r = kit.Run();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText("the file-base program exited with 3") +
                  MessageText("the queue keeps its 1 entry for the next run") +
                  MessageText(kit.FlowText() +
                              " flow; .TIC files read: 1; areas updated: none; paired with no "
                              "area: none; failed: the file-base program (exit 3)"));
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
    EXPECT_EQ(kit.Originals("work/queue"), Names{"G.TIC"});
    EXPECT_EQ(kit.Names("work/intake"), Names{});
    EXPECT_EQ(kit.Names("inb"), Names{});

    fs::remove(kit.Path("EXIT"));
    kit.Deliver("inb", "U.TIC", "UTIL", "u.zip");
    r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText(kit.FlowText() +
                          " flow; .TIC files read: 2 (1 owed from earlier runs); areas updated: "
                          "Games, Utilities; paired with no area: none; failed: none"));
    EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games"}), kit.Call({"Games", "Utilities"})}));
    EXPECT_EQ(kit.Names("work/queue"), Names{});

    r = kit.Run();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit.Calls().size(), 2U);
  }
}

// A later .TIC of the same name while the first is owed: the processor
// saves a second copy under the name; the queue gives it a name of its
// own, and the next run updates both areas.
TEST(AfterSessionOwed, ReusedTicNameWhileOneIsOwedKeepsBoth) {
  KitSetup kit(Flow::SpoolWithToss);
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  WriteFile(kit.Path("EXIT"), "3\n");
  ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 3);
  ASSERT_EQ(kit.Originals("work/queue"), Names{"G.TIC"});
  const std::string owed = kit.OnlyFile("work/queue");
  EXPECT_EQ(ReadFile(owed), TicFileText("GAMES", "g.zip"));

  fs::remove(kit.Path("EXIT"));
  kit.Deliver("inb", "G.TIC", "UTIL", "u.zip");
  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 2 (1 owed from earlier runs); areas "
                        "updated: Games, Utilities; paired with no area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games"}), kit.Call({"Games", "Utilities"})}));
  EXPECT_EQ(kit.Logged("saved "),
            (Names{"saved G.TIC " + kit.Path("spool"), "saved G.TIC " + kit.Path("spool")}));
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  EXPECT_EQ(kit.Names("spool"), Names{});
}

// A toss that fails: its code is the run's, and what it tossed is updated.
TEST(AfterSessionOwed, FailedTossGivesItsCodeAndWhatItTossedIsUpdated) {
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Toss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    const ProgramResult r = kit.Run({}, {{"TICKSTANDIN_EXIT", "2"}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText("the toss exited with 2") +
                  MessageText(kit.FlowText() +
                              " flow; .TIC files read: 1; areas updated: Games; paired with no "
                              "area: none; failed: the toss (exit 2)"));
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
    EXPECT_EQ(kit.Names("work/queue"), Names{});
    EXPECT_EQ(kit.Names("inb"), Names{});
  }
}

// --- 4. a .TIC waiting for its file -------------------------------------------

TEST(AfterSessionWaiting, WaitingTicUpdatesItsAreaOnceWhenItsFileComes) {
  KitSetup kit(Flow::Toss);
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  kit.Deliver("inb", "U.TIC", "UTIL", "u.zip", false);
  kit.Deliver("inb", "N.TIC", "NOPE", "n.zip");  // no area of the processor's: N.ntu
  ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; waiting for their files: 1; renamed by the processor: 1; "
                        "failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
  EXPECT_EQ(kit.Names("inb"), (Names{"N.ntu", "U.TIC", "n.zip"}));
  EXPECT_EQ(kit.Names("work/intake"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});

  // Still waiting: nothing read, nothing owed, nothing said.
  for (int run = 0; run < 2; ++run) {
    r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit.Calls().size(), 1U);
    EXPECT_EQ(kit.Names("inb"), (Names{"N.ntu", "U.TIC", "n.zip"}));
    EXPECT_EQ(kit.Names("work/intake"), Names{});
    EXPECT_EQ(kit.Names("work/queue"), Names{});
  }

  kit.Arrive("inb", "u.zip", "the file u.zip\n");
  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Utilities; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games"}), kit.Call({"Utilities"})}));
  EXPECT_EQ(kit.Names("inb"), (Names{"N.ntu", "n.zip"}));
  EXPECT_EQ(kit.Names("files/util"), Names{"u.zip"});

  r = kit.Run();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kit.Calls().size(), 2U);
}

// --- 6. a stop while the toss runs ----------------------------------------------

// SIGTERM while a slowed toss runs: the stand-in is held still after its
// first .TIC, so the stop surely comes inside the toss. The kit ends by
// the signal before the file base is updated; the next run updates every
// area once.
TEST(AfterSessionStop, SigtermWhileTheTossRunsLeavesEveryTossedTicForTheNextRun) {
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Toss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    kit.Deliver("inb", "A.TIC", "GAMES", "a.zip");
    kit.Deliver("inb", "B.TIC", "UTIL", "b.zip");
    kit.Deliver("inb", "C.TIC", "DOCS", "c.zip");
    RunningProgram run = kit.Start({}, {{"TICKSTANDIN_DELAY_MS", "400"}});
    ASSERT_TRUE(WaitUntil([&] { return !kit.Logged("tossed A.TIC").empty(); }));
    const std::vector<long> processor = DescendantsNamed(run.Id(), "tickstandin");
    if (processor.empty()) {
      FinishSoon(run);
      GTEST_SKIP() << "the toss ended before it could be held still";
    }
    ASSERT_EQ(processor.size(), 1U);
    ::kill(static_cast<pid_t>(processor.front()), SIGSTOP);
    ASSERT_TRUE(WaitUntil([&] { return StateOf(processor.front()) == 'T'; }));
    const std::size_t tossed = kit.Logged("tossed ").size();
    ::kill(static_cast<pid_t>(run.Id()), SIGTERM);
    ProgramResult r = FinishSoon(run);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText("stopped by SIGTERM while the toss (" + kit.Toss() + ") ran") +
                  MessageText(kit.FlowText() +
                              " flow; .TIC files read: 0; areas updated: none; paired with no "
                              "area: none; failed: none"));
    EXPECT_EQ(kit.Calls(), Names{});
    EXPECT_EQ(kit.Names("work/queue"), Names{});
    // The stop reaches the processor that the toss's sh started, not only
    // sh: no processor outlives the kit and its lock, where the next run
    // would start a second toss beside it.
    const bool processorRuns = !Ended(processor.front());
    EXPECT_FALSE(processorRuns) << "the processor still runs after the kit ended by SIGTERM";
    if (processorRuns) {
      ::kill(static_cast<pid_t>(processor.front()), SIGKILL);
      ASSERT_TRUE(WaitUntil([&] { return Ended(processor.front()); }));
    }
    EXPECT_EQ(kit.Logged("tossed ").size(), tossed);

    r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    // The spool flow took nothing from its spool before the stop; the toss
    // flow's intake gives the tossed ones to the queue as owed.
    const std::string owed =
        flow == Flow::Toss ? " (" + std::to_string(tossed) + " owed from earlier runs)" : "";
    // The stopped run's intake entries whose .TIC the processor had not
    // reached yet are no waiting ones: this very run tosses them.
    EXPECT_EQ(r.err,
              MessageText(kit.FlowText() + " flow; .TIC files read: 3" + owed +
                          "; areas updated: Documents, Games, Utilities; paired with no area: "
                          "none; failed: none"));
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Documents", "Games", "Utilities"})});
    EXPECT_EQ(kit.Names("inb"), Names{});
    EXPECT_EQ(kit.Names("spool"), Names{});
    EXPECT_EQ(kit.Names("work/queue"), Names{});
    EXPECT_EQ(kit.Names("work/intake"), Names{});

    r = kit.Run();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit.Calls().size(), 1U);
  }
}

// SIGTERM while the file-base program runs: the program gets the stop,
// the entry stays in the queue, and the next run updates its area once.
TEST(AfterSessionStop, SigtermWhileTheFileBaseProgramRunsKeepsTheEntry) {
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Toss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    ::mkfifo(kit.Path("FIFO").c_str(), 0600);
    // The file-base program notes its words and, at its first start, waits
    // for a line on the FIFO.
    WriteScript(kit.Path("bin/fbp"),
                "for word; do printf '[%s]' \"$word\"; done >> " + ShQuoted(kit.Path("CALLS")) +
                    "\nprintf '\\n' >> " + ShQuoted(kit.Path("CALLS")) + "\nif test -e " +
                    ShQuoted(kit.Path("RUNNING")) + "; then exit 0; fi\nprintf 'running\\n' > " +
                    ShQuoted(kit.Path("RUNNING")) + "\nread line < " + ShQuoted(kit.Path("FIFO")) +
                    "\n");
    const Releaser releaser(kit);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    RunningProgram run = kit.Start();
    ASSERT_TRUE(WaitUntil([&] { return FileExists(kit.Path("RUNNING")); }));
    ::kill(static_cast<pid_t>(run.Id()), SIGTERM);
    ProgramResult r = FinishSoon(run);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              MessageText("the file-base program exited with 143") +
                  MessageText("the queue keeps its 1 entry for the next run") +
                  MessageText("stopped by SIGTERM while the file-base program (" +
                              kit.Path("bin/fbp") + ") ran") +
                  MessageText(kit.FlowText() +
                              " flow; .TIC files read: 1; areas updated: none; paired with no "
                              "area: none; failed: the file-base program (exit 143)"));
    EXPECT_EQ(kit.Originals("work/queue"), Names{"G.TIC"});

    r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              MessageText(kit.FlowText() +
                          " flow; .TIC files read: 1 (1 owed from earlier runs); areas updated: "
                          "Games; paired with no area: none; failed: none"));
    EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games"}), kit.Call({"Games"})}));
    EXPECT_EQ(kit.Names("work/queue"), Names{});
  }
}

// A stop reaches every program of the toss's command line, not only the
// shell that runs it: a processor that a second shell runs hears it too,
// and ends as it chooses.
TEST(AfterSessionStop, StopReachesWhatTheTossLineStarted) {
  KitSetup kit(Flow::SpoolWithToss);
  WriteScript(kit.Path("bin/processor"),
              "trap 'echo heard > " + ShQuoted(kit.Path("HEARD")) + "; exit 143' TERM\necho > " +
                  ShQuoted(kit.Path("STARTED")) + "\nwhile :; do sleep 0.1; done\n");
  // "; true": the shell cannot hand its place to the processor.
  const std::string toss = ShQuoted(kit.Path("bin/processor")) + "; true";
  kit.conf["VELDRO_TOSS"] = toss;
  RunningProgram run = kit.Start();
  ASSERT_TRUE(WaitUntil([&] { return FileExists(kit.Path("STARTED")); }));
  ::kill(static_cast<pid_t>(run.Id()), SIGTERM);
  const ProgramResult r = FinishSoon(run);
  EXPECT_EQ(r.signal, SIGTERM);
  // The processor's own sleep heard it too, which its shell may say.
  std::string said = r.err;
  if (said.rfind("Terminated\n", 0) == 0) said.erase(0, std::string("Terminated\n").size());
  EXPECT_EQ(said,
            MessageText("stopped by SIGTERM while the toss (" + toss + ") ran") +
                MessageText("spool flow; .TIC files read: 0; areas updated: none; paired with no "
                            "area: none; failed: none"));
  EXPECT_TRUE(FileExists(kit.Path("HEARD")));
}

// --- 7. the toss window ------------------------------------------------------

// A .TIC delivered while a slowed toss runs, which a second toss call
// lists and tosses: the kit either saw it (read, its area updated) or
// says it was tossed before it saw it, and fails; never nothing.
TEST(AfterSessionTossWindow, TicDeliveredDuringTheTossIsReadOrCounted) {
  KitSetup kit(Flow::Toss);
  kit.conf["VELDRO_TOSS"] = kit.Toss() + "; " + kit.Toss();
  kit.Deliver("inb", "A.TIC", "GAMES", "a.zip");
  kit.Deliver("inb", "B.TIC", "UTIL", "b.zip");
  RunningProgram run = kit.Start({}, {{"TICKSTANDIN_DELAY_MS", "200"}});
  ASSERT_TRUE(WaitUntil([&] { return !kit.Logged("tossed A.TIC").empty(); }));
  kit.Deliver("inb", "C.TIC", "DOCS", "c.zip");
  const ProgramResult r = FinishSoon(run);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(kit.Logged("tossed C.TIC"), Names{"tossed C.TIC DOCS"});
  const std::string seen = MessageText(
      "toss flow; .TIC files read: 3; areas updated: Documents, Games, Utilities; paired with no "
      "area: none; failed: none");
  const std::string missed = MessageText(
      "toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired with no area: "
      "none; tossed before the kit saw them: 1; failed: the toss window (exit 1)");
  if (r.err == seen) {
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Documents", "Games", "Utilities"})});
  } else {
    EXPECT_EQ(r.err, missed) << "the summary neither read nor counted C.TIC";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games", "Utilities"})});
  }
  EXPECT_EQ(kit.Names("inb"), Names{});
  EXPECT_EQ(kit.Names("work/intake"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});
}

// The stand-in lists the inbound once: a .TIC delivered after the listing
// (the processor held still meanwhile) stays in the inbound, and the next
// run tosses it and updates its area.
TEST(AfterSessionTossWindow, TicDeliveredAfterTheListingWaitsForTheNextRun) {
  KitSetup kit(Flow::Toss);
  kit.Deliver("inb", "A.TIC", "GAMES", "a.zip");
  kit.Deliver("inb", "B.TIC", "UTIL", "b.zip");
  RunningProgram run = kit.Start({}, {{"TICKSTANDIN_DELAY_MS", "400"}});
  ASSERT_TRUE(WaitUntil([&] { return !kit.Logged("tossed A.TIC").empty(); }));
  const std::vector<long> processor = DescendantsNamed(run.Id(), "tickstandin");
  if (processor.empty()) {
    FinishSoon(run);
    GTEST_SKIP() << "the toss ended before it could be held still";
  }
  ASSERT_EQ(processor.size(), 1U);
  ::kill(static_cast<pid_t>(processor.front()), SIGSTOP);
  kit.Deliver("inb", "C.TIC", "DOCS", "c.zip");
  ::kill(static_cast<pid_t>(processor.front()), SIGCONT);
  ProgramResult r = FinishSoon(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; waiting for their files: 1; failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games", "Utilities"})});
  EXPECT_EQ(kit.Names("inb"), (Names{"C.TIC", "c.zip"}));
  EXPECT_EQ(kit.Names("work/intake"), Names{});

  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Documents; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games", "Utilities"}), kit.Call({"Documents"})}));
  EXPECT_EQ(kit.Names("inb"), Names{});
}

// --- 8. a copy caught mid-write, and the spool folder itself -----------------------

// What a copy still being written held so far is no news: its tags are
// named nowhere, and it waits in the queue for the run after the write.
TEST(AfterSessionSpool, TagsOfACopyBeingWrittenAreNoNews) {
  KitSetup kit(Flow::Spool);
  const std::string copy = kit.Path("spool/U.TIC");
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string part = "Area UT";
  ASSERT_EQ(::write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 0; areas updated: none; paired with no "
                        "area: none; still being written: 1; failed: none"));
  const std::string rest = "IL\r\nFile u.zip\r\n";
  ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(fd);
  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, MessageText("spool flow; .TIC files read: 1 (1 owed from earlier runs); areas "
                               "updated: Utilities; paired with no area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Utilities"})});
}

// The processor runs outside the kit and is held still inside its SaveTic
// write: the copy is open for writing, and the kit does not read it; its
// area is updated once, by the run after the write.
TEST(AfterSessionSpool, CopyStillBeingWrittenIsReadByTheRunAfterTheWrite) {
  KitSetup kit(Flow::Spool);
  kit.Arrive("spool", "A.TIC", TicFileText("GAMES", "a.zip"));  // a copy written earlier
  kit.Deliver("inb", "B.TIC", "UTIL", "b.zip");
  ProgramOptions options = InDirectory(kit.Root().string());
  options.environment["TICKSTANDIN_WRITE_DELAY_MS"] = "2000";
  options.environment["TICKSTANDIN_LOG"] = kit.Path("tick.log");
  options.environment["TICKSTANDIN_DELAY_MS"] = "";
  options.environment["TICKSTANDIN_EXIT"] = "";
  RunningProgram processor =
      StartProgram(TICKSTANDIN_BINARY, {"-c", kit.Path("fido.cfg"), "toss"}, options);
  ASSERT_TRUE(WaitUntil([&] { return FileExists(kit.Path("spool/B.TIC")); }));
  ::kill(static_cast<pid_t>(processor.Id()), SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return StateOf(processor.Id()) == 'T'; }));
  // Held still with the copy open: its descriptor names the copy.
  bool open = false;
  std::error_code error;
  for (const auto& fd :
       fs::directory_iterator("/proc/" + std::to_string(processor.Id()) + "/fd", error))
    open = open || fs::read_symlink(fd.path(), error) == fs::path(kit.Path("spool/B.TIC"));
  if (!open) {
    ::kill(static_cast<pid_t>(processor.Id()), SIGCONT);
    FinishSoon(processor);
    GTEST_SKIP() << "the processor ended its write before it was held still";
  }
  ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // The copy being written is taken into the queue, but not counted as read:
  // what it held so far is no news yet.
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; still being written: 1; failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
  std::vector<std::string> left = kit.Originals("spool");
  for (const std::string& name : kit.Originals("work/queue")) left.push_back(name);
  EXPECT_EQ(left, Names{"B.TIC"});

  ::kill(static_cast<pid_t>(processor.Id()), SIGCONT);
  const ProgramResult tossed = FinishSoon(processor);
  ASSERT_EQ(tossed.exitCode, 0) << tossed.err;
  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, MessageText("spool flow; .TIC files read: 1 (1 owed from earlier runs); areas "
                               "updated: Utilities; paired with no area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), (Names{kit.Call({"Games"}), kit.Call({"Utilities"})}));
  EXPECT_EQ(kit.Names("spool"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});

  r = kit.Run();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kit.Calls().size(), 2U);
}

fs::perms ModeOf(const std::string& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

// The spool is the sysop's folder and the queue the kit's: a run leaves
// each with the mode it had.
// Both ways a run takes the spool's copies: one by one (the processor
// outside the kit), and by the spool's exchange with the empty queue (after
// the kit's own toss).
TEST(AfterSessionSpool, RunLeavesTheSpoolAndTheQueueTheirModes) {
  for (const Flow flow : {Flow::Spool, Flow::SpoolWithToss}) {
    SCOPED_TRACE(FlowName(flow));
    KitSetup kit(flow);
    const fs::perms spoolMode =
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    fs::permissions(kit.Path("spool"), spoolMode);
    kit.Arrive("spool", "G.TIC", TicFileText("GAMES", "g.zip"));
    const ProgramResult r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                          "area: none; failed: none"));
    // The spool keeps its mode, and the queue its own 0700, which the
    // spool's group may not read.
    EXPECT_EQ(ModeOf(kit.Path("spool")), spoolMode);
    EXPECT_EQ(ModeOf(kit.Path("work/queue")), fs::perms::owner_all);
  }
}

// A file of the spool that is no finished copy (the processor's copy
// under the name it writes it as, before it renames it to its .TIC name)
// stays where the processor left it while the kit runs.
TEST(AfterSessionSpool, OtherFilesOfTheSpoolStayWhileTheKitRuns) {
  KitSetup kit(Flow::Spool);
  ::mkfifo(kit.Path("FIFO").c_str(), 0600);
  // The file-base program waits, at its first start, for a line on the FIFO.
  WriteScript(kit.Path("bin/fbp"), "if test -e " + ShQuoted(kit.Path("RUNNING")) +
                                       "; then exit 0; fi\nprintf 'running\\n' > " +
                                       ShQuoted(kit.Path("RUNNING")) + "\nread line < " +
                                       ShQuoted(kit.Path("FIFO")) + "\n");
  const Releaser releaser(kit);
  kit.Arrive("spool", "G.TIC", TicFileText("GAMES", "g.zip"));
  kit.Arrive("spool", "B.TIC.tmp", TicFileText("UTIL", "b.zip"));
  RunningProgram run = kit.Start();
  ASSERT_TRUE(WaitUntil([&] { return FileExists(kit.Path("RUNNING")); }));
  // While the file-base program runs, what is no copy is still in the spool,
  // where a processor may rename its finished copy B.TIC.tmp to B.TIC.
  std::error_code renamed;
  fs::rename(kit.Path("spool/B.TIC.tmp"), kit.Path("spool/B.TIC"), renamed);
  EXPECT_FALSE(renamed) << "the processor's rename in the spool failed: " << renamed.message();
  Release(kit);
  ProgramResult r = FinishSoon(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  if (renamed) fs::rename(kit.Path("spool/B.TIC.tmp"), kit.Path("spool/B.TIC"));
  r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: Utilities; paired with "
                        "no area: none; failed: none"));
  EXPECT_EQ(kit.Names("spool"), Names{});
}

// --- 9. and 12. copies no echo claims, and remote text -------------------------------

// A copy whose tag no echo of TIC.CFG has is kept in unpaired/ under a
// name of its own; a second copy of the same name is kept beside it.
TEST(AfterSessionUnpaired, UnknownTagIsKeptAndNeverOverwritten) {
  KitSetup kit(Flow::Spool);
  std::vector<std::string> kept;
  for (const std::string tag : {"NOSUCH", "OTHER"}) {
    SCOPED_TRACE(tag);
    kit.Arrive("spool", "X.TIC", TicFileText(tag, "x.zip"));
    const ProgramResult r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    std::string fresh;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kit.Path("work/unpaired"), error)) {
      if (std::find(kept.begin(), kept.end(), entry.path().string()) == kept.end())
        fresh = entry.path().string();
    }
    ASSERT_FALSE(fresh.empty());
    kept.push_back(fresh);
    EXPECT_EQ(ReadFile(fresh), TicFileText(tag, "x.zip"));
    EXPECT_EQ(r.err,
              MessageText(tag + " is no echo of TIC.CFG: kept as " + fresh) +
                  MessageText("spool flow; .TIC files read: 1; areas updated: none; paired with "
                              "no area: " +
                              tag + "; failed: none"));
  }
  // A copy kept in unpaired/ has a .TIC name of the kit's own, whichever
  // way it came into the queue, so --check counts it and the folder's
  // limit holds.
  EXPECT_EQ(kit.Names("work/unpaired"), (Names{"s-X.TIC", "s-X.TIC"}));
  const ProgramResult check = kit.Run({"--check"});
  EXPECT_NE(check.out.find("\n* " + kit.Path("work/unpaired/") +
                           " keeps 2 copies whose tag is no echo of TIC.CFG (at most 100)\n"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(ReadFile(kept.front()), TicFileText("NOSUCH", "x.zip"));
  EXPECT_EQ(kit.Names("spool"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  EXPECT_EQ(kit.Calls(), Names{});

  // A pass-through echo's copy is no news: it goes, and its tag is named.
  kit.Arrive("spool", "H.TIC", TicFileText("HOLD", "h.zip"));
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 1; areas updated: none; paired with no "
                        "area: HOLD; failed: none"));
  EXPECT_EQ(kit.Names("work/unpaired").size(), 2U);
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  EXPECT_EQ(kit.Names("spool"), Names{});
}

// unpaired/ holds at most 100 files: past it a copy is named, not kept.
TEST(AfterSessionUnpaired, UnpairedFolderHoldsAtMostAHundredFiles) {
  KitSetup kit(Flow::Spool);
  fs::create_directories(kit.Path("work/unpaired"));
  fs::permissions(kit.Path("work/unpaired"), fs::perms::owner_all);
  for (int i = 0; i < 100; ++i)
    WriteFile(kit.Path("work/unpaired/old" + std::to_string(i) + ".TIC"), "kept earlier\n");
  kit.Arrive("spool", "X.TIC", TicFileText("NOSUCH", "x.zip"));
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            MessageText("1 copy whose tag is no echo of TIC.CFG not kept, for " +
                        kit.Path("work/unpaired/") + " holds 100 files already: X.TIC") +
                MessageText("spool flow; .TIC files read: 1; areas updated: none; paired with no "
                            "area: NOSUCH; failed: none"));
  EXPECT_EQ(kit.Names("work/unpaired").size(), 100U);
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  EXPECT_EQ(kit.Names("spool"), Names{});
}

// A remote node's 100000 Area lines cost one short line: the list is cut.
TEST(AfterSessionUnpaired, ManyUnknownTagsGiveASummaryOfBoundedLength) {
  KitSetup kit(Flow::Spool);
  std::string text;
  std::vector<std::string> tags;
  for (int i = 0; i < 100000; ++i) {
    tags.push_back("T" + std::to_string(i));
    text += "Area " + tags.back() + "\r\n";
  }
  text += "File x.zip\r\n";
  kit.Arrive("spool", "M.TIC", text);
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  std::sort(tags.begin(), tags.end());
  std::string first;
  for (std::size_t i = 0; i < 10; ++i) first += (i == 0 ? "" : ", ") + tags[i];
  const std::string summary = MessageText(
      "spool flow; .TIC files read: 1; areas updated: none; paired with no area: " + first +
      " and 99990 more; failed: none");
  // The path named is the kept file's.
  EXPECT_EQ(
      r.err,
      MessageText("T0 is no echo of TIC.CFG: kept as " + kit.OnlyFile("work/unpaired")) + summary);
  EXPECT_LT(summary.size(), 300U);
  EXPECT_EQ(ReadFile(kit.OnlyFile("work/unpaired")), text);
}

// Tags and names from a remote node are shown with their control bytes
// written out, never raw to the terminal.
TEST(AfterSessionUnpaired, RemoteTextIsShownEscaped) {
  struct Case {
    std::string name, tag, shownTag, shownUpper;
  };
  const Case cases[] = {
      {"E.TIC", "\x1b[2Jevil", "\\x1B[2Jevil", "\\x1B[2JEVIL"},
      {"C1.TIC",
       "\xc2\x9b"
       "2Jcsi",
       "\\xC2\\x9B2Jcsi", "\\xC2\\x9B2JCSI"},
      {"N\x1b]0;t\x07.TIC", "NAMED", "NAMED", "NAMED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownTag);
    KitSetup kit(Flow::Spool);
    kit.Arrive("spool", c.name, TicFileText(c.tag, "x.zip"));
    const ProgramResult r = kit.Run();
    EXPECT_EQ(r.exitCode, 0);
    std::string kept = kit.OnlyFile("work/unpaired");
    std::string shownKept;
    for (const char ch : kept) {
      const auto byte = static_cast<unsigned char>(ch);
      static const char hex[] = "0123456789ABCDEF";
      shownKept +=
          byte < 0x20 ? std::string("\\x") + hex[byte >> 4] + hex[byte & 15] : std::string(1, ch);
    }
    // The path named is the kept file's.
    EXPECT_EQ(r.err,
              MessageText(c.shownTag + " is no echo of TIC.CFG: kept as " + shownKept) +
                  MessageText("spool flow; .TIC files read: 1; areas updated: none; paired with "
                              "no area: " +
                              c.shownUpper + "; failed: none"));
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos);
  }
}

// --- 10. refusals ----------------------------------------------------------------

// Each refusal ends the run with 1 before anything is touched.
TEST(AfterSessionRefusals, SettingsThatDoNotServeStopTheRunAndTouchNothing) {
  struct Case {
    std::string what;
    Flow flow;
    // Changes the setup and gives the environment of the run.
    std::function<Environment(KitSetup&)> prepare;
    std::function<std::string(KitSetup&)> said;
  };
  const auto groupOf = [](const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return GroupText(info.st_gid);
  };
  // A work folder that others may write: named, with the advice for sh.
  const auto openWork = [&](const std::string& name, fs::perms mode, bool everyone) {
    return Case{"work folder " + name, Flow::SpoolWithToss,
                [name, mode](KitSetup& kit) {
                  fs::create_directories(kit.Path(name));
                  fs::permissions(kit.Path(name), mode);
                  kit.conf["VELDRO_WORK"] = kit.Path(name);
                  return Environment{};
                },
                [name, everyone, groupOf](KitSetup& kit) {
                  const std::string work = kit.Path(name);
                  return MessageText(
                      "the folder " + work + " " +
                      (everyone ? std::string("may be written by every user")
                                : "may be written by the members of its group, " + groupOf(work)) +
                      ", who could put a file or a link of their own among what the kit "
                      "reads and removes: VELDRO_WORK=" +
                      work + "; chmod go-w -- " + AdviceWord(work));
                }};
  };
  using P = fs::perms;
  // A path by the current folder names another place for binkd, cron and
  // the timer; a program's bare name is looked for along the PATH.
  const auto relative = [](const char* name, const char* value) {
    return Case{std::string("relative ") + name, Flow::Toss,
                [name, value](KitSetup& kit) {
                  kit.conf[name] = value;
                  return Environment{};
                },
                [name, value](KitSetup&) {
                  return MessageText(std::string(name) + "=" + value +
                                     " names a place by the current folder, which is another for "
                                     "binkd, cron and the timer: give the whole path");
                }};
  };
  std::vector<Case> cases = {
      relative("VELDRO_LOG", "logs/veldro.log"),
      relative("VELDRO_INBOUND", "inb"),
      relative("VELDRO_FBP", "./bin/fbp"),
      {"no flow", Flow::SpoolWithToss,
       [](KitSetup& kit) {
         kit.conf.erase("VELDRO_SPOOL");
         kit.conf.erase("VELDRO_TOSS");
         return Environment{};
       },
       [](KitSetup&) {
         return MessageText(
             "no flow is set: set VELDRO_SPOOL to a folder of the kit's own into which the "
             "processor copies each .TIC file it tossed (with VELDRO_TOSS, the processor's toss "
             "command, for the kit to run it first), or VELDRO_TOSS alone; the manual of "
             "veldro-after-session says how");
       }},
      openWork("work", P::owner_all | P::group_all, false),
      openWork("work", P::all, true),
      openWork("my work", P::owner_all | P::group_write | P::group_exec, false),
      openWork("a;b", P::all, true),
      openWork("it's", P::owner_all | P::group_all, false),
      {"spool open to the group", Flow::Spool,
       [](KitSetup& kit) {
         fs::permissions(kit.Path("spool"), P::owner_all | P::group_all);
         return Environment{};
       },
       [groupOf](KitSetup& kit) {
         const std::string spool = kit.Path("spool");
         return MessageText(
             "the folder " + spool + " may be written by the members of its group, " +
             groupOf(spool) +
             ", who could put a file or a link of their own among what the kit reads "
             "and removes: VELDRO_SPOOL=" +
             spool + "; chmod go-w -- " + AdviceWord(spool));
       }},
      {"spool that is the inbound", Flow::SpoolWithToss,
       [](KitSetup& kit) {
         kit.conf["VELDRO_SPOOL"] = kit.Path("inb") + "/";
         return Environment{};
       },
       [](KitSetup& kit) {
         return MessageText(
             "the spool must be a folder of the kit's own, not the inbound: VELDRO_SPOOL=" +
             kit.Path("inb") + "/");
       }},
      {"spool that is the second inbound", Flow::Spool,
       [](KitSetup& kit) {
         kit.conf["VELDRO_INBOUND"] = kit.Path("inb") + ":" + kit.Path("inb2");
         kit.conf["VELDRO_SPOOL"] = kit.Path("inb2");
         return Environment{};
       },
       [](KitSetup& kit) {
         return MessageText(
             "the spool must be a folder of the kit's own, not the inbound: VELDRO_SPOOL=" +
             kit.Path("inb2"));
       }},
      {"line not NAME=value", Flow::SpoolWithToss,
       [](KitSetup& kit) {
         WriteFile(kit.Path("other.conf"), "# the kit\n\nVELDRO_LOG=\nnot an assignment\n");
         return Environment{{"VELDRO_CONF", kit.Path("other.conf")}};
       },
       [](KitSetup& kit) {
         return MessageText(kit.Path("other.conf") + " line 4: not NAME=value");
       }},
      {"unknown name", Flow::SpoolWithToss,
       [](KitSetup& kit) {
         WriteFile(kit.Path("other.conf"), "; the kit\nVELDRO_LOG=\n\nVELDRO_SPOLL=/x\n");
         return Environment{{"VELDRO_CONF", kit.Path("other.conf")}};
       },
       [](KitSetup& kit) {
         return MessageText(kit.Path("other.conf") +
                            " line 4: VELDRO_SPOLL is not a setting of veldro-after-session");
       }},
      {"VELDRO_LOCK_WAIT=abc", Flow::SpoolWithToss,
       [](KitSetup&) {
         return Environment{{"VELDRO_LOCK_WAIT", "abc"}};
       },
       [](KitSetup&) {
         return MessageText(
             "VELDRO_LOCK_WAIT is not a number of seconds from 0 to 86400: VELDRO_LOCK_WAIT=abc");
       }},
      {"VELDRO_LOCK_WAIT too long in the file", Flow::SpoolWithToss,
       [](KitSetup& kit) {
         kit.conf["VELDRO_LOCK_WAIT"] = "86401";
         return Environment{};
       },
       [](KitSetup& kit) {
         // The file is written sorted by name: VELDRO_LOCK_WAIT on line 6.
         return MessageText(kit.Path("veldro.conf") +
                            " line 6: VELDRO_LOCK_WAIT is not a number of seconds from 0 to 86400: "
                            "VELDRO_LOCK_WAIT=86401");
       }},
  };
  if (::geteuid() == 0) {
    // Root is told to run as the work folder's owner, never to take it over.
    cases.push_back({"work folder of another owner", Flow::SpoolWithToss,
                     [](KitSetup& kit) {
                       fs::create_directories(kit.Path("their work"));
                       ::chown(kit.Path("their work").c_str(), 65534, 65534);
                       fs::permissions(kit.Path("their work"), P::owner_all);
                       kit.conf["VELDRO_WORK"] = kit.Path("their work");
                       return Environment{};
                     },
                     [](KitSetup& kit) {
                       return MessageText("run it as " + UserWord(65534) +
                                          ", the owner of the work folder VELDRO_WORK=" +
                                          kit.Path("their work") + ": runuser -u " +
                                          AdviceWord(UserWord(65534)) + " -- veldro-after-session");
                     }});
    // The work folder's owner is named first, also when the spool is that
    // user's too: the advice for the spool would be root's to follow.
    cases.push_back({"work folder and spool of another owner", Flow::SpoolWithToss,
                     [](KitSetup& kit) {
                       for (const char* folder : {"their work", "their spool"}) {
                         fs::create_directories(kit.Path(folder));
                         ::chown(kit.Path(folder).c_str(), 65534, 65534);
                         fs::permissions(kit.Path(folder), P::owner_all);
                       }
                       kit.conf["VELDRO_WORK"] = kit.Path("their work");
                       kit.conf["VELDRO_SPOOL"] = kit.Path("their spool");
                       return Environment{};
                     },
                     [](KitSetup& kit) {
                       return MessageText("run it as " + UserWord(65534) +
                                          ", the owner of the work folder VELDRO_WORK=" +
                                          kit.Path("their work") + ": runuser -u " +
                                          AdviceWord(UserWord(65534)) + " -- veldro-after-session");
                     }});
  }
  for (const Case& c : cases) {
    KitSetup kit(c.flow);
    const Environment environment = c.prepare(kit);
    SCOPED_TRACE(c.said(kit));
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    kit.Start({"--settings"}, environment).Finish();  // writes veldro.conf as the run reads it
    const std::vector<std::string> before = Listing(kit.Root());
    const ProgramResult r = kit.Run({}, environment);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.said(kit));
    EXPECT_EQ(Listing(kit.Root()), before);
  }
}

// --- 11. the lock --------------------------------------------------------------

TEST(AfterSessionLock, SecondRunGivesUpAfterItsWaitAndTouchesNothing) {
  for (const std::string wait : {"0", "1"}) {
    SCOPED_TRACE(wait);
    KitSetup kit(Flow::Toss);
    UseHeldToss(kit);
    const Releaser releaser(kit);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    RunningProgram holder = kit.Start();
    ASSERT_GT(TossStarted(kit), 0);
    const std::vector<std::string> before = Listing(kit.Root());
    const ProgramResult second = kit.Run({}, {{"VELDRO_LOCK_WAIT", wait}});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, MessageText("another run still holds " + kit.Path("work/lock") +
                                      " after " + wait + (wait == "1" ? " second" : " seconds")));
    EXPECT_EQ(Listing(kit.Root()), before);

    fs::remove(kit.Path("HOLD"));
    Release(kit);
    const ProgramResult first = FinishSoon(holder);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err,
              MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with "
                          "no area: none; failed: none"));
    EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
  }
}

// The lock is the system's: a run killed with SIGKILL leaves none behind,
// even while the toss it started lives on, and the next run takes it at
// once.
TEST(AfterSessionLock, RunAfterAKilledOneTakesTheLockAtOnce) {
  KitSetup kit(Flow::Toss);
  UseHeldToss(kit);
  const Releaser releaser(kit);
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  RunningProgram killed = kit.Start();
  const long toss = TossStarted(kit);
  ASSERT_GT(toss, 0);
  ::kill(static_cast<pid_t>(killed.Id()), SIGKILL);
  EXPECT_EQ(FinishSoon(killed).signal, SIGKILL);
  ASSERT_FALSE(Ended(toss));  // the killed run's toss still runs

  fs::remove(kit.Path("HOLD"));
  const ProgramResult r = kit.Run({}, {{"VELDRO_LOCK_WAIT", "0"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // The killed run's intake entry of G.TIC, whose .TIC is still in the
  // inbound when this run starts, is no waiting one: this run tosses it.
  EXPECT_EQ(r.err,
            MessageText("toss flow; .TIC files read: 1; areas updated: Games; paired with no "
                        "area: none; failed: none"));
  EXPECT_EQ(kit.Calls(), Names{kit.Call({"Games"})});
  EXPECT_EQ(kit.Names("work/intake"), Names{});
  EXPECT_EQ(kit.Names("work/queue"), Names{});
  Release(kit);
  EXPECT_TRUE(WaitUntil([&] { return Ended(toss); }));
}

// No program the kit starts inherits the lock, nor the inbounds' watch.
TEST(AfterSessionLock, ProgramsTheKitStartsInheritNeitherTheLockNorTheWatch) {
  KitSetup kit(Flow::Toss);
  UseHeldToss(kit);
  fs::remove(kit.Path("HOLD"));
  fs::copy_file(STANDIN_BINARY, kit.Path("bin/standin"));
  kit.conf["VELDRO_FBP"] = kit.Path("bin/standin");
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "stand-in ran with 2 arguments\n");
  EXPECT_EQ(ReadFile(kit.Path("bin/ARGS")), kit.Path("AREA.DAT") + "\nGames\n");
  for (const std::string inherited : {"TOSSFDS", "bin/FDS"}) {
    SCOPED_TRACE(inherited);
    ASSERT_TRUE(FileExists(kit.Path(inherited)));
    const std::string fds = ReadFile(kit.Path(inherited));
    EXPECT_EQ(fds.find(kit.Path("work")), std::string::npos) << fds;
    EXPECT_EQ(fds.find("inotify"), std::string::npos) << fds;
  }
}

// --- 13. --check, --settings and the usage ------------------------------------

// veldro-check's report on a folder, as the kit's --check has it made.
ProgramResult CheckOn(const KitSetup& kit, const std::string& folder) {
  ProgramOptions options = InDirectory(kit.Root().string());
  options.environment["PATH"] = "/bin:/usr/bin";
  return RunProgram(VELDRO_CHECK_BINARY,
                    {"-t" + kit.Path("TIC.CFG"), "-a" + kit.Path("AREA.DAT"), "-i" + folder,
                     "-f" + kit.Path("bin/fbp")},
                    options);
}

TEST(AfterSessionCheck, CheckChangesNothingAndNamesTheFlowAndTheOwedEntries) {
  const std::string inbounds =
      "* the kit reads only these inbounds: one that the processor tosses too (binkd's "
      "inbound-nonsecure, htick's ProtInbound or LocalInbound) belongs in VELDRO_INBOUND (toss "
      "flow) or in the processor's SaveTic (spool flow)\n";
  for (const Flow flow : {Flow::SpoolWithToss, Flow::Spool, Flow::Toss}) {
    SCOPED_TRACE(flow == Flow::Spool ? "spool flow, processor outside" : FlowName(flow));
    KitSetup kit(flow);
    // One entry owed from a failed run, one .TIC in the inbound and, for
    // the spool flow, one copy in the spool.
    kit.conf["VELDRO_TOSS"] = kit.Toss();
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    WriteFile(kit.Path("EXIT"), "3\n");
    ASSERT_EQ(kit.Run().exitCode, 3);
    fs::remove(kit.Path("EXIT"));
    if (flow == Flow::Spool) kit.conf.erase("VELDRO_TOSS");
    kit.Deliver("inb", "U.TIC", "UTIL", "u.zip");
    if (flow != Flow::Toss) kit.Arrive("spool", "D.TIC", TicFileText("DOCS", "d.zip"));
    kit.Start({"--settings"}).Finish();  // veldro.conf as the check reads it
    const std::vector<std::string> before = Listing(kit.Root());
    const ProgramResult r = kit.Run({"--check"});
    EXPECT_EQ(Listing(kit.Root()), before);

    std::string expected;
    std::vector<std::string> folders;
    if (flow == Flow::Toss) {
      expected =
          "the toss flow: the kit links each .TIC file of the inbounds into its queue, runs the "
          "toss (" +
          kit.Toss() +
          ") and watches the inbounds while it runs\nthe inbounds read: " + kit.Path("inb") +
          "\n* a .TIC file delivered while the toss runs can be tossed before the kit sees it; "
          "the summary line counts those it saw go; the spool flow with the kit's toss "
          "(VELDRO_SPOOL and VELDRO_TOSS) has no such window\n";
      folders = {kit.Path("inb") + "/"};
    } else {
      expected = flow == Flow::Spool
                     ? "the spool flow: the processor runs outside the kit\n"
                     : "the spool flow: the kit runs the toss first (" + kit.Toss() + ")\n";
      expected += "the spool: " + kit.Path("spool") +
                  " holds 1 copy; one still being written is kept in the queue for the next run\n";
      folders = {kit.Path("spool") + "/"};
    }
    expected += inbounds + "the work folder: " + kit.Path("work") +
                "; the queue holds 1 entry owed from earlier runs, which the next run updates "
                "with the new ones\n\n";
    folders.push_back(kit.Path("work/queue/"));
    int code = 0;
    for (const std::string& folder : folders) {
      const ProgramResult check = CheckOn(kit, folder);
      expected += "--- veldro-check on " + folder + " ---\n" + check.out;
      code = std::max(code, check.exitCode);
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, code);
  }
}

TEST(AfterSessionCheck, CheckNamesTheRefusalOfTheNextRun) {
  KitSetup kit(Flow::SpoolWithToss);
  fs::permissions(kit.Path("work"), fs::perms::all);
  kit.Start({"--settings"}).Finish();
  const std::vector<std::string> before = Listing(kit.Root());
  const ProgramResult r = kit.Run({"--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "! the next run would refuse to start: the folder " + kit.Path("work") +
                       " may be written by every user, who could put a file or a link of their "
                       "own among what the kit reads and removes: VELDRO_WORK=" +
                       kit.Path("work") + "; chmod go-w -- " + AdviceWord(kit.Path("work")) + "\n");
  EXPECT_EQ(Listing(kit.Root()), before);
}

// Each setting as the run sees it, and where it came from: the environment,
// the line of the file that won, or the default.
TEST(AfterSessionCheck, SettingsShowWhereEachValueCameFrom) {
  KitSetup kit(Flow::SpoolWithToss);
  const std::string odd = "a \"b\" $c `d` \\e";
  WriteFile(kit.Path("mine.conf"),
            "# the kit's settings\r\n"
            "VELDRO_TICCFG=" +
                kit.Path("TIC.CFG") +
                "\n"
                "VELDRO_LOG=" +
                kit.Path("first.log") +
                "\n"
                ";VELDRO_SPOOL=/not/this\n"
                "  VELDRO_SPOOL = " +
                kit.Path("spool") +
                "  \n"
                "VELDRO_TOSS=\"" +
                kit.Toss() +
                "\"\n"
                "VELDRO_INBOUND='/in $bound'\n"
                "VELDRO_CHECK=\"a \\\"b\\\" \\$c \\`d\\` \\\\e\"\n"
                "VELDRO_LOG=" +
                kit.Path("later.log") + "\n");
  const ProgramResult r = kit.Run({"--settings"}, {{"VELDRO_CONF", kit.Path("mine.conf")},
                                                   {"VELDRO_LOCK_WAIT", "5"},
                                                   {"VELDRO_FBP", kit.Path("my fbp")}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const std::string file = kit.Path("mine.conf") + " line ";
  EXPECT_EQ(r.out,
            "VELDRO=VELDRO  # default\n"
            "VELDRO_CHECK=" +
                ConfWord(odd) + "  # " + file +
                "8\n"
                "VELDRO_TICCFG=" +
                ConfWord(kit.Path("TIC.CFG")) + "  # " + file +
                "2\n"
                "VELDRO_AREADAT=/bbs/max/AREA.DAT  # default\n"
                "VELDRO_INBOUND=" +
                ConfWord("/in $bound") + "  # " + file +
                "7\n"
                "VELDRO_FBP=" +
                ConfWord(kit.Path("my fbp")) +
                "  # environment\n"
                "VELDRO_LOG=" +
                ConfWord(kit.Path("later.log")) + "  # " + file +
                "9\n"
                "VELDRO_WORK=/var/lib/veldro  # default\n"
                "VELDRO_LOCK_WAIT=5  # environment\n"
                "VELDRO_TOSS=" +
                ConfWord(kit.Toss()) + "  # " + file +
                "6\n"
                "VELDRO_SPOOL=" +
                ConfWord(kit.Path("spool")) + "  # " + file +
                "5\n"
                "VELDRO_PATH=/usr/local/bin:/usr/bin:/bin  # default\n"
                "MAXIMUS=\"\"  # default\n");
  EXPECT_EQ(ConfWord(odd), "\"a \\\"b\\\" \\$c \\`d\\` \\\\e\"");
}

// MAXIMUS in the settings reaches the programs a run starts, as Maximus's
// fb and veldro-fb-maximus read it; unset, a run hands on none of its own.
TEST(AfterSessionCheck, MaximusReachesTheFileBaseProgram) {
  for (const bool set : {true, false}) {
    SCOPED_TRACE(set ? "set" : "unset");
    KitSetup kit(Flow::SpoolWithToss);
    WriteScript(kit.Path("bin/fbp"),
                "printf '%s\\n' \"${MAXIMUS-unset}\" > " + ShQuoted(kit.Path("SEEN")) + "\n");
    if (set) kit.conf["MAXIMUS"] = "/bbs/max/etc/max.prm";
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    const ProgramResult r = kit.Run({}, {{"MAXIMUS", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(kit.Path("SEEN")), set ? "/bbs/max/etc/max.prm\n" : "unset\n");
  }
}

TEST(AfterSessionCheck, AnyOtherArgumentGivesTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"check"}, {"-h"}, {"--check", "--settings"}, {"--check", "x"}, {""}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    KitSetup kit(Flow::SpoolWithToss);
    kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
    kit.Start({"--settings"}).Finish();
    const std::vector<std::string> before = Listing(kit.Root());
    const ProgramResult r = kit.Run(arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: veldro-after-session [--check | --settings]\n");
    EXPECT_EQ(Listing(kit.Root()), before);
  }
}

// Maximus 3 at the other end: the kit with veldro-fb-maximus as its
// file-base program and MAXIMUS in its settings has fb (here its stand-in,
// in the system folder's bin/) run in the system folder, the folder of
// AREA.DAT, for exactly the areas that got files.
TEST(AfterSessionMaximus, KitUpdatesThroughVeldroFbMaximus) {
  KitSetup kit(Flow::SpoolWithToss);
  fs::create_directories(kit.Path("etc"));
  WriteFile(kit.Path("etc/max.prm"), "prm\n");
  fs::copy_file(FBSTANDIN_BINARY, kit.Path("bin/fb"));
  kit.conf["VELDRO_FBP"] = FB_MAXIMUS_BINARY;
  kit.conf["MAXIMUS"] = kit.Path("etc/max.prm");
  kit.Deliver("inb", "G.TIC", "GAMES", "g.zip");
  kit.Deliver("inb", "U.TIC", "UTIL", "u.zip");
  const ProgramResult r = kit.Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            MessageText("spool flow; .TIC files read: 2; areas updated: Games, Utilities; paired "
                        "with no area: none; failed: none"));
  EXPECT_EQ(ReadFile(kit.Path("bin/FB.CALLS")),
            kit.Root().string() + "\t" + kit.Path("etc/max.prm") + "\tGames\tUtilities\n");
}

}  // namespace
}  // namespace veldro::testing
