// The words that stay for what the report finds and for why it stops:
// each kind is an enumerator, and its word is written once, below. The
// JSON document, docs/veldro-check.schema.json and veldro-check(1) give
// the same words (tests/install/check-json.sh compares them with this file).
#pragma once

namespace veldro {

// A note or problem of the report: what kind it is.
enum class FindingCode {
  NoArguments,
  BarePath,
  LogNameApart,
  ValueApart,
  MissingValue,
  ValueTooLong,
  QuoteSwallowed,
  UnknownSwitch,
  LongOption,
  UsageText,
  TicCfgWaits,
  TicCfgDevice,
  TicCfgUnreadable,
  TicCfgLineInError,
  TooManyAreas,
  DuplicateTag,
  AreaDatWaits,
  AreaDatDevice,
  AreaDatUnreadable,
  NearMiss,
  PassThrough,
  CaseOnlyPair,
  CaseOnlyOtherDirectory,
  RelativeDirectory,
  InboundMissing,
  InboundNotADirectory,
  InboundUnreadable,
  UnknownTag,
  TicUnreadable,
  TicStop,
  FileNameWithPath,
  ProgramNotFound,
  ProgramNotExecutable,
  ProgramNotStartable,
  ScriptInterpreterMissing,
  InterpreterMissing,
  InterpreterWord,
  FbReadsSwitch,
  BatchLineUnsafe,
  BatchCodePage,
  BatchUnwritable,
  BatchFolderOpen,
  BatchFileOpen,
  LogRefused,
  LogUnwritable,
  LogFolderOpen,
  // The last code: a new one goes after it, becomes Last, and has its word
  // in FindingCodes.cpp.
  Last = LogFolderOpen,
};

// Why the check could not go on.
enum class StopCode {
  UsageError,
  RunEndsAtSwitches,
  TicCfgNotRead,
  AreaDatNotRead,
  Last = AreaDatNotRead,
};

// The code as a word that stays: "near-miss".
const char* FindingWord(FindingCode code);

// The same for a stop: "usage-error".
const char* StopWord(StopCode code);

}  // namespace veldro
