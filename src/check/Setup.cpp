/*
 * Gathers, stage by stage, what a report on a VELDRO setup needs, into one SetupFacts. GatherSetup
 * reads the arguments, predicts the run, then works through TIC.CFG, AREA.DAT, the inbound and
 * last the command, batch file and log. Where the predicted run recorded a stage, the helpers take
 * that record; otherwise they ask the stage itself. The order matters: pairing needs the echoes,
 * the inbound needs the records they pair with, and planning the command needs tables the scan has
 * gone over.
 */
#include "check/Setup.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "core/Switches.h"
#include "core/WriteGuard.h"
#include "platform/Paths.h"
#include "platform/ReplaceWhole.h"
#include "scan/ScanIncoming.h"
#include "scan/TicFileReader.h"

namespace veldro {

namespace {

// The stages that VELDRO's run does not reach are asked here, on tables of
// the check's own, so the report can go on past the first problem.
struct OwnTables {
  OwnTables() {
    if (!AllocateAreaInfo(tables) || AllocateLoadTables(tables) != LoadTablesOutcome::Obtained) {
      throw std::bad_alloc();
    }
  }
  AreaTables tables;
};

// The scan asks for a watcher, but its notice is dropped here: GatherInbound takes each file's
// error from the scan's result.
class Unwatched final : public ScanWatcher {
 public:
  void Unreadable(const std::string&, int) override {}
};

// Fills `echoes` and `ticCfg.echoes` in step, so that one index names the same echo in both;
// GatherAreaDat later relies on that index.
void GatherTicCfg(const SetupFacts& facts, const std::string& path,
                  std::vector<TicInfoEntry>& echoes, TicCfgFacts& ticCfg) {
  ticCfg.path = path;
  const RunRecord& record = facts.predicted.record;
  if (record.ticCfg) {
    ticCfg.result = *record.ticCfg;
    echoes = record.echoes;
  } else {
    OwnTables own;
    ticCfg.result = ReadTicCfg(path, own.tables);
    // Copied out by value, because `own` and the entries it holds end with this block.
    for (std::size_t q = 0; q < ticCfg.result.echoes; ++q) echoes.push_back(*own.tables.ticInfo[q]);
  }
  for (std::size_t q = 0; q < echoes.size(); ++q) {
    EchoFacts echo;
    echo.tag = echoes[q].tag;
    echo.dir = echoes[q].exactDir;
    echo.place = ticCfg.result.places[q];
    ticCfg.echoes.push_back(std::move(echo));
  }
  ticCfg.stopPlace = ticCfg.result.stopPlace;
  ticCfg.stopText = ticCfg.result.stopText;
}

// AREA.DAT and the pairing as the run made them; where the run stops
// before AREA.DAT, it is read all the same, to report it, and pairs only
// when TIC.CFG was read to its end.
PairingResult PairAsTheRunWould(SetupFacts& facts, const std::vector<TicInfoEntry>& echoes,
                                AreaTables& tables) {
  const RunRecord& record = facts.predicted.record;
  // The tables own their entries through unique_ptr, so they cannot be copied whole. Fresh slots
  // are allocated and the first areaCount values copied: with areaCount 2, slots 0 and 1 are
  // filled. ticInfo and maxInfo stay empty on this path.
  if (record.pairing) {
    tables = AreaTables{};
    AllocateAreaInfo(tables);
    for (int t = 0; t < record.tables.areaCount; ++t) {
      *tables.areaInfo[static_cast<std::size_t>(t)] =
          *record.tables.areaInfo[static_cast<std::size_t>(t)];
    }
    tables.areaCount = record.tables.areaCount;
    return *record.pairing;
  }
  const bool pair = facts.ticCfg.result.outcome == TicCfgResult::Outcome::Read;
  OwnTables own;
  if (pair) {
    for (std::size_t q = 0; q < echoes.size(); ++q) *own.tables.ticInfo[q] = echoes[q];
  }
  PairingResult pairing = PairAreas(facts.run.settings.areaDatPath, pair ? echoes.size() : 0,
                                    own.tables, true);
  tables = std::move(own.tables);
  return pairing;
}

void GatherAreaDat(const PairingResult& pairing, SetupFacts& facts) {
  AreaDatFacts& areaDat = facts.areaDat;
  areaDat.path = facts.run.settings.areaDatPath;
  areaDat.recordLength = pairing.recordLength;
  // A failed read leaves areaDat.read false, on which GatherSetup stops. Running out of memory
  // says nothing about the file, so it is thrown instead of reported.
  if (pairing.outcome != PairingResult::Outcome::Paired) {
    if (pairing.outcome == PairingResult::Outcome::OutOfMemory) throw std::bad_alloc();
    areaDat.failure = pairing.failure;
    areaDat.error = pairing.error;
    return;
  }
  areaDat.read = true;
  // Records without a path are kept too, so that a record's index in areaDat.records equals its
  // number; GatherInbound uses echo.record as that index.
  for (std::size_t number = 0; number < pairing.allRecords.size(); ++number) {
    const AreaDatRecord& record = pairing.allRecords[number];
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
  // An echo that pairedRecord does not reach keeps its record unset, and GatherInbound then skips
  // it.
  for (std::size_t q = 0; q < pairing.pairedRecord.size() && q < facts.ticCfg.echoes.size(); ++q) {
    facts.ticCfg.echoes[q].record = pairing.pairedRecord[q];
  }
}

void LookAtEchoDirectories(std::vector<EchoFacts>& echoes) {
  for (EchoFacts& echo : echoes) {
    echo.onDisk = InspectPath(echo.dir);
    if (echo.onDisk.kind == PathKind::Missing) echo.otherCase = SpellingInAnotherCase(echo.dir);
  }
}

// What each .TIC file holds and which area each of its tags updates, from
// the scan as the run made it.
void GatherInbound(const ScanResult& scan, SetupFacts& facts) {
  InboundFacts& inbound = facts.inbound;
  const RunSettings& settings = facts.run.settings;
  inbound.directory = settings.incomingDirectory;
  inbound.pattern = scan.pattern;
  const std::string directory = inbound.directory.empty() ? "." : inbound.directory;
  inbound.onDisk = InspectPath(directory);
  inbound.readable = inbound.onDisk.kind == PathKind::Directory && MayRead(directory);
  inbound.searched = scan.found;

  // The record of each area name, for the directory its files should be in.
  std::unordered_map<std::string, const RecordFacts*> recordOfArea;
  // The map points into areaDat.records, which is complete by now and must not grow while the map
  // is in use. try_emplace keeps the first entry, so when two paired records share a name, the
  // earlier echo's record gives the directory.
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    if (!echo.record) continue;
    const RecordFacts& record = facts.areaDat.records[*echo.record];
    recordOfArea.try_emplace(record.name, &record);
  }
  // Upper-cased tag to its index in inbound.tags. An index stays right while the vector grows,
  // where a pointer might not, but the sort at the end breaks it, so no lookup may come after
  // that.
  std::unordered_map<std::string, std::size_t> tagSlot;
  for (const ScannedFile& scanned : scan.files) {
    TicFileFacts file;
    file.name = scanned.name;
    file.opened = scanned.result.Whole();
    file.error = scanned.result.error;
    file.stoppedEarly = scanned.result.stoppedEarly;
    if (file.opened) {
      // Reads the file again for its File lines and the place it stopped. The name is joined on as
      // it is, so incomingDirectory must be empty or end in a separator.
      TicFileDetails details = ReadTicFileDetails(settings.incomingDirectory + scanned.name);
      file.stopLine = details.stopLine;
      file.stopText = std::move(details.stopText);
      for (TicFileDetails::LaterArea& later : details.tagsAfterStop) {
        file.tagsAfterStop.push_back({std::move(later.tag), later.line});
      }
      file.files = std::move(details.files);
    }
    // The tags already counted for this file. With Area lines foo, FOO and bar, file.tags gets all
    // three, but FOO and BAR each go up by one, since TagFacts counts files, not lines.
    std::vector<std::string> counted;
    for (const ScannedFile::Tag& tag : scanned.tags) {
      file.tags.push_back(tag.tag);
      std::string upper = tag.tag;
      UpperCase(upper);
      if (std::find(counted.begin(), counted.end(), upper) != counted.end()) continue;
      counted.push_back(upper);
      const auto [slot, added] = tagSlot.try_emplace(upper, inbound.tags.size());
      if (added) {
        TagFacts seen;
        seen.tag = upper;
        seen.updates = tag.area;
        inbound.tags.push_back(std::move(seen));
      }
      ++inbound.tags[slot->second].files;
      if (!tag.area) continue;
      const auto area = recordOfArea.find(*tag.area);
      if (area == recordOfArea.end()) continue;
      const RecordFacts& record = *area->second;
      // Where the area's directory itself is missing, every file is: say nothing.
      if (record.onDisk.kind != PathKind::Directory) continue;
      std::string areaDirectory = record.path;
      AppendDirSeparator(areaDirectory);
      for (const std::string& named : file.files) {
        // A directory of that name counts as missing too. The search is made per tag, so a name
        // missing from two tags' areas is listed twice.
        if (InspectPath(areaDirectory + named).kind != PathKind::File) {
          file.notInArea.push_back({named, record.path});
        }
      }
    }
    inbound.files.push_back(std::move(file));
  }
  // The directory's own order is the file system's: the report goes by name.
  std::sort(
      inbound.files.begin(), inbound.files.end(),
      [](const TicFileFacts& left, const TicFileFacts& right) { return left.name < right.name; });
  std::sort(inbound.tags.begin(), inbound.tags.end(),
            [](const TagFacts& left, const TagFacts& right) { return left.tag < right.tag; });
}

// Which of the run's inputs the batch file is, when the run refuses it as one.
std::string InputNamed(const RunFacts& run) {
  const std::string& path = run.settings.batchFileName;
  if (IsTicFileOfInbound(path, run.settings.incomingDirectory)) {
    return "a .TIC file of the inbound";
  }
  const std::optional<FileIdentity> batch = IdentityOf(path);
  // The test of `batch` itself matters: two empty optionals compare equal, so without it a batch
  // file with no identity would match a TIC.CFG or AREA.DAT that has none either.
  if (batch && batch == IdentityOf(run.settings.ticCfgPath)) return "TIC.CFG";
  if (batch && batch == IdentityOf(run.settings.areaDatPath)) return "AREA.DAT";
  if (batch && !run.program.path.empty() && batch == IdentityOf(run.program.path)) {
    return "the file-base program";
  }
  // What remains once the others are ruled out, which holds only because GatherRun calls this
  // after the outcome is IsAnInput.
  return "the log";
}

void GatherRun(const AreaTables& tables, SetupFacts& facts) {
  RunFacts& run = facts.run;
  const RunRecord& record = facts.predicted.record;
  run.command = record.plan ? record.plan->command : PlanUpdate(run.settings, tables).command;
  // Looked up before the batch file is judged, because InputNamed compares it with
  // run.program.path.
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
    if (record.batch) {
      run.batchOutcome = *record.batch;
    } else {
      // The run does not write its batch file: the replacement's own checks,
      // with nothing written, tell what it would find.
      const std::optional<std::string> createdLog =
          facts.predicted.logCreated ? run.logFileName : std::nullopt;
      const std::optional<FileIdentity> log =
          run.logFileName ? IdentityOf(*run.logFileName) : std::nullopt;
      run.batchOutcome = IsTicFileOfInbound(batch, run.settings.incomingDirectory)
                             ? ReplaceOutcome{ReplaceOutcome::Kind::IsAnInput}
                             : PredictReplace(batch, BatchInputs(run.settings, log), createdLog);
    }
    if (run.batchOutcome.kind == ReplaceOutcome::Kind::IsAnInput) run.batchIsInput = InputNamed(run);
  }
  if (run.logFileName) {
    const std::string& log = *run.logFileName;
    run.logOnDisk = InspectPath(log);
    run.logWritable = run.logOnDisk.kind == PathKind::File && MayWrite(log);
    run.logFolder = DirectoryOf(log);
    const std::string folder = run.logFolder.empty() ? "." : run.logFolder;
    run.logFolderOnDisk = InspectPath(folder);
    run.logFolderWritable = MayWrite(folder);
    run.logOpens = record.logOpened;
    run.logRefusal = record.logRefusal;
  }
}

}  // namespace

