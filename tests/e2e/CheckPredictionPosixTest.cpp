// veldro-check's prediction of a run against the real VELDRO on the same
// setup, where the prediction rests on what it cannot know without acting
// (each such assumption named in the JSON's run), and where VELDRO refuses
// what the check can know beforehand.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CheckRun.h"
#include "OwnNodes.h"

namespace veldro::testing {
namespace {

class CheckPrediction : public CheckRun {
 public:
  using CheckRun::MakeDir;
  using CheckRun::Path;
  using CheckRun::Read;
  using CheckRun::Write;
  using CheckRun::WriteOneMarkedArea;
  using CheckRun::WriteStandIn;

  // The JSON members' implicit moves are what clang-tidy cannot see through;
  // a test's outcome is never moved where a throw would matter.
  struct Outcome {  // NOLINT(bugprone-exception-escape)
    nlohmann::json document;
    nlohmann::json run;  // the document's run
    std::string report;  // the text report
    ProgramResult veldro;
  };

  // The check, as JSON and as text, then the real run; a run that waits is
  // killed after a second. With `asUser`, both run as that user.
  Outcome Both(const std::vector<std::string>& arguments, bool waits = false, int asUser = -1) {
    const auto as = [asUser](const char* program, std::vector<std::string> words) {
      if (asUser < 0) return std::make_pair(std::string(program), words);
      const std::string id = std::to_string(asUser);
      words.insert(words.begin(),
                   {"--reuid=" + id, "--regid=" + id, "--clear-groups", std::string(program)});
      return std::make_pair(std::string("/usr/bin/setpriv"), words);
    };
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    std::vector<std::string> json{"--json"};
    json.insert(json.end(), arguments.begin(), arguments.end());
    Outcome outcome;
    const auto [checker, checkWords] = as(VELDRO_CHECK_BINARY, json);
    const ProgramResult check = RunProgram(checker, checkWords, options);
    EXPECT_EQ(check.out.rfind('{', 0), 0u) << check.out << check.err;
    if (check.out.rfind('{', 0) == 0) outcome.document = nlohmann::json::parse(check.out);
    outcome.run = outcome.document["run"];
    const auto [reporter, reportWords] = as(VELDRO_CHECK_BINARY, arguments);
    outcome.report = RunProgram(reporter, reportWords, options).out;
    const auto [veldro, veldroWords] = as(VELDRO_BINARY, arguments);
    RunningProgram running = StartProgram(veldro, veldroWords, options);
    if (waits) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ::kill(static_cast<pid_t>(running.Id()), SIGKILL);
    }
    outcome.veldro = running.Finish();
    return outcome;
  }

 protected:
  using CheckRun::dir;
};

struct AssumptionCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(CheckPrediction&)> setup;
  std::vector<std::string> assumes;
  bool starts;
  std::string programFile;  // relative to the scratch directory; "" for none
  int veldroExit;           // what the real run ends with; -1: it waits
  std::string says;         // the report's line of assumptions, its start
};

// The setup written afresh for each case.
void Fresh(const ScratchDir& dir) {
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directories(dir.path());
}

