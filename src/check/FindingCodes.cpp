#include "check/FindingCodes.h"

namespace veldro {

const char* FindingWord(FindingCode code) {
  switch (code) {
    case FindingCode::NoArguments:
      return "no-arguments";
    case FindingCode::BarePath:
      return "bare-path";
    case FindingCode::LogNameApart:
      return "log-name-apart";
    case FindingCode::ValueApart:
      return "value-apart";
    case FindingCode::MissingValue:
      return "missing-value";
    case FindingCode::ValueTooLong:
      return "value-too-long";
    case FindingCode::QuoteSwallowed:
      return "quote-swallowed";
    case FindingCode::UnknownSwitch:
      return "unknown-switch";
    case FindingCode::LongOption:
      return "long-option";
    case FindingCode::UsageText:
      return "usage-text";
    case FindingCode::TicCfgWaits:
      return "tic-cfg-waits";
    case FindingCode::TicCfgDevice:
      return "tic-cfg-device";
    case FindingCode::TicCfgUnreadable:
      return "tic-cfg-unreadable";
    case FindingCode::TicCfgLineInError:
      return "tic-cfg-line-in-error";
    case FindingCode::TooManyAreas:
      return "too-many-areas";
    case FindingCode::DuplicateTag:
      return "duplicate-tag";
    case FindingCode::AreaDatWaits:
      return "area-dat-waits";
    case FindingCode::AreaDatDevice:
      return "area-dat-device";
    case FindingCode::AreaDatUnreadable:
      return "area-dat-unreadable";
    case FindingCode::NearMiss:
      return "near-miss";
    case FindingCode::PassThrough:
      return "pass-through";
    case FindingCode::CaseOnlyPair:
      return "case-only-pair";
    case FindingCode::CaseOnlyOtherDirectory:
      return "case-only-other-directory";
    case FindingCode::RelativeDirectory:
      return "relative-directory";
    case FindingCode::InboundMissing:
      return "inbound-missing";
    case FindingCode::InboundNotADirectory:
      return "inbound-not-a-directory";
    case FindingCode::InboundUnreadable:
      return "inbound-unreadable";
    case FindingCode::UnknownTag:
      return "unknown-tag";
    case FindingCode::TicUnreadable:
      return "tic-unreadable";
    case FindingCode::TicStop:
      return "tic-stop";
    case FindingCode::FileNameWithPath:
      return "file-name-with-path";
    case FindingCode::ProgramNotFound:
      return "program-not-found";
    case FindingCode::ProgramNotExecutable:
      return "program-not-executable";
    case FindingCode::ProgramNotStartable:
      return "program-not-startable";
    case FindingCode::ScriptInterpreterMissing:
      return "script-interpreter-missing";
    case FindingCode::InterpreterMissing:
      return "interpreter-missing";
    case FindingCode::InterpreterWord:
      return "interpreter-word";
    case FindingCode::FbReadsSwitch:
      return "fb-reads-switch";
    case FindingCode::BatchLineUnsafe:
      return "batch-line-unsafe";
    case FindingCode::BatchCodePage:
      return "batch-code-page";
    case FindingCode::BatchUnwritable:
      return "batch-unwritable";
    case FindingCode::BatchFolderOpen:
      return "batch-folder-open";
    case FindingCode::BatchFileOpen:
      return "batch-file-open";
    case FindingCode::LogRefused:
      return "log-refused";
    case FindingCode::LogUnwritable:
      return "log-unwritable";
    case FindingCode::LogFolderOpen:
      return "log-folder-open";
  }
  return "no-arguments";
}

const char* StopWord(StopCode code) {
  switch (code) {
    case StopCode::UsageError:
      return "usage-error";
    case StopCode::RunEndsAtSwitches:
      return "run-ends-at-switches";
    case StopCode::TicCfgNotRead:
      return "tic-cfg-not-read";
    case StopCode::AreaDatNotRead:
      return "area-dat-not-read";
  }
  return "usage-error";
}

}  // namespace veldro
