// veldro-check's prediction against the real VELDRO on random and hostile
// setups: each trial writes a setup of its own in a scratch folder (TIC.CFG,
// AREA.DAT, the inbound's .TIC files, odd logs, batch files and programs,
// and a command line with stray words among VELDRO's switches), runs
// `veldro-check --json` on it, then VELDRO itself, and compares.
//
//   prediction-trial CHECK VELDRO STANDIN TRIALS SEED [FIRST]
//
// With PREDICTION_TRIAL_USER set to a user number, both run as that user
// (root only): the scratch folder is root's, so that user may create no file in it.
//
// Trial number k (from FIRST, 0 by default) draws from SEED and k alone, so
// a trial is made again by its number. The counts go to standard output,
// and each trial that predicts a good end where the run failed without
// naming an assumption, or whose check changed a file, with its setup.
// Exit status: 0 when there is none, 1 when there is one, 2 on bad usage.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"

namespace veldro::testing {
namespace {

struct Programs {
  std::string check;
  std::string veldro;
  std::string standIn;
};

// The draws of one trial.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : random_(seed) {}
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  bool Percent(std::size_t p) { return Below(100) < p; }
  template <typename T>
  const T& One(const std::vector<T>& choices) {
    return choices[Below(choices.size())];
  }

 private:
  std::mt19937_64 random_;
};

const std::vector<std::string> Tags = {"GAMES", "UTIL", "TEXT", "Games", "NODE", "G\x01"};
const std::vector<std::string> Dirs = {"files/games",  "files/util",  "files/GAMES", "files/games/",
                                       "files/./util", "missing/dir", "/bbs/x",      "files/text"};
const std::vector<std::string> Names = {"Games", "Util", "Text", "Node", ""};

// The inode flags of `path` set to `flags`; false where the file system or
// the user cannot.
bool SetInodeFlags(const std::string& path, long flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  long now = 0;
  const bool done =
      ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// The flags taken off again when the trial ends.
struct FlagsCleared {
  const std::vector<std::string>& paths;
  ~FlagsCleared() {
    for (const std::string& path : paths) SetInodeFlags(path, 0);
  }
};

// The setup of one trial in its scratch folder, and what it was made of.
class Setup {
 public:
  Setup(const ScratchDir& dir, Draw& draw, const Programs& programs)
      : dir_(dir), draw_(draw), programs_(programs) {}

  std::vector<std::string> Make() {
    for (const char* folder : {"files/games", "files/util", "files/GAMES"}) {
      std::filesystem::create_directories(dir_.path() / folder);
    }
    MakeTicCfg();
    MakeAreaDat();
    MakeInbound();
    MakePrograms();
    return Arguments();
  }

  // Files given an inode flag (immutable, append-only), which must be taken
  // off before the scratch folder can go.
  std::vector<std::string> flagged;

 private:
  void Write(const std::string& name, const std::string& bytes) { WriteFile(dir_ / name, bytes); }

  // Now and then a file immutable or append-only, where the file system lets it.
  void MaybeFlag(const std::string& name) {
    if (!draw_.Percent(15)) return;
    const long flag = draw_.Percent(50) ? FS_IMMUTABLE_FL : FS_APPEND_FL;
    if (SetInodeFlags(dir_ / name, flag)) flagged.push_back(dir_ / name);
  }

  void MakeTicCfg() {
    const std::size_t kind = draw_.Below(100);
    if (kind < 3) return;  // missing
    if (kind < 5) {
      std::filesystem::create_directories(dir_.path() / "TIC.CFG");
      return;
    }
    if (kind < 6) {
      ::mkfifo((dir_ / "TIC.CFG").c_str(), 0600);
      return;
    }
    std::string text;
    const std::size_t lines = draw_.Below(6);
    for (std::size_t i = 0; i < lines; ++i)
      text += TicCfgLine() + (draw_.Percent(80) ? "\r\n" : "\n");
    if (draw_.Percent(15) && !text.empty()) text.resize(text.size() - 1);
    Write("TIC.CFG", text);
  }

  std::string TicCfgLine() {
    const std::size_t kind = draw_.Below(100);
    const std::string dir = draw_.One(Dirs);
    const std::string tag = draw_.One(Tags);
    if (kind < 60) return "AREA " + dir + " " + tag + " a description";
    if (kind < 68) return "area " + dir + " " + tag;
    if (kind < 74) return "AREA " + dir;  // in error
    if (kind < 80) return "; a comment";
    if (kind < 85) return "AREA " + dir + " " + tag + " " + std::string(200, 'x');
    if (kind < 90) return "AREA " + dir + std::string(150, ' ');
    if (kind < 93) return "\x1a";
    return "";
  }

  void MakeAreaDat() {
    const std::size_t kind = draw_.Below(100);
    if (kind < 4) return;  // missing
    if (kind < 6) {
      Write("AREA.DAT", "");
      return;
    }
    std::vector<tools::AreaDatRecordText> records;
    const std::size_t count = draw_.Below(6);
    for (std::size_t i = 0; i < count; ++i) {
      records.push_back({draw_.One(Names), draw_.One(Dirs)});
    }
    const std::uint16_t length = draw_.Percent(85)
                                     ? tools::DefaultRecordLength
                                     : draw_.One(std::vector<std::uint16_t>{478, 1000, 2000});
    std::vector<unsigned char> bytes = tools::BuildAreaDat(records, length);
    if (draw_.Percent(8) && bytes.size() > 10)
      bytes.resize(bytes.size() - draw_.Below(bytes.size() / 2 + 1));
    WriteFile(dir_ / "AREA.DAT", bytes);
  }

  void MakeInbound() {
    if (draw_.Percent(8)) return;
    std::filesystem::create_directories(dir_.path() / "in");
    const std::size_t files = draw_.Below(5);
    for (std::size_t i = 0; i < files; ++i) {
      const std::string name = "in/F" + std::to_string(i) + (draw_.Percent(85) ? ".TIC" : ".tic");
      std::string text;
      if (draw_.Percent(90)) text += "Area " + draw_.One(Tags) + "\r\n";
      const std::string file = draw_.One(std::vector<std::string>{"g.zip", "u.zip", "../x.zip"});
      text += "File " + file + "\r\n";
      if (draw_.Percent(20)) text = "Desc a file\r\n" + text;
      Write(name, text);
      if (draw_.Percent(50)) Write("files/games/g.zip", "");
    }
  }

  void MakePrograms() {
    std::filesystem::copy_file(programs_.standIn, dir_.path() / "FBP",
                               std::filesystem::copy_options::overwrite_existing);
    if (draw_.Percent(20)) Write("EXIT", "3");
    WriteScript(dir_ / "script", "exit 0\n");
    WriteFile(dir_ / "bad", "#!/no/such/interpreter\n");
    ::chmod((dir_ / "bad").c_str(), 0755);
    Write("noexec", "#!/bin/sh\n");
  }

  std::string LogSwitch() {
    const std::vector<std::string> logs = {
        "-l",         "-lrun.log", "-lnowhere/run.log", "-lTIC.CFG", "-lin/X.TIC", "-lnull",
        "-lfifo.log", "-lfolder",  "-llink.log",        "-lold.log", "-lFBP",      "-lAREA.DAT"};
    std::string log = draw_.One(logs);
    if (log == "-lnull") {
      ::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3));
    } else if (log == "-lfifo.log") {
      ::mkfifo((dir_ / "fifo.log").c_str(), 0600);
    } else if (log == "-lfolder") {
      std::filesystem::create_directories(dir_.path() / "folder");
    } else if (log == "-llink.log") {
      ::symlink("run.log", (dir_ / "link.log").c_str());
    } else if (log == "-lold.log") {
      Write("old.log", "an earlier line\n");
      MaybeFlag("old.log");
    }
    return log;
  }

