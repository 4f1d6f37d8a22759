// What veldro-check finds: VELDRO's own run walked without its side effects
// (Predict.h), what each of its stages found, and the paths it names looked
// at on disk. Where the run would end before a stage, that stage is still
// asked, so the report can tell what comes next once the first problem is
// mended. Gathering reads and looks only: it writes, creates and starts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/Arguments.h"
#include "check/Predict.h"
#include "core/RunSettings.h"
#include "core/WriteGuard.h"
#include "load/AreaDatReader.h"
#include "load/TicCfgReader.h"
#include "platform/Inspect.h"
#include "platform/ProgramSearch.h"
#include "update/DispatchUpdate.h"

namespace veldro {

struct EchoFacts {
  std::string tag;  // upper-cased, as VELDRO keeps it
  std::string dir;  // as written, one trailing separator removed
  TicCfgPlace place;
  std::optional<std::size_t> record;  // the AREA.DAT record it pairs with (index in `records`)
  PathFacts onDisk;
  std::string otherCase;  // when missing: a spelling that exists in another letter case
};

struct TicCfgFacts {
  std::string path;
  TicCfgResult result;            // as VELDRO reads it
  std::vector<EchoFacts> echoes;  // the TicInfo entries, in order
  TicCfgPlace stopPlace;          // LineInError, TooManyAreas: the chunk VELDRO stopped at
  std::string stopText;           // the whole line of that chunk, line end left out
};

struct RecordFacts {
  std::size_t number = 0;  // counted from 0, as VELDRO counts them
  std::string name;
  std::string path;  // as stored, one trailing separator removed
  bool hasPath = false;
  PathFacts onDisk;
};

struct AreaDatFacts {
  std::string path;
  bool read = false;  // opened and read to its end
  AreaDatFile::Failure failure = AreaDatFile::Failure::None;
  int error = 0;
  std::uint16_t recordLength = 0;
  std::vector<RecordFacts> records;
  std::size_t withPath = 0;
};

struct TicFileFacts {
  std::string name;  // as the search found it
  bool opened = false;
  int error = 0;
  std::vector<std::string> tags;  // the Area lines VELDRO reads, in order
  bool stoppedEarly = false;
  int stopLine = 0;      // the line of the file VELDRO stopped at
  std::string stopText;  // that line's chunk, line end left out
  struct LaterArea {
    std::string tag;
    int line = 0;
  };
  std::vector<LaterArea> tagsAfterStop;  // Area lines VELDRO does not reach
  std::vector<std::string> files;        // the File lines' names
  // Names of `files` missing from the directory of the area each tag updates.
  struct Missing {
    std::string file;
    std::string directory;
  };
  std::vector<Missing> notInArea;
};

// A tag the .TIC files name, and what VELDRO does with it.
struct TagFacts {
  std::string tag;  // upper-cased
  std::size_t files = 0;
  std::optional<std::string> updates;  // the area name VELDRO updates for it
};

struct InboundFacts {
  std::string directory;  // as VELDRO has it: empty for the current directory
  std::string pattern;    // what VELDRO searches for
  PathFacts onDisk;
  bool readable = false;
  bool searched = false;  // VELDRO's search found at least one file
  std::vector<TicFileFacts> files;
  std::vector<TagFacts> tags;  // in the order first seen
};

struct RunFacts {
  RunSettings settings;  // with the defaults applied
  UpdateCommand command;
  ProgramLookup program;
  // Batch mode
  std::string batchFolder;  // DirectoryOf the batch file: empty for the current one
  PathFacts batchFolderOnDisk;
  bool batchFolderWritable = false;
  OthersWrite batchFolderOthers;
  PathFacts batchFileOnDisk;
  bool batchFileWritable = false;
  OthersWrite batchFileOthers;
  // What the run's replacement of the batch file does, as the run decides it.
  ReplaceOutcome batchOutcome{ReplaceOutcome::Kind::Replaced};
  std::string batchIsInput;  // "TIC.CFG", "AREA.DAT", "the log" ... when it is that file
  // -l
  std::optional<std::string> logFileName;
  bool logOpens = false;  // as the run would find it
  LogRefusal logRefusal = LogRefusal::None;
  PathFacts logOnDisk;
  bool logWritable = false;
  std::string logFolder;
  PathFacts logFolderOnDisk;
  bool logFolderWritable = false;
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

// Walks VELDRO's run on `arguments` and looks at what it names.
SetupFacts GatherSetup(const std::vector<std::string>& arguments);

}  // namespace veldro