TEST_F(CheckPrediction, AssumptionsAreNamedWhereThePredictionRestsOnThem) {
  const auto oneArea = [](CheckPrediction& t) {
    t.WriteOneMarkedArea();
    t.WriteStandIn("FBP");
  };
  const auto fifo = [oneArea](const char* name) {
    return [oneArea, name](CheckPrediction& t) {
      oneArea(t);
      ASSERT_EQ(::mkfifo(t.Path(name).c_str(), 0600), 0);
    };
  };
  const std::vector<AssumptionCase> cases = {
      {"spawn",
       {"-l", "-iin", "-f./FBP"},
       oneArea,
       {"program-exit-code", "log-writes"},
       true,
       "./FBP",
       0,
       "  this prediction assumes that the program ends with exit code 0"},
      // The program's own exit code is what the prediction cannot know.
      {"a program that ends with 3",
       {"-iin", "-f./FBP"},
       [oneArea](CheckPrediction& t) {
         oneArea(t);
         t.WriteStandIn("FBP", 3);
       },
       {"program-exit-code"},
       true,
       "./FBP",
       1,
       "  this prediction assumes that the program ends with exit code 0"},
      {"batch",
       {"-iin", "-bout.sh"},
       oneArea,
       {"batch-writes"},
       false,
       "FBP",
       0,
       "  this prediction assumes that the batch file's new text finds room."},
      // The run ends before the start; the start would use the same file.
      {"a FIFO as the log",
       {"-lpipe.log", "-iin"},
       fifo("pipe.log"),
       {"fifo-reader"},
       false,
       "FBP",
       1,
       ""},
      {"a FIFO as TIC.CFG", {"-iin", "-tpipe"}, fifo("pipe"), {"fifo-writer"}, false, "", -1, ""},
      {"a device as TIC.CFG",
       {"-iin", "-t/dev/zero"},
       oneArea,
       {"device-reads"},
       false,
       "",
       -1,
       ""},
  };
  std::vector<AssumptionCase> all = cases;
  // The log on a null device of the case's own: a fault here must not
  // replace the machine's.
  const auto ownNull = [oneArea](CheckPrediction& t) {
    oneArea(t);
    EXPECT_EQ(MakeDevice(t.Path("null"), NullDevice), "");
  };
  if (MakeDevice(Path("probe-null"), NullDevice).empty()) {
    all.push_back({"a device as the log",
                   {"-lnull", "-iin"},
                   ownNull,
                   {"program-exit-code", "device-writes", "log-writes"},
                   true,
                   "FBP",
                   0,
                   "  this prediction assumes that the program ends with exit code 0"});
  } else {
    std::cout
        << "no null device of the test's own (not root, or nodev): the log case is left out\n";
  }
  for (const AssumptionCase& c : all) {
    Fresh(dir);
    c.setup(*this);
    const Outcome outcome = Both(c.arguments, c.veldroExit < 0);
    std::vector<std::string> assumes;
    for (const auto& word : outcome.run["assumes"]) assumes.push_back(word.get<std::string>());
    EXPECT_EQ(assumes, c.assumes) << c.name;
    EXPECT_EQ(outcome.run["starts"], c.starts) << c.name;
    const std::string file = c.programFile.empty() || c.programFile.find('/') != std::string::npos
                                 ? c.programFile
                                 : (dir.path() / c.programFile).string();
    EXPECT_EQ(outcome.run["programFile"],
              file.empty() ? nlohmann::json(nullptr) : nlohmann::json(file))
        << c.name;
    if (c.veldroExit < 0) {
      EXPECT_EQ(outcome.veldro.signal, SIGKILL) << c.name;
      EXPECT_EQ(outcome.run["exitCode"], nullptr) << c.name;
    } else {
      EXPECT_EQ(outcome.veldro.exitCode, c.veldroExit) << c.name << outcome.veldro.err;
      // Where the run ends otherwise, an assumption says why.
      const bool named =
          std::find(assumes.begin(), assumes.end(), "program-exit-code") != assumes.end();
      if (outcome.run["exitCode"] != c.veldroExit) {
        EXPECT_TRUE(named) << c.name;
      }
    }
    if (!c.says.empty()) {
      EXPECT_NE(outcome.report.find("\n" + c.says), std::string::npos) << c.name << outcome.report;
    }
  }
}

