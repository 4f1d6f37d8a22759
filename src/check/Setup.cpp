#include "check/Setup.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "base/ChunkReader.h"
#include "base/Text.h"
#include "core/AreaTables.h"
#include "load/AreaPairing.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ReplaceWhole.h"
#include "scan/ScanIncoming.h"
#include "scan/TicFileReader.h"

namespace veldro {

namespace {

// Follows which line of the file each chunk lies in. A chunk ends its line
// when it ends in a line feed, or is shorter than a full chunk (the end of
// the file, or a NUL that cut the chunk short).
class LineTracker {
 public:
  explicit LineTracker(std::size_t maxChars) : maxChars_(maxChars) {}

  TicCfgPlace Next(std::string_view chunk) {
    if (!continuing_) {
      ++line_;
      piece_ = 0;
    }
    ++chunk_;
    ++piece_;
    continuing_ = chunk.size() == maxChars_ && chunk.back() != '\n';
    return TicCfgPlace{chunk_, line_, piece_, 0};
  }
  bool Continuing() const { return continuing_; }

 private:
  std::size_t maxChars_;
  int chunk_ = 0;
  int line_ = 0;
  int piece_ = 0;
  bool continuing_ = false;
};

std::string WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

// The places of the AREA lines and of the chunk VELDRO stopped at, read
// again with the same chunks and the same parser.
void PlaceTicCfgLines(TicCfgFacts& facts) {
  ReadOnlyFile file;
  if (!file.Open(facts.path)) return;
  ChunkReader<ReadOnlyFile> reader(file);
  LineTracker lines(TicCfgChunkChars);
  const bool stopped = facts.result.outcome != TicCfgResult::Outcome::Read;
  std::size_t areas = 0;
  std::string line;  // the line read so far, for the one VELDRO stopped in
  std::size_t lineLength = 0;
  std::string_view chunk;
  while (reader.Next(TicCfgChunkChars, chunk)) {
    const TicCfgPlace place = lines.Next(chunk);
    if (place.piece == 1) {
      line.clear();
      lineLength = 0;
    }
    line.append(chunk);
    lineLength += chunk.size();
    // The echoes are VELDRO's: its 500th AREA line, the one that fills the
    // table, is one; nothing after the line it stopped at is.
    if (areas < facts.echoes.size() && ParseTicCfgLine(chunk).kind == TicCfgLine::Kind::Area) {
      facts.echoes[areas++].place = place;
    }
    if (stopped && place.chunk >= facts.result.lineNumber) {
      if (place.chunk == facts.result.lineNumber) facts.stopPlace = place;
      if (lines.Continuing()) continue;
      facts.stopPlace.lineLength = lineLength;
      facts.stopText = WithoutLineEnd(line);
      return;
    }
  }
}

void GatherTicCfg(const std::string& path, TicCfgFacts& facts) {
  facts.path = path;
  facts.result = ReadTicCfg(path);
  if (facts.result.outcome == TicCfgResult::Outcome::CannotOpen) return;
  for (std::size_t q = 0; q < facts.result.echoes; ++q) {
    EchoFacts echo;
    echo.tag = TicInfo[q]->tag;
    echo.dir = TicInfo[q]->exactDir;
    facts.echoes.push_back(std::move(echo));
  }
  PlaceTicCfgLines(facts);
}

void GatherAreaDat(const std::string& path, const std::size_t echoes, bool pair,
                   SetupFacts& facts) {
  AreaDatFacts& areaDat = facts.areaDat;
  areaDat.path = path;
  AreaDatFile file;
  if (!file.Open(path)) {
    areaDat.failure = file.Fault();
    areaDat.error = file.Error();
    return;
  }
  areaDat.recordLength = file.RecordLength();
  AreaPairing pairing(pair ? echoes : 0);
  AreaDatRecord record;
  for (std::size_t number = 0; file.Next(record); ++number) {
    if (!pairing.Offer(number, record)) throw std::bad_alloc();
    RecordFacts facts_;
    facts_.number = number;
    facts_.name = record.name;
    facts_.path = record.path;
    facts_.hasPath = record.hasPath;
    if (record.hasPath) {
      ++areaDat.withPath;
      facts_.onDisk = InspectPath(record.path);
    }
    areaDat.records.push_back(std::move(facts_));
  }
  if (file.Fault() != AreaDatFile::Failure::None) {
    areaDat.failure = file.Fault();
    areaDat.error = file.Error();
    return;
  }
  areaDat.read = true;
  areaCount = 0;
  if (!pair) return;
  for (std::size_t q = 0; q < echoes; ++q) {
    const std::optional<std::size_t> kept = pairing.PairOf(q);
    if (kept) facts.ticCfg.echoes[q].record = MaxInfo[*kept]->recordNumber;
  }
  areaCount = pairing.Finish();
}

void LookAtEchoDirectories(std::vector<EchoFacts>& echoes) {
  for (EchoFacts& echo : echoes) {
    echo.onDisk = InspectPath(echo.dir);
    if (echo.onDisk.kind == PathKind::Missing) echo.otherCase = SpellingInAnotherCase(echo.dir);
  }
}

// A .TIC file read again past VELDRO's stop, for the Area lines it does not
// reach, and for its File lines.
void ReadTicFileDetails(const std::string& path, TicFileFacts& facts) {
  ReadOnlyFile file;
  if (!file.Open(path)) return;
  ChunkReader<ReadOnlyFile> reader(file);
  LineTracker lines(TicChunkChars);
  bool stopped = false;
  std::string_view chunk;
  while (reader.Next(TicChunkChars, chunk)) {
    const TicCfgPlace place = lines.Next(chunk);
    const TicLine line = ParseTicLine(chunk);
    if (line.kind == TicLine::Kind::Stop && !stopped) {
      stopped = true;
      facts.stopLine = place.line;
      facts.stopText = WithoutLineEnd(chunk);
    } else if (line.kind == TicLine::Kind::Area && stopped) {
      facts.tagsAfterStop.push_back({std::string(line.tag), place.line});
    }
    std::string_view rest = chunk;
    if (place.piece == 1 && EqualsIgnoringCase(SplitWord(rest, SpaceOnly), "File")) {
      const std::string_view name = SplitWord(rest, BlanksAndLineEnds);
      if (!name.empty()) facts.files.emplace_back(name);
    }
  }
}

// The scan as VELDRO makes it, marks and all, with what each file holds.
void GatherInbound(const RunSettings& settings, SetupFacts& facts) {
  InboundFacts& inbound = facts.inbound;
  inbound.directory = settings.incomingDirectory;
  inbound.pattern = settings.incomingDirectory + "*.TIC";
  const std::string directory = inbound.directory.empty() ? "." : inbound.directory;
  inbound.onDisk = InspectPath(directory);
  inbound.readable = inbound.onDisk.kind == PathKind::Directory && MayRead(directory);

  // AreaInfo entry t is the t-th echo that pairs with a named area.
  std::vector<std::size_t> areaRecord;
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.record && !facts.areaDat.records[*echo.record].name.empty()) {
      areaRecord.push_back(*echo.record);
    }
  }
  const TagIndex tags = IndexTags();
  std::unordered_map<std::string, std::size_t> tagSlot;

