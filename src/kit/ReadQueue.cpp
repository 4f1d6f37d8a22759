// VELDRO's own run on the queue, made in the kit's process: the run's record
// says which tags each entry held and which of them paired, so nothing is
// read twice or by other rules, and no log is scraped for it.
#include <cstdio>
#include <unordered_set>

#include "base/Text.h"
#include "core/Log.h"
#include "kit/KitRun.h"
#include "platform/Paths.h"
#include "run/RunSequence.h"

namespace veldro {

namespace {

class KitEffects final : public RunEffects, public ScanWatcher {
 public:
  explicit KitEffects(QueueReading& reading) : reading_(reading) {}

  void Show(Stream, std::string_view text) override { reading_.console.append(text); }
  bool OpenLog(const std::string& name) override { return OpenLogFile(name); }
  bool WriteLog(std::string_view line) override { return WriteLogFile(line); }
  std::optional<FileIdentity> LogIdentity() override { return LogFileIdentity(); }
  bool CloseLog() override { return CloseLogFile(); }
  ReplaceOutcome WriteBatch(const std::string&, std::string_view,
                            std::span<const FileIdentity>) override {
    return ReplaceOutcome{};  // spawn mode: there is no batch file
  }
  SpawnResult Spawn(const std::string& program, const std::vector<std::string>& words) override {
    std::fflush(nullptr);
    reading_.programRan = true;
    reading_.program = SpawnAndWait(program, words);
    return reading_.program;
  }
  ScanWatcher* WatcherOfScan() override { return this; }
  // A copy still being written is kept for the next run, whatever it held so far.
  bool AsksWriters() const override { return true; }
  void End(int code, bool) override { reading_.veldroCode = code; }

  // The scan's word on each entry: its tags as they come, then the file.
  void Unreadable(const std::string&, int) override {}
  void Tag(std::string_view tag, const AreaInfoEntry* area) override {
    tags_.emplace_back(tag);
    paired_ = paired_ || area != nullptr;
  }
  void Read(const std::string& name, const std::string&, const TicFileResult& result) override {
    QueueReading::Entry entry;
    entry.name = name;
    entry.whole = result.Whole();
    entry.beingWritten = result.beingWritten;
    entry.error = result.error;
    entry.tags = std::move(tags_);
    entry.paired = paired_;
    reading_.entries.push_back(std::move(entry));
    tags_.clear();
    paired_ = false;
  }

 private:
  QueueReading& reading_;
  std::vector<std::string> tags_;
  bool paired_ = false;
};

}  // namespace

QueueReading ReadQueue(const KitSettings& settings, const KitFolders& folders) {
  QueueReading reading;
  std::vector<std::string> arguments = {
      "VELDRO",
      "-t" + settings.Get("VELDRO_TICCFG"),
      "-a" + settings.Get("VELDRO_AREADAT"),
      "-i" + folders.queue,
      "-f" + settings.Get("VELDRO_FBP"),
  };
  if (!settings.Get("VELDRO_LOG").empty()) arguments.push_back("-l" + settings.Get("VELDRO_LOG"));
  std::vector<const char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  KitEffects effects(reading);
  RunRecord record;
  RunSequence(static_cast<int>(arguments.size()), argv.data(), effects, record,
              RunOptions{.keepEchoes = true});

  // The echoes of TIC.CFG, so that a pass-through echo is told from a tag
  // that no echo has.
  std::unordered_set<std::string_view, FoldedHash, FoldedEqual> echoes;
  for (const TicInfoEntry& echo : record.echoes) echoes.insert(echo.tag);
  for (QueueReading::Entry& entry : reading.entries) {
    // What a copy being written held so far is no news yet.
    if (entry.beingWritten) continue;
    for (const std::string& tag : entry.tags) {
      std::string upper = tag;
      UpperCase(upper);
      if (echoes.contains(tag)) {
        if (!entry.paired) reading.passThrough.insert(upper);
      } else {
        entry.unknownTag = true;
        reading.unknown.insert(upper);
      }
    }
  }
  if (record.plan) {
    for (const MarkedArea& area : record.plan->marked) reading.updated.push_back(area.name);
  }
  // The file base heard of every entry read whole when the configuration
  // was read whole, the queue was listed to its end, and the program, if
  // one was needed, ended with 0.
  const bool loaded = record.ticCfg && record.ticCfg->outcome == TicCfgResult::Outcome::Read &&
                      record.pairing && record.pairing->outcome == PairingResult::Outcome::Paired;
  const bool listed = record.scan && record.scan->searchError == 0;
  const bool updated =
      record.plan && (record.plan->command.empty() ||
                      (record.spawn && record.spawn->Ran() && record.spawn->rc == 0));
  reading.fileBaseUpdated = loaded && listed && updated;
  return reading;
}

}  // namespace veldro