// An inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) set or cleared; false where
// the file system or the user cannot.
bool SetInodeFlag(const std::string& path, long flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  long flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// The flag taken off again, so the scratch directory can go.
class FlagHeld {
 public:
  FlagHeld(std::string path, long flag) : path_(std::move(path)), flag_(flag) {
    held_ = SetInodeFlag(path_, flag_, true);
  }
  ~FlagHeld() {
    if (held_) SetInodeFlag(path_, flag_, false);
  }
  FlagHeld(const FlagHeld&) = delete;
  FlagHeld& operator=(const FlagHeld&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  long flag_;
  bool held_ = false;
};

std::vector<std::string> Codes(const nlohmann::json& document) {
  std::vector<std::string> codes;
  for (const auto& finding : document["findings"]) codes.push_back(finding["code"]);
  return codes;
}

// What VELDRO refuses, and the check can know: the prediction ends as the
// run does, and a finding says why.
void ExpectSameEnd(const CheckPrediction::Outcome& outcome, const std::string& name) {
  EXPECT_EQ(outcome.run["exitCode"], outcome.veldro.exitCode) << name << outcome.veldro.err;
  EXPECT_EQ(outcome.run["stderr"], outcome.veldro.err) << name;
  EXPECT_EQ(outcome.run["stdout"], outcome.veldro.out) << name;
}

// The report's text with its line breaks and indents as single blanks.
std::string Flat(const std::string& report) {
  std::string flat;
  for (const char c : report) {
    const char blank = c == '\n' ? ' ' : c;
    if (blank != ' ' || flat.empty() || flat.back() != ' ') flat += blank;
  }
  return flat;
}

struct RefusalCase {
  const char* name;
  std::function<void(CheckPrediction&)> setup;
  int veldroExit;
  std::string code;       // the finding that tells why, "" for none
  std::string says = {};  // a part of the report's text for it
};

TEST_F(CheckPrediction, StartsTheSystemRefuses) {
  const auto script = [](CheckPrediction& t, const std::string& name, const std::string& text) {
    t.Write(name, text);
    ::chmod(t.Path(name).c_str(), 0755);
  };
  const auto chain = [script](CheckPrediction& t, int scripts) {
    script(t, "s0", "#!/bin/sh\nexit 0\n");
    for (int k = 1; k < scripts; ++k) {
      script(t, "s" + std::to_string(k), "#!" + t.Path("s" + std::to_string(k - 1)) + "\n");
    }
    script(t, "FBP", "#!" + t.Path("s" + std::to_string(scripts - 1)) + "\n");
  };
  const std::vector<RefusalCase> cases = {
      // The '#!' interpreter is a script whose own interpreter is not there.
      {"a nested interpreter missing",
       [script](CheckPrediction& t) {
         script(t, "inner", "#!/no/such/interpreter\n");
         script(t, "FBP", "#!" + t.Path("inner") + "\n");
       },
       1, "script-interpreter-missing",
       "inner, itself a script whose '#!' line names /no/such/interpreter, which is not there."},
      {"a nested interpreter that runs", [chain](CheckPrediction& t) { chain(t, 1); }, 0, ""},
      {"four scripts as interpreters", [chain](CheckPrediction& t) { chain(t, 4); }, 0, ""},
      {"five scripts as interpreters", [chain](CheckPrediction& t) { chain(t, 5); }, 1,
       "program-not-startable"},
      // A whole header whose program headers lie past the end of the file.
      {"an ELF program cut short",
       [script](CheckPrediction& t) {
         std::string header(
             "\x7f"
             "ELF\x02\x01\x01",
             7);
         header.resize(64, '\0');
         header[16] = 2;   // ET_EXEC
         header[18] = 62;  // x86-64; the loader refuses before it asks
         header[20] = 1;   // version
         header[32] = 64;  // program headers right after the header
         header[52] = 64;  // header size
         header[54] = 56;  // program header size
         header[56] = 1;   // one of them, which is not there
         script(t, "FBP", header);
       },
       1, "program-not-startable"},
      // It begins as an ELF program and is cut short.
      {"a damaged ELF header",
       [script](CheckPrediction& t) {
         script(t, "FBP",
                std::string("\x7f"
                            "ELF\x02\x01\x01",
                            7) +
                    std::string(20, '\0'));
       },
       1, "program-not-startable"},
  };
  for (const RefusalCase& c : cases) {
    Fresh(dir);
    WriteOneMarkedArea();
    c.setup(*this);
    const Outcome outcome = Both({"-iin", "-f./FBP"});
    EXPECT_EQ(outcome.veldro.exitCode, c.veldroExit) << c.name << outcome.veldro.err;
    ExpectSameEnd(outcome, c.name);
    const std::vector<std::string> codes = Codes(outcome.document);
    if (c.code.empty()) {
      EXPECT_EQ(codes, std::vector<std::string>{}) << c.name;
    } else {
      EXPECT_EQ(codes, std::vector<std::string>{c.code}) << c.name << outcome.report;
    }
    if (!c.says.empty()) {
      EXPECT_NE(Flat(outcome.report).find(c.says), std::string::npos) << c.name << outcome.report;
    }
  }
}

// A batch file the rename cannot replace: the run fails at it, and the
// prediction with it.
TEST_F(CheckPrediction, BatchFileThatCannotBeReplaced) {
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  Write("out.sh", "old\n");
  for (const auto& [flag, says] : std::vector<std::pair<long, std::string>>{
           {FS_IMMUTABLE_FL, "! out.sh is immutable (chattr +i)"},
           {FS_APPEND_FL, "! out.sh is append-only (chattr +a)"}}) {
    const FlagHeld held(Path("out.sh"), flag);
    if (!held.Held()) GTEST_SKIP() << "the file system or this user cannot set inode flags";
    const Outcome outcome = Both({"-iin", "-bout.sh"});
    EXPECT_EQ(outcome.veldro.exitCode, 1) << says;
    ExpectSameEnd(outcome, says);
    EXPECT_EQ(outcome.run["batchText"], nullptr) << says;
    EXPECT_EQ(Codes(outcome.document), std::vector<std::string>{"batch-unwritable"}) << says;
    EXPECT_NE(outcome.report.find("\n" + says), std::string::npos) << outcome.report;
    EXPECT_EQ(Read("out.sh"), "old\n");
  }
}

// A shared folder whose sticky bit keeps another user's batch file for that
// user: the rename fails for VELDRO's user.
TEST_F(CheckPrediction, BatchFileOfAnotherUserInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the file to another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  MakeDir("shared");
  Write("shared/out.sh", "old\n");
  ASSERT_EQ(::chown(Path("shared").c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(Path("shared").c_str(), 01777), 0);
  ASSERT_EQ(::chown(Path("shared/out.sh").c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(Path("shared/out.sh").c_str(), 0666), 0);
  const Outcome outcome = Both({"-iin", "-bshared/out.sh"}, false, 65534);
  EXPECT_EQ(outcome.veldro.exitCode, 1) << outcome.veldro.err;
  ExpectSameEnd(outcome, "sticky");
  const std::vector<std::string> codes = Codes(outcome.document);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "batch-unwritable"), codes.end())
      << outcome.report;
  EXPECT_NE(outcome.report.find("! the batch folder shared has its sticky bit"), std::string::npos)
      << outcome.report;
  EXPECT_EQ(Read("shared/out.sh"), "old\n");
}

// As root the sticky bit keeps nothing from root: another user's batch file
// in another user's sticky folder is replaced.
TEST_F(CheckPrediction, BatchFileOfAnotherUserInAStickyFolderAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the file to another user";
  WriteOneMarkedArea();
  WriteStandIn("FBP");
  MakeDir("shared");
  Write("shared/out.sh", "old\n");
  ASSERT_EQ(::chown(Path("shared").c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(Path("shared").c_str(), 01777), 0);
  ASSERT_EQ(::chown(Path("shared/out.sh").c_str(), 65533, 65533), 0);
  const Outcome outcome = Both({"-iin", "-bshared/out.sh"});
  EXPECT_EQ(outcome.veldro.exitCode, 0) << outcome.veldro.err;
  ExpectSameEnd(outcome, "sticky, as root");
  // The folder every user may write is a problem of its own, not the write.
  EXPECT_EQ(Codes(outcome.document), std::vector<std::string>{"batch-folder-open"})
      << outcome.report;
  EXPECT_NE(outcome.run["batchText"], nullptr);
  EXPECT_EQ(outcome.report.find("sticky bit"), std::string::npos) << outcome.report;
}

struct OtherUserCase {
  const char* name;
  std::vector<std::string> arguments;
  // Writes the setup as root; false where this system cannot make it.
  std::function<bool(CheckPrediction&)> setup;
  std::string code;  // the finding that says why the run fails
  int exitCode = 1;  // the run's
};

// What root may do and another user may not: access() answers every
// question yes for root, so these run as the user nobody.
TEST_F(CheckPrediction, RefusedToAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make the setups of another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  constexpr int Nobody = 65534;
  const std::vector<OtherUserCase> cases = {
      // The folder takes no new file from this user, so the run rewrites
      // the file in place, which an append-only file refuses.
      {"an append-only batch file in a folder this user may not write",
       {"-iin", "-blocked/out.sh"},
       [](CheckPrediction& t) {
         t.MakeDir("locked");
         t.Write("locked/out.sh", "old\n");
         EXPECT_EQ(::chown(t.Path("locked/out.sh").c_str(), Nobody, Nobody), 0);
         return SetInodeFlag(t.Path("locked/out.sh"), FS_APPEND_FL, true);
       },
       "batch-unwritable"},
      {"a device as the log that this user may not write",
       {"-lnull", "-iin"},
       [](CheckPrediction& t) {
         if (!MakeDevice(t.Path("null"), NullDevice).empty()) return false;
         return ::chmod(t.Path("null").c_str(), 0644) == 0;
       },
       "log-unwritable"},
      // The open fails at once: nothing waits for a writer.
      {"a FIFO as TIC.CFG that this user may not read",
       {"-iin"},
       [](CheckPrediction& t) {
         std::filesystem::remove(t.Path("TIC.CFG"));
         return ::mkfifo(t.Path("TIC.CFG").c_str(), 0600) == 0;
       },
       "tic-cfg-unreadable",
       255},
  };
  for (const OtherUserCase& c : cases) {
    Fresh(dir);
    WriteOneMarkedArea();
    WriteStandIn("FBP");
    if (!c.setup(*this)) {
      std::cout << c.name << ": this system cannot make the setup, the case is left out\n";
      continue;
    }
    const Outcome outcome = Both(c.arguments, false, Nobody);
    EXPECT_EQ(outcome.veldro.exitCode, c.exitCode) << c.name << outcome.veldro.err;
    ExpectSameEnd(outcome, c.name);
    const std::vector<std::string> codes = Codes(outcome.document);
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end())
        << c.name << outcome.report;
    SetInodeFlag(Path("locked/out.sh"), FS_APPEND_FL, false);
  }
}

// The system calls of one veldro-check run that name a path, as strace
// writes them; nullopt where strace cannot trace here.
std::optional<std::string> Traced(CheckPrediction& t, const ScratchDir& dir,
                                  const std::vector<std::string>& arguments) {
  if (::access("/usr/bin/strace", X_OK) != 0) return std::nullopt;
  std::vector<std::string> command = {
      "-f", "-qq", "-e", "trace=%file", "-o", dir / "trace.txt", VELDRO_CHECK_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  const ProgramResult r = RunProgram("/usr/bin/strace", command, options);
  if (!FileExists(dir / "trace.txt") || r.exitCode > 2) return std::nullopt;
  std::string trace = t.Read("trace.txt");
  std::filesystem::remove(dir / "trace.txt");
  return trace;
}

// The names of a .TIC file's File lines come from a remote node: only a
// bare name is looked up, and only in the area's directory.
TEST_F(CheckPrediction, FileLinesAreLookedUpOnlyInTheAreasDirectory) {
  MakeDir("bbs/games");
  MakeDir("net/host");
  Write("net/host/x.zip", "");
  Write("TIC.CFG", "AREA " + Path("bbs/games") + " GAMES\r\n");
  WriteAreaDat({{"Games", Path("bbs/games")}});
  MakeDir("in");
  Write("in/G.TIC",
        "Area GAMES\r\nFile ../../net/host/x.zip\r\nFile /root/.ssh/id_rsa\r\nFile ..\r\n"
        "File C:x.zip\r\nFile here.zip\r\n");
  WriteStandIn("FBP");
  const ProgramResult r = Check({"-iin", "-bout.sh"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const char* name : {"../../net/host/x.zip", "/root/.ssh/id_rsa", "..", "C:x.zip"}) {
    EXPECT_NE(r.out.find("* G.TIC names the file " + std::string(name) +
                         ", which is not a bare file name"),
              std::string::npos)
        << name << r.out;
  }
  // The bare name is looked for where it belongs, and missing.
  EXPECT_NE(r.out.find("G.TIC: here.zip is not in"), std::string::npos) << r.out;
  EXPECT_EQ(LastLine(r.out), "no problems, 4 notes\n");

  const std::optional<std::string> trace = Traced(*this, dir, {"-iin", "-bout.sh"});
  if (!trace) GTEST_SKIP() << "strace cannot trace here";
  for (const char* outside : {"x.zip\"", "id_rsa", "net/host", "C:x.zip"}) {
    EXPECT_EQ(trace->find(outside), std::string::npos) << outside << "\n" << *trace;
  }
  EXPECT_NE(trace->find("bbs/games/here.zip"), std::string::npos) << *trace;
  // TIC.CFG, AREA.DAT and the .TIC files are read, and the inbound listed,
  // by the run's own sequence alone: the report takes them from its record and its scan.
  const auto opens = [&trace](const std::string& name) {
    std::size_t count = 0;
    for (std::size_t at = trace->find("open"); at != std::string::npos;
         at = trace->find("open", at + 1)) {
      const std::size_t line = trace->find('\n', at);
      if (trace->substr(at, line - at).find("\"" + name + "\"") != std::string::npos) ++count;
    }
    return count;
  };
  EXPECT_EQ(opens("TIC.CFG"), 1u) << *trace;
  EXPECT_EQ(opens("in/"), 1u) << *trace;
  // Each .TIC file is read by the scan alone, its File lines on the way.
  EXPECT_EQ(opens("in/G.TIC"), 1u) << *trace;
  // AREA.DAT too: the report's records are heard from the pairing's reading.
  EXPECT_EQ(opens("AREA.DAT"), 1u) << *trace;
  // The area's directory is looked at once, by the scan's look for the
  // file: the report's record and echo ask what it found.
  const std::string games = "\"" + Path("bbs/games") + "\"";
  std::size_t looks = 0;
  for (std::size_t at = trace->find(games); at != std::string::npos;
       at = trace->find(games, at + 1)) {
    ++looks;
  }
  EXPECT_EQ(looks, 1u) << *trace;
}

// The check looks at each AREA.DAT path and each echo's directory once,
// the run's pairing's look included: its near misses and the records it
// names, and the scan's look for a file, ask the run's look-ups first.
// The echo GAMES pairs by no spelling and its directory is there, so the
// run looks at every record.
TEST_F(CheckPrediction, EachPathIsLookedUpOnce) {
  MakeDir("files/games");
  MakeDir("files/GAMES");
  MakeDir("files/other");
  MakeDir("files/util");
  MakeDir("in");
  Write("TIC.CFG", "AREA files/games GAMES\r\nAREA files/util UTIL\r\n");
  WriteAreaDat({{"Upper", "files/GAMES"},
                {"Other", "files/other"},
                {"Again", "files/other/"},
                {"Gone", "files/gone"},
                {"Gone2", "files/gone"},
                {"Util", "files/util"},
                {"Typo", "files/gmaes"}});
  // A file for the echo that pairs: the scan asks what the run found.
  Write("in/U.TIC", "Area UTIL\r\nFile u.zip\r\n");
  WriteStandIn("FBP");
  const std::vector<std::string> arguments = {"-iin", "-bout.sh"};
  const ProgramResult r = Check(arguments);
  // The near miss the report names, and the record the other echo pairs with.
  EXPECT_NE(r.out.find("Typo (record 6)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> Util (record 5)"), std::string::npos) << r.out;
  const std::optional<std::string> trace = Traced(*this, dir, arguments);
  if (!trace) GTEST_SKIP() << "strace cannot trace here";
  for (const std::string path :
       {"files/games", "files/GAMES", "files/other", "files/gone", "files/util", "files/gmaes"}) {
    const std::string quoted = "\"" + path + "\"";
    int looks = 0;
    for (std::size_t at = trace->find(quoted); at != std::string::npos;
         at = trace->find(quoted, at + 1)) {
      ++looks;
    }
    EXPECT_EQ(looks, 1) << path << "\n" << *trace;
  }
}

// The records the report names come from the run's one reading of
// AREA.DAT: a record an echo pairs with far past the first others, one no
// echo feeds that has the path of a lower one that an echo does, and
// records that pair by the directory itself, among the first others and
// past them.
TEST_F(CheckPrediction, RecordsAreTakenFromTheRunsReading) {
  MakeDir("files/games");
  MakeDir("files/util");
  MakeDir("files/text");
  MakeDir("files/docs");
  MakeDir("in");
  Write("TIC.CFG",
        "AREA files/games GAMES\r\nAREA files/util UTIL\r\nAREA files/text TEXT\r\n"
        "AREA files/docs DOCS\r\n");
  std::vector<tools::AreaDatRecordText> records = {
      {"Games", "files/games"}, {"Again", "files/games/"}, {"Text", "files/./text"}};
  for (int i = 0; i < 60; ++i)
    records.push_back({"O" + std::to_string(i), "o/" + std::to_string(i)});
  records.push_back({"Util", "files/util"});
  records.push_back({"Docs", "files/./docs"});
  WriteAreaDat(records);
  WriteStandIn("FBP");
  const ProgramResult r = Check({"-iin", "-bout.sh"});
  EXPECT_NE(r.out.find("-> Games (record 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> Util (record 63)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> Text (record 2)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> Docs (record 64)"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("Again (record 1): files/games/, the path of record 0, which VELDRO takes\n"),
      std::string::npos)
      << r.out;
  // The first 50 no echo feeds, and the count of the others.
  EXPECT_NE(r.out.find("O48 (record 51): o/48\n    and 11 more records"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace veldro::testing
