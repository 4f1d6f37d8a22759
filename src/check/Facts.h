// What veldro-check finds: VELDRO's own run walked without its side effects
// (Predict.h), what each of its stages found, and the paths it names looked
// at on disk. Where the run would end before a stage, that stage is still
// asked, so the report can tell what comes next once the first problem is
// mended. Gathering reads and looks only: it writes, creates and starts
// nothing, opens nothing that could make it wait, and keeps only what the
// report says, so its memory does not grow with AREA.DAT or the inbound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/Arguments.h"
#include "check/Folders.h"
#include "check/NearMiss.h"
#include "check/Predict.h"
#include "core/RunSettings.h"
#include "core/WriteGuard.h"
#include "load/AreaDatReader.h"
#include "load/TicCfgReader.h"
#include "platform/BatchWord.h"
#include "platform/Inspect.h"
#include "platform/ProgramSearch.h"
#include "scan/TicFileReader.h"
#include "update/DispatchUpdate.h"

namespace veldro {

// The most entries of one kind that the report names; the others are counted.
inline constexpr std::size_t MaxListed = 50;

// A change of one path, tried with VELDRO's own pairing before the report
// offers it.
struct TriedFix {
  enum class Where {
    TicCfg,   // the echo's directory in its TIC.CFG line becomes `path`
    AreaDat,  // record `record`'s path becomes `path`
    NewArea,  // a new record with the path `path`
  };
  Where where = Where::TicCfg;
  std::size_t record = 0;
  std::string path;  // exactly as it is to be written
  // The record the echo then pairs with, and its name; none: it still does not.
  std::optional<std::size_t> pairsWith;
  std::string pairsWithName;
};

struct EchoFacts {
  std::string tag;         // upper-cased, as VELDRO keeps it
  std::string dir;         // as VELDRO compares it: one trailing separator removed
  std::string writtenDir;  // exactly as written in TIC.CFG
  TicCfgPlace place;
  std::string chunk;                  // its AREA line's chunk, as VELDRO read it
  std::optional<std::size_t> record;  // the number of the AREA.DAT record it pairs with
  PathFacts onDisk;
  std::string otherCase;  // when missing: a spelling that exists in another letter case
  // When it pairs with nothing: the nearest records, best first, and each
  // fix tried for them, in the order the report offers them.
  std::vector<NearMiss> nearMisses;
  // Where names keep their case: a record of the directory in another
  // letter case that is another directory on disk, which does not pair.
  std::optional<RecordFacts> caseOnly;
  std::vector<TriedFix> fixes;
  std::size_t filesWaiting = 0;  // .TIC files of the inbound that name its tag
};

struct TicCfgFacts {
  std::string path;
  PathFacts onDisk;
  bool read = false;              // the check read it (it is nothing that would make it wait)
  TicCfgResult result;            // as VELDRO reads it
  std::vector<EchoFacts> echoes;  // the TicInfo entries, in order
};

struct AreaDatFacts {
  std::string path;
  PathFacts onDisk;
  bool read = false;  // opened and read to its end
  AreaDatFile::Failure failure = AreaDatFile::Failure::None;
  int error = 0;
  std::uint16_t recordLength = 0;
  std::size_t records = 0;                    // visited, as VELDRO visits them
  std::size_t withPath = 0;                   // of them, with a file path
  std::map<std::size_t, RecordFacts> paired;  // the records echoes pair with, by number
  std::vector<RecordFacts> unpairedRecords;   // the first MaxListed records no echo pairs with
  std::size_t unpairedRecordCount = 0;

