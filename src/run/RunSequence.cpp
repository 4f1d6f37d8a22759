#include "run/RunSequence.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/Formatted.h"
#include "base/Text.h"
#include "core/Limits.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "platform/Process.h"

namespace veldro {

namespace {

// One run: the stages in order, each outcome turned into its text. Every
// step answers false when the run has ended there.
class Run final : public ScanWatcher {
 public:
  Run(RunEffects& effects, RunRecord& record, RunOptions options)
      : effects_(effects), record_(record), options_(options) {}

  void Sequence(int argc, const char* const argv[]) {
    // --help and --version ask only for a text: nothing is read, written,
    // logged or started. The first of the two on the line wins.
    for (int i = 1; i < argc; ++i) {
      const std::string_view argument = argv[i];
      if (argument == "--help") {
        for (const char* line : message::UsageLines) Say(Stream::Out, "%s", line);
        return Terminate(0);
      }
      if (argument == "--version") {
        Say(Stream::Out, message::Version, VersionText);
        return Terminate(0);
      }
    }
    Banner();
    if (!AllocateAreaInfo(record_.tables)) {
      Say(Stream::Err, message::AreaInfoOutOfMemory);
      return Terminate(255);
    }
    if (argc < 2) return Usage();
    if (!ReadSwitches(argc, argv)) return;
    if (record_.switches.logFileName && !OpenLog(*record_.switches.logFileName)) return;
    ApplyDefaults(record_.settings);
    // A switch that was not understood may have been meant to change the run.
    bool clean = record_.switches.unknownLetters.empty();
    if (!LoadConfiguration(clean)) return;
    Scan(clean);
    if (!DispatchUpdate(clean)) return;
    // An error a stage reported and went on past still fails the run, so that
    // a script does not take a run that lost updates for a good one.
    Terminate(clean ? 0 : 1);
  }

  void Unreadable(const std::string& path, int error) override {
    if (scanWatcher_ != nullptr) scanWatcher_->Unreadable(path, error);
    const std::string shown = DisplayText(path);
    Say(Stream::Err, message::TicFileUnopened, shown.c_str());
    Log(message::LogTicFileUnopened, shown.c_str());
  }
  void Tag(std::string_view tag, const AreaInfoEntry* area) override {
    if (scanWatcher_ != nullptr) scanWatcher_->Tag(tag, area);
  }
  void Read(const std::string& name, const std::string& path,
            const TicFileResult& result) override {
    if (scanWatcher_ != nullptr) scanWatcher_->Read(name, path, result);
  }
  std::size_t DetailsKept() const override {
    return scanWatcher_ != nullptr ? scanWatcher_->DetailsKept() : 0;
  }
  void Details(const TicFileDetails& details) override {
    if (scanWatcher_ != nullptr) scanWatcher_->Details(details);
  }
  bool AsksWriters() const override {
    return scanWatcher_ != nullptr && scanWatcher_->AsksWriters();
  }

 private:
  void Say(Stream stream, const char* format, ...) VELDRO_PRINTF_FORMAT(3, 4);
  void Log(const char* format, ...) VELDRO_PRINTF_FORMAT(2, 3);

  void Terminate(int code) {
    if (logOpen_) {
      Log(message::LogEnd, VersionText);
      if (!effects_.CloseLog()) logFailed_ = true;
      logOpen_ = false;
    }
    // A log that lost a line fails the run, so that a script does not take
    // its record for whole; a worse end keeps its own code.
    if (logFailed_ && code == 0) code = 1;
    record_.exitCode = code;
    effects_.End(code, true);
  }

  void Banner() {
    Say(Stream::Err, message::BannerTitle, VersionText);
    Say(Stream::Err, message::BannerBound);
    Say(Stream::Err, message::BannerNotice);
  }

  void Usage() {
    for (const char* line : message::UsageLines) Say(Stream::Err, "%s", line);
    Terminate(1);
  }

  // The switches, with what their reading says shown in order: each unknown
  // letter, then the usage text or the refusal that ends the run.
  bool ReadSwitches(int argc, const char* const argv[]) {
    SwitchOutcome& outcome = record_.switches;
    outcome = ParseSwitches(argc, argv);
    for (const char letter : outcome.unknownLetters) {
      const char text[2] = {letter, '\0'};
      Say(Stream::Err, message::UnknownSwitch, text);
    }
    switch (outcome.stop) {
      case SwitchOutcome::Stop::Usage:
        Usage();
        return false;
      case SwitchOutcome::Stop::Refused:
        Say(Stream::Err, "%s", outcome.refusal);
        Terminate(1);
        return false;
      case SwitchOutcome::Stop::None:
        break;
    }
    record_.settings = outcome.settings;
    return true;
  }

