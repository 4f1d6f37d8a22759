#include "check/Facts.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/Text.h"
#include "check/AreaDat.h"
#include "check/Inbound.h"
#include "core/AreaTables.h"
#include "core/Switches.h"
#include "load/AreaPairing.h"
#include "load/PairAreas.h"
#include "platform/FileSearch.h"
#include "platform/Paths.h"
#include "platform/ReplaceWhole.h"
#include "scan/ScanIncoming.h"
#include "scan/TicFileReader.h"

namespace veldro {

namespace {

// Tables of the check's own, for the stages it asks itself.
AreaTables OwnTables() {
  AreaTables tables;
  if (!AllocateAreaInfo(tables) || AllocateLoadTables(tables) != LoadTablesOutcome::Obtained) {
    throw std::bad_alloc();
  }
  return tables;
}

// Tables that hold `echo` alone, for the pairing of one changed record.
AreaTables TableOfOne(const EchoFacts& echo) {
  AreaTables tables;
  auto entry = std::make_unique<TicInfoEntry>();
  entry->tag = echo.tag;
  entry->exactDir = echo.dir;
  entry->dir = echo.dir;
  UpperCase(entry->dir);
  tables.ticInfo.push_back(std::move(entry));
  return tables;
}

// TIC.CFG as VELDRO reads it, unless reading it would make the check wait.
void GatherTicCfg(SetupFacts& facts, AreaTables& tables) {
  TicCfgFacts& ticCfg = facts.ticCfg;
  ticCfg.path = facts.run.settings.ticCfgPath;
  ticCfg.onDisk = InspectPath(ticCfg.path);
  if (ReadWouldHang(ticCfg.path, ticCfg.onDisk)) return;
  ticCfg.read = true;
  const RunRecord& record = facts.predicted.record;
  if (record.ticCfg && record.echoes.size() == record.ticCfg->echoes) {
    // The run's own reading, kept in its record: TIC.CFG is read once.
    ticCfg.result = *record.ticCfg;
    for (std::size_t q = 0; q < record.echoes.size(); ++q) *tables.ticInfo[q] = record.echoes[q];
  } else {
    // The run ends before TIC.CFG: the check reads it for what comes next.
    ticCfg.result = ReadTicCfg(ticCfg.path, tables);
  }
  for (std::size_t q = 0; q < ticCfg.result.echoes; ++q) {
    const TicInfoEntry& entry = *tables.ticInfo[q];
    EchoFacts echo;
    echo.tag = entry.tag;
    echo.dir = entry.exactDir;
    echo.place = ticCfg.result.places[q];
    echo.chunk = ticCfg.result.areaChunks[q];
    echo.writtenDir = ParseTicCfgLine(echo.chunk).writtenDir;
    ticCfg.echoes.push_back(std::move(echo));
  }
}

// The pairing as the run made it; where the run did not get there, the
// check's own, on the same tables the run would have (no echo when TIC.CFG
// stopped in error).
PairingResult Pairing(SetupFacts& facts, AreaTables& tables, AreaDatFactsWatcher& gatherer) {
  const RunRecord& record = facts.predicted.record;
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
  PairingResult pairing = PairAreas(facts.run.settings.areaDatPath,
                                    pair ? facts.ticCfg.echoes.size() : 0, tables, &gatherer);
  if (pairing.outcome == PairingResult::Outcome::OutOfMemory) throw std::bad_alloc();
  return pairing;
}

// Through the pairing's look-ups, and what the scan looked at: what either
// looked up already is not looked at again.
void LookAtEchoDirectories(std::vector<EchoFacts>& echoes, PathLookups& lookups,
                           const InboundFactsWatcher& inbound) {
  for (EchoFacts& echo : echoes) {
    if (const PathFacts* scanned = inbound.Looked(echo.dir)) lookups.Keep(echo.dir, *scanned);
    echo.onDisk = lookups.Of(echo.dir);
    if (echo.onDisk.kind == PathKind::Missing) echo.otherCase = SpellingInAnotherCase(echo.dir);
  }
}

// The chunk of `echo`'s AREA line with its directory written as `dir`, cut
// where VELDRO's read would cut it.
std::string ChunkWithDirectory(const EchoFacts& echo, const std::string& dir) {
  const TicCfgLine line = ParseTicCfgLine(echo.chunk);
  std::string chunk = echo.chunk.substr(0, line.dirStart) + dir +
                      echo.chunk.substr(line.dirStart + line.writtenDir.size());
  if (chunk.size() > TicCfgChunkChars) chunk.resize(TicCfgChunkChars);
  return chunk;
}

// The near miss's record given the echo's directory, offered to the pairing
// of that echo alone: only for the same directory written otherwise, and
// only if no other echo pairs with it.
void TryAreaDatFix(const SetupFacts& facts, EchoFacts& echo, const NearMiss& miss) {
  const RecordFacts& record = miss.record;
  const bool takenByAnEcho = facts.areaDat.Paired(record.number) != nullptr;
  if (miss.rank != 0 || takenByAnEcho || echo.writtenDir.size() > AreaDatPathChars) return;
  AreaTables one = TableOfOne(echo);
  AreaPairing pairing(one, 1);
  AreaDatRecord changed;
  changed.name = record.name;
  changed.path = WithoutTrailingSeparator(echo.writtenDir);
  changed.hasPath = !echo.writtenDir.empty();
  TriedFix areaFix;
  areaFix.where = TriedFix::Where::AreaDat;
  areaFix.record = record.number;
  areaFix.path = echo.writtenDir;
  if (!pairing.Offer(record.number, changed)) throw std::bad_alloc();
  if (pairing.PairOf(0)) {
    areaFix.pairsWith = record.number;
    areaFix.pairsWithName = record.name;
  }
  echo.fixes.push_back(std::move(areaFix));
}

// The areas the tried TIC.CFG lines pair with, from the pairs in TIC.CFG
// order: a record without a name never pairs, so each pair gives its echo
// an area. `tried` holds each line's echo and its fix.
void NameThePairs(const PairingResult& result, const AreaTables& tables,
                  const std::vector<std::pair<std::size_t, std::size_t>>& tried,
                  std::vector<EchoFacts>& echoes) {
  std::size_t t = 0;
  for (std::size_t n = 0; n < tried.size(); ++n) {
    const auto [q, f] = tried[n];
    if (!result.pairedRecord[n]) continue;
    if (t < static_cast<std::size_t>(tables.areaCount) &&
        tables.areaInfo[t]->tag == echoes[q].tag) {
      echoes[q].fixes[f].pairsWith = result.pairedRecord[n];
      echoes[q].fixes[f].pairsWithName = tables.areaInfo[t]->name;
      ++t;
    }
  }
}

// Each near miss's fixes, tried with VELDRO's pairing: a TIC.CFG line with
// the record's path is read as VELDRO reads the line and paired against the
// whole AREA.DAT; a record with the echo's directory is offered to the
// pairing of that echo alone, as no other record pairs with it.
void TryFixes(SetupFacts& facts) {
  std::vector<EchoFacts>& echoes = facts.ticCfg.echoes;
  const std::string& areaDatPath = facts.run.settings.areaDatPath;
  // The candidates of round k are each echo's k-th near miss: at most one
  // line for each echo, so a round fits VELDRO's tables.
  for (std::size_t round = 0; round < NearMissesKept; ++round) {
    AreaTables tables = OwnTables();
    std::vector<std::pair<std::size_t, std::size_t>> tried;  // echo, fix
    for (std::size_t q = 0; q < echoes.size(); ++q) {
      EchoFacts& echo = echoes[q];
      if (round >= echo.nearMisses.size()) continue;
      const RecordFacts& record = echo.nearMisses[round].record;
      TriedFix fix;
      fix.where = TriedFix::Where::TicCfg;
      fix.record = record.number;
      fix.path = record.storedPath;
      const TicCfgLine line = ParseTicCfgLine(ChunkWithDirectory(echo, fix.path));
      if (line.kind == TicCfgLine::Kind::Area && line.tag == echo.tag && !fix.path.empty() &&
          tried.size() < static_cast<std::size_t>(MaxAreaLines)) {
        TicInfoEntry& entry = *tables.ticInfo[tried.size()];
        entry.tag = line.tag;
        entry.dir = line.dir;
        entry.exactDir = line.exactDir;
        tried.emplace_back(q, echo.fixes.size());
      }
      echo.fixes.push_back(std::move(fix));
      TryAreaDatFix(facts, echo, echo.nearMisses[round]);
    }
    if (tried.empty()) continue;
    const PairingResult result = PairAreas(areaDatPath, tried.size(), tables);
    if (result.outcome == PairingResult::Outcome::OutOfMemory) throw std::bad_alloc();
    if (result.outcome != PairingResult::Outcome::Paired) return;
    NameThePairs(result, tables, tried, echoes);
  }
}

// A new file area with the echo's directory, for each echo that pairs with none.
void TryNewArea(SetupFacts& facts) {
  for (EchoFacts& echo : facts.ticCfg.echoes) {
    if (echo.record) continue;
    TriedFix fix;
    fix.where = TriedFix::Where::NewArea;
    fix.record = facts.areaDat.records;
    fix.path = echo.writtenDir;
    if (echo.writtenDir.size() <= AreaDatPathChars && !echo.writtenDir.empty()) {
      AreaTables one = TableOfOne(echo);
      AreaPairing pairing(one, 1);
      AreaDatRecord added;
      added.name = "-";
      added.path = WithoutTrailingSeparator(echo.writtenDir);
      added.hasPath = true;
      if (!pairing.Offer(fix.record, added)) throw std::bad_alloc();
      if (pairing.PairOf(0)) fix.pairsWith = fix.record;
    }
    echo.fixes.push_back(std::move(fix));
  }
}

// What each .TIC file holds and which area each of its tags updates, from
// the run's own scan where the run made one; else the check scans as the
// run would, `tables` getting the marks the scan would set.
void GatherInbound(SetupFacts& facts, AreaTables& tables, InboundFactsWatcher& gatherer) {
  InboundFacts& inbound = facts.inbound;
  const RunSettings& settings = facts.run.settings;
  inbound.directory = settings.incomingDirectory;
  inbound.pattern = settings.incomingDirectory + TicPattern;
  const std::string directory = FolderOrCurrent(inbound.directory);
  inbound.onDisk = InspectPath(directory);
  inbound.readable = inbound.onDisk.kind == PathKind::Directory && MayRead(directory);
  const std::optional<ScanResult>& ran = facts.predicted.record.scan;
  ScanResult scan;
  if (ran && gatherer.Prepared()) {
    scan = *ran;
  } else {
    std::vector<std::string> tags;
    for (const EchoFacts& echo : facts.ticCfg.echoes) tags.push_back(echo.tag);
    std::unordered_map<std::string, std::string> directories;
    for (const EchoFacts& echo : facts.ticCfg.echoes) {
      if (echo.record) directories.try_emplace(echo.tag, echo.dir);
    }
    gatherer.Prepare(tags, std::move(directories));
    scan = ScanIncoming(settings, tables, gatherer);
  }
  inbound.searched = scan.found;
  inbound.searchError = scan.searchError;
  gatherer.Finish();
  for (EchoFacts& echo : facts.ticCfg.echoes) echo.filesWaiting = gatherer.FilesOf(echo.tag);
  gatherer.Drop();
}

// The file a fix of `path` changes: where `path` is a symbolic link, the
// file it leads to, as sed -i through the link would put a copy in its place.
std::string RealFile(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    return path;
  }
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.string();
}

// Which of the run's inputs the batch file is, when the run refuses it as
// one: the run's own list of them says.
std::string InputNamed(const RunFacts& run, const std::optional<FileIdentity>& log) {
  const std::string& path = run.settings.batchFileName;
  if (BatchRefused(run.settings)) return "a .TIC file of the inbound";
  const std::optional<FileIdentity> batch = IdentityOf(path);
  for (const BatchInput& input : NamedBatchInputs(run.settings, log)) {
    if (!batch || input.identity != *batch) continue;
    switch (input.which) {
      case BatchInput::Which::TicCfg:
        return "TIC.CFG";
      case BatchInput::Which::AreaDat:
        return "AREA.DAT";
      case BatchInput::Which::Program:
        return "the file-base program";
      case BatchInput::Which::Log:
        break;
    }
  }
  // The log the run creates has no identity before it does.
  return "the log";
}

WrittenFileFacts GatherWrittenFile(const std::string& path) {
  WrittenFileFacts file;
  file.folder = DirectoryOf(path);
  const std::string folder = FolderOrCurrent(file.folder);
  file.folderOnDisk = InspectPath(folder);
  file.folderWritable = MayWrite(folder);
  file.folderOthers = WhoElseMayWrite(folder);
  if (file.folderOnDisk.kind == PathKind::Directory) file.risks = FoldersOthersMayWrite(folder);
  file.onDisk = InspectPath(path);
  if (file.onDisk.kind != PathKind::Missing) {
    file.writable = MayWrite(path);
    file.others = WhoElseMayWrite(path);
  }
  return file;
}

void GatherRun(const AreaTables& tables, SetupFacts& facts) {
  RunFacts& run = facts.run;
  const RunRecord& record = facts.predicted.record;
  run.command = record.plan ? record.plan->command : PlanUpdate(run.settings, tables).command;
  run.program =
      facts.predicted.start ? *facts.predicted.start : LookUpProgram(run.settings.fileBaseProgram);
  run.programIsFile = InspectPath(run.program.path).kind == PathKind::File;
  run.programFile = RealFile(run.program.path);
  run.scriptFile = RealFile(run.program.script);
  if (run.program.error == ENOENT && run.program.script.empty()) {
    run.nearestProgram = NearestFileBeside(run.settings.fileBaseProgram);
  }
  if (!run.settings.batchFileName.empty()) {
    const std::string& batch = run.settings.batchFileName;
    run.batchCodePages = BatchCodePagesThatDiffer();
    run.batchFile = GatherWrittenFile(batch);
    if (run.batchFile.onDisk.kind != PathKind::Missing) run.batchBar = WhatBarsReplacing(batch);
    if (record.batch) {
      run.batchOutcome = *record.batch;
    } else {
      // The run does not write its batch file: the replacement's own checks,
      // with nothing written, tell what it would find.
      const std::optional<std::string> createdLog =
          facts.predicted.logCreated ? run.logFileName : std::nullopt;
      const std::optional<FileIdentity> log =
          run.logFileName ? IdentityOf(*run.logFileName) : std::nullopt;
      const std::optional<ReplaceOutcome> refused = BatchRefused(run.settings);
      run.batchOutcome =
          refused ? *refused : PredictReplace(batch, BatchInputs(run.settings, log), createdLog);
    }
    if (run.batchOutcome.kind == ReplaceOutcome::Kind::IsAnInput) {
      run.batchIsInput =
          InputNamed(run, run.logFileName ? IdentityOf(*run.logFileName) : std::nullopt);
    }
  }
  if (run.logFileName) {
    run.logFile = GatherWrittenFile(*run.logFileName);
    run.logOpens = record.logOpened;
    run.logRefusal = record.logRefusal;
  }
}

}  // namespace