  std::string BatchSwitch() {
    const std::vector<std::string> batches = {"-bout.sh",     "-bnowhere/out.sh", "-bfolder",
                                              "-bTIC.CFG",    "-blink.sh",        "-bold.sh",
                                              "-bVELDRO.LOG", "-bin/B.TIC",       "-bFBP"};
    std::string batch = draw_.One(batches);
    if (batch == "-bfolder") {
      std::filesystem::create_directories(dir_.path() / "folder");
    } else if (batch == "-blink.sh") {
      ::symlink("out.sh", (dir_ / "link.sh").c_str());
    } else if (batch == "-bold.sh") {
      Write("old.sh", "old\n");
      MaybeFlag("old.sh");
    }
    return batch;
  }

  std::vector<std::string> Arguments() {
    std::vector<std::string> words;
    if (draw_.Percent(15))
      words.push_back(draw_.One(std::vector<std::string>{"-tTIC.CFG", "-tnone.cfg", "-t"}));
    if (draw_.Percent(15))
      words.push_back(draw_.One(std::vector<std::string>{"-aAREA.DAT", "-anone.dat"}));
    if (draw_.Percent(85))
      words.push_back(draw_.One(std::vector<std::string>{"-iin", "-iin/", "-inone", "-i"}));
    if (draw_.Percent(45)) words.push_back(LogSwitch());
    if (draw_.Percent(50)) words.push_back(BatchSwitch());
    if (draw_.Percent(60)) {
      words.push_back(draw_.One(std::vector<std::string>{"-fFBP", "-f./FBP", "-fnone", "-f./script",
                                                         "-f./bad", "-f./noexec", "-fscript"}));
    }
    // Stray and hostile words, among them the check's own options.
    const std::vector<std::string> strays = {"-q",
                                             "--json",
                                             "-x",
                                             "--",
                                             "--verbose",
                                             "-h",
                                             "--help",
                                             "--version",
                                             "stray",
                                             "/bbs/in",
                                             "run.log",
                                             "-",
                                             "-t" + std::string(128, 't'),
                                             "-Q"};
    const std::size_t extra = draw_.Percent(40) ? 1 + draw_.Below(2) : 0;
    for (std::size_t i = 0; i < extra; ++i) {
      const std::string& word = draw_.One(strays);
      // --help, --version and -h end every run at once: rarely.
      if ((word == "--help" || word == "--version" || word == "-h") && !draw_.Percent(20)) continue;
      words.insert(words.begin() + static_cast<long>(draw_.Below(words.size() + 1)), word);
    }
    return words;
  }