  // The log never lands on a file the run reads: that is decided against
  // the files the defaults name too, before anything is created.
  bool OpenLog(const std::string& name) {
    RunSettings reads = record_.settings;
    ApplyDefaults(reads);
    record_.logRefusal = RefuseLog(name, reads);
    if (record_.logRefusal != LogRefusal::None || !effects_.OpenLog(name)) {
      // The one end that does not pass through Terminate: there is no log to close.
      Say(Stream::Out, message::LogOpenFailed, DisplayText(name).c_str());
      record_.exitCode = 1;
      effects_.End(1, false);
      return false;
    }
    logOpen_ = true;
    record_.logOpened = true;
    Log(message::LogBegin, VersionText);
    return true;
  }

  // TIC.CFG into ticInfo, then AREA.DAT and the pairing. A line in error ends
  // loading with no areas, and the run goes on.
  bool LoadConfiguration(bool& clean) {
    AreaTables& tables = record_.tables;
    switch (AllocateLoadTables(tables)) {
      case LoadTablesOutcome::Obtained:
        break;
      case LoadTablesOutcome::TicInfoShort:
        Log(message::LogTicInfoOutOfMemory);
        Say(Stream::Err, message::OutOfMemory);
        Terminate(255);
        return false;
      case LoadTablesOutcome::MaxInfoShort:
        return MaxInfoOutOfMemory();
    }
    const RunSettings& settings = record_.settings;
    if (!effects_.ReadWouldEnd(settings.ticCfgPath)) return false;
    const TicCfgResult& ticCfg = record_.ticCfg.emplace(ReadTicCfg(settings.ticCfgPath, tables));
    const std::string shownPath = DisplayText(settings.ticCfgPath);
    const char* path = shownPath.c_str();
    if (options_.keepEchoes) {
      for (std::size_t q = 0; q < ticCfg.echoes; ++q) record_.echoes.push_back(*tables.ticInfo[q]);
    }
    if (ticCfg.outcome == TicCfgResult::Outcome::CannotOpen) {
      Log(message::LogTicCfgUnopened, path);
      Say(Stream::Err, message::TicCfgUnopened, path);
      Terminate(255);
      return false;
    }
    Say(Stream::Err, message::ReadingTicCfg, path);
    switch (ticCfg.outcome) {
      case TicCfgResult::Outcome::LineInError:
        Log(message::LogTicCfgLineInError, ticCfg.lineNumber);
        Say(Stream::Err, message::TicCfgLineInError, ticCfg.lineNumber);
        clean = false;
        return true;
      case TicCfgResult::Outcome::TooManyAreas:
        Log(message::LogTooManyAreas);
        Say(Stream::Err, message::TooManyAreas);
        Terminate(1);
        return false;
      default:
        break;
    }
    if (!effects_.ReadWouldEnd(settings.areaDatPath)) return false;
    const PairingResult& pairing = record_.pairing.emplace(
        PairAreas(settings.areaDatPath, ticCfg.echoes, tables, effects_.WatcherOfAreaDat()));
    switch (pairing.outcome) {
      case PairingResult::Outcome::Paired:
        return true;
      case PairingResult::Outcome::OutOfMemory:
        return MaxInfoOutOfMemory();
      case PairingResult::Outcome::AreaDatUnreadable:
        Log(message::LogAreaDatUnreadable);
        Say(Stream::Err, message::AreaDatUnreadable);
        Terminate(1);
        return false;
    }
    return true;
  }

  bool MaxInfoOutOfMemory() {
    Say(Stream::Err, message::OutOfMemory);
    Log(message::LogMaxInfoOutOfMemory);
    Terminate(255);
    return false;
  }

  void Scan(bool& clean) {
    const std::string pattern = DisplayText(record_.settings.incomingDirectory + TicPattern);
    Log(message::LogSearching, pattern.c_str());
    Say(Stream::Err, message::Searching, pattern.c_str());
    scanWatcher_ = effects_.WatcherOfScan();
    const ScanResult& scan =
        record_.scan.emplace(ScanIncoming(record_.settings, record_.tables, *this));
    if (!scan.found) Say(Stream::Err, message::NoFilesFound);
    // An inbound that exists and holds no .TIC file is no error; one that
    // cannot be read may hold files whose updates would be lost.
    if (scan.searchError != 0) Log(message::LogSearchFailed, pattern.c_str());
    if (!scan.Clean()) clean = false;
  }