  FileSearch search;
  std::string name;
  if (!search.FindFirst(inbound.pattern, name)) return;
  inbound.searched = true;
  TicFileResult read;
  do {
    const std::string path = settings.incomingDirectory + name;
    ReadTicFile(path, read);
    TicFileFacts file;
    file.name = name;
    file.opened = read.opened;
    file.error = read.error;
    file.tags = read.tags;
    file.stoppedEarly = read.stoppedEarly;
    if (file.opened) ReadTicFileDetails(path, file);

    std::vector<std::string> counted;
    for (const std::string& tag : file.tags) {
      const auto found = tags.find(tag);
      if (found != tags.end()) AreaInfo[found->second]->hasNewFiles = 1;
      std::string upper = tag;
      UpperCase(upper);
      if (std::find(counted.begin(), counted.end(), upper) != counted.end()) continue;
      counted.push_back(upper);
      const auto [slot, added] = tagSlot.try_emplace(upper, inbound.tags.size());
      if (added) {
        TagFacts seen;
        seen.tag = upper;
        if (found != tags.end()) seen.updates = AreaInfo[found->second]->name;
        inbound.tags.push_back(std::move(seen));
      }
      ++inbound.tags[slot->second].files;
      if (found == tags.end()) continue;
      const std::string& areaPath = facts.areaDat.records[areaRecord[found->second]].path;
      std::string areaDirectory = areaPath;
      AppendDirSeparator(areaDirectory);
      // Where the area's directory itself is missing, every file is: say nothing.
      if (facts.areaDat.records[areaRecord[found->second]].onDisk.kind != PathKind::Directory) {
        continue;
      }
      for (const std::string& named : file.files) {
        if (InspectPath(areaDirectory + named).kind != PathKind::File) {
          file.notInArea.push_back({named, areaPath});
        }
      }
    }
    inbound.files.push_back(std::move(file));
  } while (search.FindNext(name));
  // The directory's own order is the file system's: the report goes by name.
  std::sort(
      inbound.files.begin(), inbound.files.end(),
      [](const TicFileFacts& left, const TicFileFacts& right) { return left.name < right.name; });
  std::sort(inbound.tags.begin(), inbound.tags.end(),
            [](const TagFacts& left, const TagFacts& right) { return left.tag < right.tag; });
}

