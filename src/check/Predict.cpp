#include "check/Predict.h"

#include <cerrno>

#include "core/WriteGuard.h"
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
    errno = MayWrite(path) ? 0 : EACCES;
    return errno == 0;
  }
  bool Lock(std::intptr_t) override { return true; }
  void Unlock(std::intptr_t) override {}
  bool Cut(std::intptr_t) override { return true; }
  bool Write(std::intptr_t, std::string_view) override { return true; }
  bool Flush(std::intptr_t) override { return true; }
  bool SetPermissions(std::intptr_t, unsigned) override { return true; }
  bool Close(std::intptr_t) override { return true; }
  bool Rename(const std::string&, const std::string&) override { return true; }
  void Remove(const std::string&) override {}

 private:
  const std::optional<std::string>& createdLog_;
};

class PredictedEffects final : public RunEffects {
 public:
  explicit PredictedEffects(PredictedRun& run) : run_(run) {}

  void Show(Stream stream, std::string_view text) override {
    if (run_.stall) return;
    (stream == Stream::Out ? run_.out : run_.err).append(text);
  }
  bool GoesOnToRead(const std::string& path) override {
    const PathFacts facts = InspectPath(path);
    if (!ReadStalls(facts)) return true;
    Stop(path == run_.record.settings.ticCfgPath && !run_.record.ticCfg ? Stall::Where::TicCfg
                                                                        : Stall::Where::AreaDat,
         path, facts.other);
    return false;
  }
  // The run's refusals come first, in the sequence. A FIFO opens only while
  // something reads it, which cannot be told without opening it: the
  // prediction takes it to have no reader.
  bool OpenLog(const std::string& name) override {
    const PathFacts facts = InspectPath(name);
    if (facts.kind == PathKind::File) {
      if (!MayWrite(name)) return false;
      identity_ = IdentityOf(name);
      return true;
    }
    if (facts.kind == PathKind::Other) {
      // The run opens the log without waiting, so a FIFO with no reader
      // fails the open; looking for a reader would mean opening it, which a
      // reader would notice.
      if (facts.other == OtherKind::Fifo) return false;
      // A device takes the log's lines; a socket cannot be opened.
      if (facts.other == OtherKind::Socket || !MayWrite(name)) return false;
      identity_ = IdentityOf(name);
      return true;
    }
    if (facts.kind != PathKind::Missing || CreateError(name) != 0) return false;
    createdLog_ = name;
    run_.logCreated = true;
    identity_ = LogToBe;
    return true;
  }
  // The prediction takes every write to succeed.
  bool WriteLog(std::string_view line) override {
    if (!run_.stall) run_.log.append(line);
    return true;
  }
  std::optional<FileIdentity> LogIdentity() override { return identity_; }
  bool CloseLog() override { return true; }
  ReplaceOutcome WriteBatch(const std::string& path, std::string_view text,
                            std::span<const FileIdentity> inputs) override {
    const ReplaceOutcome outcome = PredictReplace(path, inputs, createdLog_);
    if (outcome.Written()) run_.batch = std::string(text);
    return outcome;
  }
  SpawnResult Spawn(const std::string& program, const std::vector<std::string>& words) override {
    SpawnResult result;
    const ProgramLookup lookup = LookUpProgram(program);
    result.error = lookup.error;
    if (result.error == 0 && !lookup.interpreter.empty()) {
      for (const std::string& word : words) {
        if (!InterpreterTakesWord(word)) result.error = EINVAL;
      }
    }
    result.rc = result.error == 0 ? 0 : -1;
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
  std::optional<std::string> createdLog_;
  std::optional<FileIdentity> identity_;
};

}  // namespace

bool ReadStalls(const PathFacts& facts) {
  return facts.kind == PathKind::Other &&
         (facts.other == OtherKind::Fifo || facts.other == OtherKind::Device);
}

ReplaceOutcome PredictReplace(const std::string& path, std::span<const FileIdentity> inputs,
                              const std::optional<std::string>& createdLog) {
  DryReplaceSteps steps(createdLog);
  return ReplaceWhole(path, std::string_view(), inputs, steps);
}

PredictedRun PredictRun(const std::vector<std::string>& arguments, bool keepDetail) {
  std::vector<const char*> argv{"VELDRO"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  PredictedRun run;
  PredictedEffects effects(run);
  RunSequence(static_cast<int>(argv.size() - 1), argv.data(), effects, run.record,
              RunOptions{keepDetail});
  return run;
}

}  // namespace veldro
