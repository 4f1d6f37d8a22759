#include "check/Predict.h"

#include <algorithm>
#include <cerrno>

#include "core/WriteGuard.h"
#include "platform/AppendFile.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

namespace veldro {

namespace {

// The log that a run would create has no identity yet: it gets one of its own.
constexpr FileIdentity LogToBe{~std::uint64_t{0}, ~std::uint64_t{0}};

std::string FolderOfPath(const std::string& path) {
  return FolderOrCurrent(DirectoryOf(path));
}

// 0 when this user may create a file in the folder of `path`, else why not.
int CreateError(const std::string& path) {
  const std::string folder = FolderOfPath(path);
  const PathFacts facts = InspectPath(folder);
  if (facts.kind == PathKind::Missing) return facts.error != 0 ? facts.error : ENOENT;
  if (facts.kind != PathKind::Directory) return ENOTDIR;
  return MayWrite(folder) ? 0 : EACCES;
}

// A replacement that looks at the disk as the real one does and changes
// nothing: each step that would act answers as it would.
class DryReplaceSteps final : public ReplaceSteps {
 public:
  explicit DryReplaceSteps(const std::optional<std::string>& createdLog)
      : createdLog_(createdLog) {}

  bool Inspect(const std::string& path, ExistingFile& existing) override {
    if (!SystemReplaceSteps().Inspect(path, existing)) return false;
    // By the time the batch file is written, the run has created its log.
    if (existing.kind == ExistingFile::Kind::Missing && createdLog_ &&
        SamePlace(path, *createdLog_)) {
      existing.kind = ExistingFile::Kind::Regular;
      existing.identity = LogToBe;
    }
    return true;
  }
  bool CreateBeside(const std::string& path, std::string& newPath, std::intptr_t&) override {
    errno = CreateError(path);
    newPath = path + ".new";
    return errno == 0;
  }
  bool OpenInPlace(const std::string& path, const FileIdentity&, std::intptr_t&) override {
    const ReplaceBar bar = WhatBarsReplacing(path);
    // An append-only file opens only to append, which a rewrite does not.
    errno = bar == ReplaceBar::Immutable || bar == ReplaceBar::AppendOnly ? EPERM
            : MayWrite(path)                                              ? 0
                                                                          : EACCES;
    return errno == 0;
  }
  bool Lock(std::intptr_t) override { return true; }
  void Unlock(std::intptr_t) override {}
  bool Cut(std::intptr_t) override { return true; }
  bool Write(std::intptr_t, std::string_view) override { return true; }
  bool Flush(std::intptr_t) override { return true; }
  bool SetPermissions(std::intptr_t, unsigned) override { return true; }
  bool Close(std::intptr_t) override { return true; }
  bool Rename(const std::string&, const std::string& to) override {
    errno = WhatBarsReplacing(to) == ReplaceBar::None ? 0 : EPERM;
    return errno == 0;
  }
  void Remove(const std::string&) override {}

 private:
  const std::optional<std::string>& createdLog_;
};

// The log's open as the run makes it (AppendFile), each step answered by
// looking: nothing is opened or created, and no line is written.
class DryAppendSteps final : public AppendSteps {
 public:
  // The log's path, when the open would create it.
  std::optional<std::string> created;
  // What the answer of the open takes for granted, if anything.
  std::optional<Assumption> assumed;

  // The run's refusals come first, in the sequence. A FIFO opens only while
  // something reads it, which cannot be told without opening it: the
  // prediction takes it to have no reader.
  bool Open(const std::string& path, std::intptr_t& handle) override {
    const PathFacts facts = InspectPath(path);
    errno = OpenError(path, facts);
    if (errno != 0) return false;
    if (facts.kind == PathKind::Missing) {
      created = path;
      identity_ = LogToBe;
    } else {
      identity_ = IdentityOf(path);
    }
    handle = 0;
    return true;
  }
  bool Settle(std::intptr_t) override { return true; }
  // The prediction takes every write to succeed, and names that.
  bool Write(std::intptr_t, std::string_view) override { return true; }
  std::optional<FileIdentity> Identity(std::intptr_t) override { return identity_; }
  bool Close(std::intptr_t) override { return true; }

 private:
  int OpenError(const std::string& path, const PathFacts& facts) {
    switch (facts.kind) {
      case PathKind::File:
        return MayWrite(path) ? 0 : EACCES;
      case PathKind::Directory:
        return EISDIR;
      case PathKind::Missing:
        return facts.error != ENOENT && facts.error != 0 ? facts.error : CreateError(path);
      case PathKind::Other:
        break;
    }
    // The run opens the log without waiting, so a FIFO with no reader
    // fails the open; looking for a reader would mean opening it, which a
    // reader would notice. A device takes the log's lines; a socket cannot
    // be opened.
    if (facts.other == OtherKind::Fifo) {
      assumed = Assumption::FifoReader;
      return ENXIO;
    }
    if (facts.other == OtherKind::Socket) return ENXIO;
    if (!MayWrite(path)) return EACCES;
    assumed = Assumption::DeviceWrites;
    return 0;
  }

  std::optional<FileIdentity> identity_;
};

class PredictedEffects final : public RunEffects {
 public:
  PredictedEffects(PredictedRun& run, InboundWatcher* inboundWatcher, AreaDatWatcher* areaDat)
      : run_(run), inboundWatcher_(inboundWatcher), areaDat_(areaDat) {}

  AreaDatWatcher* WatcherOfAreaDat() override { return areaDat_; }

  ScanWatcher* WatcherOfScan() override {
    if (inboundWatcher_ != nullptr) inboundWatcher_->Prepare(run_.record);
    return inboundWatcher_;
  }