void GatherRun(SetupFacts& facts) {
  RunFacts& run = facts.run;
  run.command = BuildUpdateCommand(run.settings);
  run.program = LookUpProgram(run.settings.fileBaseProgram);
  if (!run.settings.batchFileName.empty()) {
    const std::string& batch = run.settings.batchFileName;
    run.batchFolder = DirectoryOf(batch);
    const std::string folder = run.batchFolder.empty() ? "." : run.batchFolder;
    run.batchFolderOnDisk = InspectPath(folder);
    run.batchFolderWritable = MayWrite(folder);
    run.batchFolderOthers = WhoElseMayWrite(folder);
    run.batchFileOnDisk = InspectPath(batch);
    if (run.batchFileOnDisk.kind != PathKind::Missing) {
      run.batchFileWritable = MayWrite(batch);
      run.batchFileOthers = WhoElseMayWrite(batch);
    }
    // What VELDRO's replacement looks at: the path itself, a link not followed.
    ExistingFile existing;
    if (SystemReplaceSteps().Inspect(batch, existing)) {
      run.batchNotPlain = existing.kind == ExistingFile::Kind::Other;
      const std::pair<const char*, std::optional<std::string>> inputs[] = {
          {"TIC.CFG", run.settings.ticCfgPath},
          {"AREA.DAT", run.settings.areaDatPath},
          {"the log", run.logFileName}};
      for (const auto& [what, path] : inputs) {
        if (existing.kind != ExistingFile::Kind::Regular || !path) continue;
        const std::optional<FileIdentity> input = IdentityOf(*path);
        if (input && *input == existing.identity) run.batchIsInput = what;
      }
    }
  }
  if (run.logFileName) {
    const std::string& log = *run.logFileName;
    run.logOnDisk = InspectPath(log);
    run.logWritable = run.logOnDisk.kind == PathKind::File && MayWrite(log);
    run.logFolder = DirectoryOf(log);
    const std::string folder = run.logFolder.empty() ? "." : run.logFolder;
    run.logFolderOnDisk = InspectPath(folder);
    run.logFolderWritable = MayWrite(folder);
  }
}

}  // namespace

SetupFacts GatherSetup(const std::vector<std::string>& arguments) {
  SetupFacts facts;
  facts.fileNamesIgnoreCase = FileNamesIgnoreCase;
  std::vector<bool> onDisk;
  onDisk.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    onDisk.push_back(!argument.empty() && argument.front() == '/' &&
                     InspectPath(argument).kind != PathKind::Missing);
  }
  facts.arguments = ReadArguments(arguments, onDisk);
  if (!facts.arguments.usageError.empty()) return facts;
  facts.run.settings = facts.arguments.outcome.settings;
  facts.run.logFileName = facts.arguments.outcome.logFileName;
  ApplyDefaults(facts.run.settings);

  if (!AllocateAreaInfo() || AllocateLoadTables() != LoadTablesOutcome::Obtained) {
    throw std::bad_alloc();
  }
  GatherTicCfg(facts.run.settings.ticCfgPath, facts.ticCfg);
  if (facts.ticCfg.result.outcome == TicCfgResult::Outcome::CannotOpen) return facts;
  facts.reached = SetupFacts::Reached::TicCfg;

  // VELDRO pairs only when TIC.CFG was read to its end; the check reads
  // AREA.DAT either way, to report it.
  const bool pair = facts.ticCfg.result.outcome == TicCfgResult::Outcome::Read;
  GatherAreaDat(facts.run.settings.areaDatPath, facts.ticCfg.echoes.size(), pair, facts);
  if (!facts.areaDat.read) return facts;
  facts.reached = SetupFacts::Reached::AreaDat;
  LookAtEchoDirectories(facts.ticCfg.echoes);

  // A 500th AREA line ends VELDRO's run before the scan; the inbound is
  // still shown, with nothing paired.
  GatherInbound(facts.run.settings, facts);
  GatherRun(facts);
  facts.reached = SetupFacts::Reached::All;
  return facts;
}

}  // namespace veldro