  const ScratchDir& dir_;
  Draw& draw_;
  const Programs& programs_;
};

// Each byte of the JSON's text back from its U+0000-U+00FF form.
std::string Bytes(const nlohmann::json& text) {
  if (!text.is_string()) return "";
  const std::string utf8 = text.get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size()) {
      bytes +=
          static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

std::string WithoutStandIn(std::string out) {
  for (std::size_t at; (at = out.find("stand-in ran with ")) != std::string::npos;) {
    const std::size_t end = out.find('\n', at);
    out.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return out;
}

// The command line of `program`: as the user PREDICTION_TRIAL_USER names
// by number, where it does (setpriv, so root only), for whom access() does
// not answer yes to everything as it does for root.
std::vector<std::string> AsUser(const std::string& program, const std::vector<std::string>& words) {
  std::vector<std::string> command;
  const char* user = std::getenv("PREDICTION_TRIAL_USER");
  if (user != nullptr && *user != '\0') {
    command = {"/usr/bin/setpriv", std::string("--reuid=") + user, std::string("--regid=") + user,
               "--clear-groups"};
  }
  command.push_back(program);
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

// A command, killed when it has not ended after `seconds`.
ProgramResult RunWithin(const std::vector<std::string>& command, const ProgramOptions& options,
                        int seconds) {
  RunningProgram running = StartProgram(
      command.front(), std::vector<std::string>(command.begin() + 1, command.end()), options);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  const long pid = running.Id();
  std::thread watch([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(seconds), [&done] { return done; })) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  });
  ProgramResult result = running.Finish();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_one();
  watch.join();
  return result;
}

struct Counts {
  std::size_t trials = 0, predicted = 0, exact = 0, differed = 0, goodButFailed = 0, explained = 0,
              changed = 0, waits = 0, ranWell = 0, differedAssuming = 0;
};

std::string EscapedAndCut(const std::vector<std::string>& words) {
  std::string shown;
  for (const std::string& word : words) {
    shown += (shown.empty() ? "" : " ") + (word.size() > 40 ? word.substr(0, 12) + "..." : word);
  }
  return shown;
}

// A regular file's bytes in the run's folder, or nothing.
std::optional<std::string> RegularFile(const ScratchDir& dir, const nlohmann::json& name) {
  if (!name.is_string()) return std::nullopt;
  const std::filesystem::path path = dir.path() / Bytes(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    return std::nullopt;
  }
  return ReadFile(path.string());
}

// What differs between the prediction and the run, in a few words; empty
// when nothing does. `oldLog` is what the log held before the run.
std::string Differences(const nlohmann::json& document, const ProgramResult& real,
                        const ScratchDir& dir, const std::optional<std::string>& oldLog) {
  const nlohmann::json& run = document["run"];
  std::string what;
  const bool waits = !run["waitsAt"].is_null();
  if (waits != (real.signal == SIGKILL)) what += " waiting";
  if (!waits && run["exitCode"] != real.exitCode) what += " exit";
  if (Bytes(run["stdout"]) != WithoutStandIn(real.out)) what += " stdout";
  if (Bytes(run["stderr"]) != real.err) what += " stderr";
  const nlohmann::json& settings = document["settings"];
  if (settings.is_null()) return what;
  const std::optional<std::string> log = RegularFile(dir, settings["log"]);
  if (log && !waits) {
    const std::string added =
        oldLog && log->rfind(*oldLog, 0) == 0 ? log->substr(oldLog->size()) : *log;
    if (MaskTimeStamps(added) != MaskTimeStamps(Bytes(run["log"]))) what += " log";
  }
  if (run["batchText"].is_string() &&
      RegularFile(dir, settings["batchFile"]) != Bytes(run["batchText"])) {
    what += " batch";
  }
  return what;
}

void OneTrial(const Programs& programs, std::uint64_t seed, std::size_t number, Counts& counts) {
  const ScratchDir dir;
  Draw draw(seed * 1000003u + number);
  Setup setup(dir, draw, programs);
  const std::vector<std::string> arguments = setup.Make();
  const FlagsCleared cleared{setup.flagged};
  ProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment["PATH"] = dir.path().string() + ":/usr/bin:/bin";
  // As the user writes it: "--" where VELDRO's first word is one the check
  // would take for its own, and now and then anyway.
  std::vector<std::string> checkWords{"--json"};
  const std::vector<std::string> own = {"-q", "--json", "--help", "--version", "--", "-h",
                                        "-H", "-?",     "/?",     "/h",        "/H"};
  if (draw.Percent(50) ||
      (!arguments.empty() && std::find(own.begin(), own.end(), arguments.front()) != own.end())) {
    checkWords.push_back("--");
  }
  checkWords.insert(checkWords.end(), arguments.begin(), arguments.end());
  const std::vector<std::string> before = Listing(dir.path());
  const ProgramResult check = RunWithin(AsUser(programs.check, checkWords), options, 10);
  ++counts.trials;
  if (Listing(dir.path()) != before) {
    ++counts.changed;
    std::printf("trial %zu: the check changed the setup: %s\n", number,
                EscapedAndCut(arguments).c_str());
  }
  const nlohmann::json document = nlohmann::json::parse(check.out, nullptr, false);
  const std::optional<std::string> oldLog =
      document.is_discarded() || document["settings"].is_null()
          ? std::nullopt
          : RegularFile(dir, document["settings"]["log"]);
  const ProgramResult real = RunWithin(AsUser(programs.veldro, arguments), options, 2);
  if (document.is_discarded() || document["run"].is_null()) return;
  const nlohmann::json& run = document["run"];
  ++counts.predicted;
  if (!run["waitsAt"].is_null()) ++counts.waits;
  const std::string differences = Differences(document, real, dir, oldLog);
  if (differences.empty()) {
    ++counts.exact;
  } else {
    ++counts.differed;
    if (!run["assumes"].empty()) ++counts.differedAssuming;
  }
  if (real.exitCode == 0) ++counts.ranWell;
  const char* show = std::getenv("PREDICTION_TRIAL_SHOW");
  if (show != nullptr && (std::string(show) == "all" || !differences.empty())) {
    std::printf("trial %zu: %s\n  predicted %s, ran %d%s\n", number,
                EscapedAndCut(arguments).c_str(), run["exitCode"].dump().c_str(), real.exitCode,
                differences.empty() ? "" : (", differs:" + differences).c_str());
    if (!differences.empty()) {
      std::printf("  predicted out/err:\n%s%s  ran out/err:\n%s%s", Bytes(run["stdout"]).c_str(),
                  Bytes(run["stderr"]).c_str(), real.out.c_str(), real.err.c_str());
    }
  }
  if (run["exitCode"] == 0 && real.exitCode != 0) {
    if (run["assumes"].empty()) {
      ++counts.goodButFailed;
      std::printf("trial %zu: predicted a good end, the run ended with %d (%s): %s\n%s", number,
                  real.exitCode, differences.c_str(), EscapedAndCut(arguments).c_str(),
                  real.err.c_str());
    } else {
      ++counts.explained;
    }
  }
}

}  // namespace
}  // namespace veldro::testing