PairedBy HowPaired(const EchoFacts& echo, const RecordFacts* record) {
  if (record == nullptr) return PairedBy::None;
  if (record->path == echo.dir) return PairedBy::Spelling;
  if (EqualsIgnoringCase(record->path, echo.dir)) return PairedBy::LetterCase;
  return PairedBy::Directory;
}

SetupFacts GatherFacts(const std::vector<std::string>& arguments) {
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
  // The run's scan is heard as it reads the inbound: the files are read once.
  InboundFactsWatcher gatherer(facts.inbound);
  AreaDatFactsWatcher records;
  facts.predicted = PredictRun(arguments, true, &gatherer, &records);
  facts.run.settings = facts.arguments.outcome.settings;
  facts.run.logFileName = facts.arguments.outcome.logFileName;
  ApplyDefaults(facts.run.settings);
  if (!facts.arguments.runEnds.empty()) return facts;

  AreaTables tables = OwnTables();
  GatherTicCfg(facts, tables);
  if (!facts.ticCfg.read || facts.ticCfg.result.outcome == TicCfgResult::Outcome::CannotOpen) {
    return facts;
  }
  facts.reached = SetupFacts::Reached::TicCfg;

  facts.areaDat.path = facts.run.settings.areaDatPath;
  facts.areaDat.onDisk = InspectPath(facts.areaDat.path);
  if (ReadWouldHang(facts.areaDat.path, facts.areaDat.onDisk)) return facts;
  PairingResult pairing = Pairing(facts, tables, records);
  LookAtEchoDirectories(facts.ticCfg.echoes, pairing.lookups, gatherer);
  records.Finish(pairing, facts);
  if (!facts.areaDat.read) return facts;
  facts.reached = SetupFacts::Reached::AreaDat;
  TryFixes(facts);
  TryNewArea(facts);

  // Where the run ends before the inbound, it is still shown: the check's
  // own scan says what each tag would update once the run gets there.
  if (facts.ticCfg.result.outcome != TicCfgResult::Outcome::Read) tables.areaCount = 0;
  GatherInbound(facts, tables, gatherer);
  GatherRun(tables, facts);
  facts.reached = SetupFacts::Reached::All;
  return facts;
}

}  // namespace veldro