SetupFacts GatherSetup(const std::vector<std::string>& arguments) {
  SetupFacts facts;
  facts.fileNamesIgnoreCase = FileNamesIgnoreCase;
  std::vector<bool> onDisk;
  onDisk.reserve(arguments.size());
  // One flag per argument, in the same order. A leading '/' may begin a switch, such as /?, or an
  // absolute path, so only those are looked up: -b gives false without a look at the disk, /tmp
  // gives true where it exists.
  for (const std::string& argument : arguments) {
    onDisk.push_back(!argument.empty() && argument.front() == '/' &&
                     InspectPath(argument).kind != PathKind::Missing);
  }
  facts.arguments = ReadArguments(arguments, onDisk);
  if (!facts.arguments.usageError.empty()) return facts;
  facts.predicted = PredictRun(arguments);
  facts.run.settings = facts.arguments.outcome.settings;
  facts.run.logFileName = facts.arguments.outcome.logFileName;
  // Defaults go into the run's copy alone, and facts.arguments keeps the settings as they were
  // read. This must come before the stages below, which take their paths from this copy.
  ApplyDefaults(facts.run.settings);

  std::vector<TicInfoEntry> echoes;
  GatherTicCfg(facts, facts.run.settings.ticCfgPath, echoes, facts.ticCfg);
  // Only a file that cannot be opened ends the gathering here. After one that was read part way,
  // AREA.DAT and the inbound are still looked at.
  if (facts.ticCfg.result.outcome == TicCfgResult::Outcome::CannotOpen) return facts;
  facts.reached = SetupFacts::Reached::TicCfg;

  AreaTables tables;
  GatherAreaDat(PairAsTheRunWould(facts, echoes, tables), facts);
  if (!facts.areaDat.read) return facts;
  facts.reached = SetupFacts::Reached::AreaDat;
  LookAtEchoDirectories(facts.ticCfg.echoes);

  // Where the run ends before the inbound, it is still shown: the check's
  // own scan says what each tag would update once the run gets there.
  const RunRecord& record = facts.predicted.record;
  if (record.scan) {
    GatherInbound(*record.scan, facts);
  } else {
    // Without a TIC.CFG read to its end no echoes were paired, so no entry is in use and the scan
    // has no area to match a tag with.
    if (facts.ticCfg.result.outcome != TicCfgResult::Outcome::Read) tables.areaCount = 0;
    Unwatched unwatched;
    GatherInbound(ScanIncoming(facts.run.settings, tables, unwatched, true), facts);
  }
  GatherRun(tables, facts);
  facts.reached = SetupFacts::Reached::All;
  return facts;
}

}  // namespace veldro