namespace {

int Trials(int argc, char* argv[]) {
  if (argc < 6) {
    std::fputs("usage: prediction-trial CHECK VELDRO STANDIN TRIALS SEED [FIRST]\n", stderr);
    return 2;
  }
  const veldro::testing::Programs programs{argv[1], argv[2], argv[3]};
  const std::size_t trials = std::strtoul(argv[4], nullptr, 10);
  const std::uint64_t seed = std::strtoull(argv[5], nullptr, 10);
  const std::size_t first = argc > 6 ? std::strtoul(argv[6], nullptr, 10) : 0;
  veldro::testing::Counts counts;
  for (std::size_t k = first; k < first + trials; ++k) {
    veldro::testing::OneTrial(programs, seed, k, counts);
  }
  std::printf(
      "%zu trials, %zu predicted (%zu runs ended well, %zu waiting): %zu exact, %zu differed (%zu "
      "with an assumption named); %zu predicted a good end where the run failed with an "
      "assumption named, %zu with none; %zu checks changed a file\n",
      counts.trials, counts.predicted, counts.ranWell, counts.waits, counts.exact, counts.differed,
      counts.differedAssuming, counts.explained, counts.goodButFailed, counts.changed);
  return counts.goodButFailed == 0 && counts.changed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Trials(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "prediction-trial: %s\n", error.what());
    return 2;
  }
}