  void Assume(Assumption assumption) {
    std::vector<Assumption>& all = run_.assumptions;
    if (std::find(all.begin(), all.end(), assumption) != all.end()) return;
    all.insert(std::upper_bound(all.begin(), all.end(), assumption), assumption);
  }

  void Show(Stream stream, std::string_view text) override {
    if (run_.stall) return;
    (stream == Stream::Out ? run_.out : run_.err).append(text);
  }
  bool ReadWouldEnd(const std::string& path) override {
    const PathFacts facts = InspectPath(path);
    if (!ReadWouldHang(path, facts)) return true;
    Stop(path == run_.record.settings.ticCfgPath && !run_.record.ticCfg ? Stall::Where::TicCfg
                                                                        : Stall::Where::AreaDat,
         path, facts.other);
    Assume(facts.other == OtherKind::Fifo ? Assumption::FifoWriter : Assumption::DeviceReads);
    return false;
  }
  bool OpenLog(const std::string& name) override {
    const bool opened = log_.Open(name);
    if (logSteps_.assumed) Assume(*logSteps_.assumed);
    if (!opened) return false;
    createdLog_ = logSteps_.created;
    run_.logCreated = createdLog_.has_value();
    return true;
  }
  bool WriteLog(std::string_view line) override {
    if (!run_.stall) run_.log.append(line);
    Assume(Assumption::LogWrites);
    return log_.Write(line);
  }
  std::optional<FileIdentity> LogIdentity() override { return log_.Identity(); }
  bool CloseLog() override { return log_.Close(); }
  ReplaceOutcome WriteBatch(const std::string& path, std::string_view text,
                            std::span<const FileIdentity> inputs) override {
    const ReplaceOutcome outcome = PredictReplace(path, inputs, createdLog_);
    if (outcome.Written()) {
      run_.batch = std::string(text);
      Assume(Assumption::BatchWrites);
    }
    return outcome;
  }
  SpawnResult Spawn(const std::string& program, const std::vector<std::string>& words) override {
    SpawnResult result;
    const ProgramLookup& lookup = run_.start.emplace(LookUpProgram(program));
    result.error = lookup.error;
    if (result.error == 0 && !lookup.interpreter.empty()) {
      for (const std::string& word : words) {
        if (!InterpreterTakesWord(word)) result.error = EINVAL;
      }
    }
    result.rc = result.error == 0 ? 0 : -1;
    if (result.Ran()) {
      Assume(Assumption::ProgramExitCode);
      if (!MayRead(lookup.path)) Assume(Assumption::ProgramUnread);
    }
    return result;
  }
  void End(int code, bool) override {
    if (!run_.stall) run_.exitCode = code;
  }

 private:
  // From here on the run shows and logs nothing more: it waits.
  void Stop(Stall::Where where, const std::string& path, OtherKind kind) {
    run_.stall = Stall{where, path, kind};
  }

  PredictedRun& run_;
  InboundWatcher* inboundWatcher_;
  AreaDatWatcher* areaDat_;
  DryAppendSteps logSteps_;
  AppendFile log_{logSteps_};
  std::optional<std::string> createdLog_;
};

}  // namespace

const char* AssumptionWord(Assumption assumption) {
  switch (assumption) {
    case Assumption::ProgramExitCode:
      return "program-exit-code";
    case Assumption::ProgramUnread:
      return "program-unread";
    case Assumption::FifoReader:
      return "fifo-reader";
    case Assumption::FifoWriter:
      return "fifo-writer";
    case Assumption::DeviceReads:
      return "device-reads";
    case Assumption::DeviceWrites:
      return "device-writes";
    case Assumption::LogWrites:
      return "log-writes";
    case Assumption::BatchWrites:
      return "batch-writes";
  }
  return "program-exit-code";
}

const char* AssumptionText(Assumption assumption) {
  switch (assumption) {
    case Assumption::ProgramExitCode:
      return "the program ends with exit code 0 (its own exit code cannot be known without "
             "starting it)";
    case Assumption::ProgramUnread:
      return "the program starts as it can be executed, though this user cannot read it to "
             "tell whether it is a script that would fail";
    case Assumption::FifoReader:
      return "no program reads the FIFO named as the log, so the open fails";
    case Assumption::FifoWriter:
      return "no program writes into the FIFO VELDRO reads, so it waits for good";
    case Assumption::DeviceReads:
      return "the device VELDRO reads gives bytes without end";
    case Assumption::DeviceWrites:
      return "the device named as the log takes every line";
    case Assumption::LogWrites:
      return "every line written to the log finds room";
    case Assumption::BatchWrites:
      return "the batch file's new text finds room";
  }
  return "";
}

bool ReadWouldHang(const std::string& path, const PathFacts& facts) {
  return facts.kind == PathKind::Other &&
         (facts.other == OtherKind::Fifo || facts.other == OtherKind::Device) && MayRead(path);
}

ReplaceOutcome PredictReplace(const std::string& path, std::span<const FileIdentity> inputs,
                              const std::optional<std::string>& createdLog) {
  DryReplaceSteps steps(createdLog);
  return ReplaceWhole(path, std::string_view(), inputs, steps);
}

PredictedRun PredictRun(const std::vector<std::string>& arguments, bool keepEchoes,
                        InboundWatcher* inboundWatcher, AreaDatWatcher* areaDat) {
  std::vector<const char*> argv{"VELDRO"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  PredictedRun run;
  PredictedEffects effects(run, inboundWatcher, areaDat);
  RunSequence(static_cast<int>(argv.size() - 1), argv.data(), effects, run.record,
              RunOptions{keepEchoes});
  return run;
}

}  // namespace veldro