  const RecordFacts* Paired(std::size_t number) const {
    const auto found = paired.find(number);
    return found == paired.end() ? nullptr : &found->second;
  }
};

struct TicFileFacts {
  std::string name;  // as the search found it
  int error = 0;     // could not be opened or read to its end: why
  int stopLine = 0;  // the line of the file VELDRO stopped at
  std::string stopText;
  std::vector<TicFileDetails::LaterArea> tagsAfterStop;  // Area lines VELDRO does not reach
};

// A tag the .TIC files name, and what VELDRO does with it.
struct TagFacts {
  std::string tag;  // upper-cased
  std::size_t files = 0;
  std::optional<std::string> updates;  // the area name VELDRO updates for it
  std::size_t lastFile = 0;            // while scanning: the last file counted, from 1
};

// Entries of one kind: the first MaxListed of them, and how many there are.
template <typename Entry>
struct Listed {
  std::vector<Entry> listed;
  std::size_t count = 0;
  void Add(Entry entry) {
    if (count++ < MaxListed) listed.push_back(std::move(entry));
  }
};

struct InboundFacts {
  std::string directory;  // as VELDRO has it: empty for the current directory
  std::string pattern;    // what VELDRO searches for
  PathFacts onDisk;
  bool readable = false;
  bool searched = false;  // VELDRO's search found at least one file
  int searchError = 0;
  std::size_t ticFiles = 0;
  std::vector<TagFacts> tags;  // the tags TIC.CFG has, and the first MaxListed others
  // Files that name a tag past those listed.
  std::size_t otherTagFiles = 0;
  Listed<TicFileFacts> unreadable;  // cannot be opened or read to the end
  Listed<TicFileFacts> stopped;     // VELDRO stops before an Area line
  Listed<std::string> noArea;       // no Area line at all
  struct Missing {
    std::string ticFile;
    std::string file;
    std::string directory;
  };
  Listed<Missing> notInArea;  // File lines whose file is not in the area's directory
  // File lines whose name is not a bare file name (a separator, a drive,
  // "." or ".."): reported, never looked up.
  Listed<Missing> notBare;
};

// A file the run writes, the batch file or the log: it and its folder on
// disk, and who else may write them.
struct WrittenFileFacts {
  std::string folder;  // DirectoryOf the file: empty for the current one
  PathFacts folderOnDisk;
  bool folderWritable = false;
  OthersWrite folderOthers;
  std::vector<FolderRisk> risks;  // the folders on the way that others may write
  PathFacts onDisk;
  bool writable = false;  // there, and this user may write it
  OthersWrite others;     // there: who else may write it
};

struct RunFacts {
  RunSettings settings;  // with the defaults applied
  UpdateCommand command;
  ProgramLookup program;
  std::string nearestProgram;  // a program path that is not there: the nearest file beside it
  // Batch mode
  WrittenFileFacts batchFile;
  ReplaceBar batchBar = ReplaceBar::None;  // what keeps the batch file from being replaced
  // What the run's replacement of the batch file does, as the run decides it.
  ReplaceOutcome batchOutcome{ReplaceOutcome::Kind::Replaced};
  std::string batchIsInput;  // "TIC.CFG", "AREA.DAT", "the log" ... when it is that file
  std::optional<BatchCodePages> batchCodePages;  // where bytes above 127 arrive changed
  // -l
  std::optional<std::string> logFileName;
  WrittenFileFacts logFile;
  LogRefusal logRefusal = LogRefusal::None;  // why the run refuses the log, as it decides
  // The files a fix of the program or its script changes: where what the
  // look-up found is a symbolic link, the file it leads to; else the same.
  std::string programFile;
  std::string scriptFile;
  bool logOpens = false;       // as the run would find it
  bool programIsFile = false;  // what the look-up found is a plain file
};

struct SetupFacts {
  // How far the check got: each stage needs the one before it.
  enum class Reached { Arguments, TicCfg, AreaDat, All } reached = Reached::Arguments;
  ArgumentsRead arguments;
  TicCfgFacts ticCfg;
  AreaDatFacts areaDat;
  InboundFacts inbound;
  RunFacts run;
  bool fileNamesIgnoreCase = false;
  PredictedRun predicted;  // what VELDRO itself would print, log, write and end with
};

// How an echo came to pair with `record` (none: it pairs with nothing): by
// the same spelling, by a spelling that differs in letter case alone, or by
// the directory itself on disk.
enum class PairedBy { None, Spelling, LetterCase, Directory };
PairedBy HowPaired(const EchoFacts& echo, const RecordFacts* record);

// Walks VELDRO's run on `arguments` and looks at what it names.
SetupFacts GatherFacts(const std::vector<std::string>& arguments);

}  // namespace veldro