  bool DispatchUpdate(bool& clean) {
    const RunSettings& settings = record_.settings;
    const UpdatePlan& plan = record_.plan.emplace(PlanUpdate(settings, record_.tables));
    for (const MarkedArea& area : plan.marked) {
      Log(message::LogNewFiles, DisplayText(area.tag).c_str(), DisplayText(area.name).c_str());
    }
    const UpdateCommand& command = plan.command;
    if (!settings.batchFileName.empty()) return WriteBatchFile(plan);
    if (command.empty()) {
      Log(message::LogNothingToDo);
      Say(Stream::Err, message::NothingToDo);
      return true;
    }
    // The program gets its words as they are; only what is shown is made safe.
    const std::string program = DisplayText(command.programPart);
    const std::string arguments = DisplayText(command.argumentPart);
    Log(message::LogSpawnCommand, program.c_str(), arguments.c_str());
    Say(Stream::Out, message::SpawnCommand, program.c_str(), arguments.c_str());
    const SpawnResult& result =
        record_.spawn.emplace(effects_.Spawn(command.programPart, command.words));
    Log(message::LogSpawnReturn, result.rc, result.error);
    if (result.rc != 0) Say(Stream::Out, message::SpawnReturn, result.rc, result.error);
    // Exit 0 means the file base was updated: a program that could not be
    // started, ended with a code other than 0 or was killed fails the run.
    if (!result.Ran() || result.rc != 0) clean = false;
    return true;
  }

  // The batch file is what a script runs next: it is replaced whole, so a
  // file that was not written whole never passes for one that was, and a
  // path that is not a plain file of its own is left alone. It is never a
  // file the run reads, its log, the program or a .TIC file of the inbound.
  bool WriteBatchFile(const UpdatePlan& plan) {
    const std::string& path = record_.settings.batchFileName;
    if (plan.batchText) {
      const std::optional<ReplaceOutcome> refused = BatchRefused(record_.settings);
      const ReplaceOutcome& outcome = record_.batch.emplace(
          refused
              ? *refused
              : effects_.WriteBatch(path, *plan.batchText,
                                    BatchInputs(record_.settings,
                                                logOpen_ ? effects_.LogIdentity() : std::nullopt)));
      if (outcome.Written()) {
        Log(message::LogBatchCreated, DisplayText(path).c_str());
        return true;
      }
    }
    const std::string shown = DisplayText(path);
    Say(Stream::Err, message::BatchUnwritable, shown.c_str());
    Log(message::LogBatchUnwritable, shown.c_str());
    Terminate(1);
    return false;
  }

  RunEffects& effects_;
  RunRecord& record_;
  RunOptions options_;
  bool logOpen_ = false;
  bool logFailed_ = false;  // a line did not reach the log whole
  ScanWatcher* scanWatcher_ = nullptr;
};

// C-variadic on purpose: the format attribute lets the compiler check each
// caller's values against its format, which a parameter pack would not.
void Run::Say(Stream stream, const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const FormattedText text({}, format, values);
  va_end(values);
  effects_.Show(stream, text.Text());
}

void Run::Log(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  if (!logOpen_) return;
  std::va_list values;
  va_start(values, format);
  const LogLineText line(TimeStamp(), format, values);
  va_end(values);
  // The run goes on, and later lines are still tried: a full disk may
  // have room again, and each line that gets there is one more fact kept.
  if (!effects_.WriteLog(line.Text())) logFailed_ = true;
}

}  // namespace

void RunSequence(int argc, const char* const argv[], RunEffects& effects, RunRecord& record,
                 RunOptions options) {
  Run run(effects, record, options);
  run.Sequence(argc, argv);
}

namespace {

// The world a real run acts on.
class SystemEffects final : public RunEffects {
 public:
  void Show(Stream stream, std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stream == Stream::Out ? stdout : stderr);
  }
  bool OpenLog(const std::string& name) override { return OpenLogFile(name); }
  bool WriteLog(std::string_view line) override { return WriteLogFile(line); }
  std::optional<FileIdentity> LogIdentity() override { return LogFileIdentity(); }
  bool CloseLog() override { return CloseLogFile(); }
  ReplaceOutcome WriteBatch(const std::string& path, std::string_view text,
                            std::span<const FileIdentity> inputs) override {
    // A stop waits for the replacement's end, so it leaves the new file
    // whole or the old one, and no file of its own behind.
    const StopsHeld held;
    return ReplaceWhole(path, text, inputs);
  }
  SpawnResult Spawn(const std::string& program, const std::vector<std::string>& words) override {
    // Whatever was written so far comes before the program's own output.
    std::fflush(nullptr);
    return SpawnAndWait(program, words);
  }
  [[noreturn]] void End(int code, bool throughTerminate) override {
    if (throughTerminate) CloseLogAndEnd(code);
    std::fflush(stdout);
    std::exit(code);
  }
};

}  // namespace

void RunVeldro(int argc, const char* const argv[]) {
  PrepareProcess();
  SystemEffects effects;
  RunRecord record;
  RunSequence(argc, argv, effects, record);
  // Every end of the sequence ends the process; this is never reached.
  CloseLogAndEnd(record.exitCode);
}

}  // namespace veldro
