/*
 * Gives each finding and stop code its fixed word by using the enumerator's value as an index into
 * a table built at compile time. Each row repeats its code beside the word, and the static
 * assertions compare code with place and table length with the enum's Last. A row that is missing,
 * doubled or out of order therefore stops the build instead of yielding a wrong word, and the
 * lookups need no search.
 */
#include "check/FindingCodes.h"

#include <array>
#include <cstddef>

namespace veldro {

namespace {

// The code is here for the compile-time check alone: the lookups go by place and read just the
// word.
template <typename Code>
struct Word {
  Code code;
  const char* word;
};

// In the order of the enum, so that a code is its place here.
constexpr std::array FindingWords{
    Word<FindingCode>{FindingCode::NoArguments, "no-arguments"},
    Word<FindingCode>{FindingCode::BarePath, "bare-path"},
    Word<FindingCode>{FindingCode::LogNameApart, "log-name-apart"},
    Word<FindingCode>{FindingCode::ValueApart, "value-apart"},
    Word<FindingCode>{FindingCode::MissingValue, "missing-value"},
    Word<FindingCode>{FindingCode::ValueTooLong, "value-too-long"},
    Word<FindingCode>{FindingCode::QuoteSwallowed, "quote-swallowed"},
    Word<FindingCode>{FindingCode::UnknownSwitch, "unknown-switch"},
    Word<FindingCode>{FindingCode::LongOption, "long-option"},
    Word<FindingCode>{FindingCode::UsageText, "usage-text"},
    Word<FindingCode>{FindingCode::TicCfgWaits, "tic-cfg-waits"},
    Word<FindingCode>{FindingCode::TicCfgDevice, "tic-cfg-device"},
    Word<FindingCode>{FindingCode::TicCfgUnreadable, "tic-cfg-unreadable"},
    Word<FindingCode>{FindingCode::TicCfgLineInError, "tic-cfg-line-in-error"},
    Word<FindingCode>{FindingCode::TooManyAreas, "too-many-areas"},
    Word<FindingCode>{FindingCode::DuplicateTag, "duplicate-tag"},
    Word<FindingCode>{FindingCode::AreaDatWaits, "area-dat-waits"},
    Word<FindingCode>{FindingCode::AreaDatDevice, "area-dat-device"},
    Word<FindingCode>{FindingCode::AreaDatUnreadable, "area-dat-unreadable"},
    Word<FindingCode>{FindingCode::NearMiss, "near-miss"},
    Word<FindingCode>{FindingCode::PassThrough, "pass-through"},
    Word<FindingCode>{FindingCode::CaseOnlyPair, "case-only-pair"},
    Word<FindingCode>{FindingCode::CaseOnlyOtherDirectory, "case-only-other-directory"},
    Word<FindingCode>{FindingCode::RelativeDirectory, "relative-directory"},
    Word<FindingCode>{FindingCode::InboundMissing, "inbound-missing"},
    Word<FindingCode>{FindingCode::InboundNotADirectory, "inbound-not-a-directory"},
    Word<FindingCode>{FindingCode::InboundUnreadable, "inbound-unreadable"},
    Word<FindingCode>{FindingCode::UnknownTag, "unknown-tag"},
    Word<FindingCode>{FindingCode::TicUnreadable, "tic-unreadable"},
    Word<FindingCode>{FindingCode::TicStop, "tic-stop"},
    Word<FindingCode>{FindingCode::FileNameWithPath, "file-name-with-path"},
    Word<FindingCode>{FindingCode::ProgramNotFound, "program-not-found"},
    Word<FindingCode>{FindingCode::ProgramNotExecutable, "program-not-executable"},
    Word<FindingCode>{FindingCode::ProgramNotStartable, "program-not-startable"},
    Word<FindingCode>{FindingCode::ScriptInterpreterMissing, "script-interpreter-missing"},
    Word<FindingCode>{FindingCode::InterpreterMissing, "interpreter-missing"},
    Word<FindingCode>{FindingCode::InterpreterWord, "interpreter-word"},
    Word<FindingCode>{FindingCode::FbReadsSwitch, "fb-reads-switch"},
    Word<FindingCode>{FindingCode::BatchLineUnsafe, "batch-line-unsafe"},
    Word<FindingCode>{FindingCode::BatchCodePage, "batch-code-page"},
    Word<FindingCode>{FindingCode::BatchUnwritable, "batch-unwritable"},
    Word<FindingCode>{FindingCode::BatchFolderOpen, "batch-folder-open"},
    Word<FindingCode>{FindingCode::BatchFileOpen, "batch-file-open"},
    Word<FindingCode>{FindingCode::LogRefused, "log-refused"},
    Word<FindingCode>{FindingCode::LogUnwritable, "log-unwritable"},
    Word<FindingCode>{FindingCode::LogFolderOpen, "log-folder-open"},
};

// The array's size is deduced from its rows, so a forgotten row makes the table shorter and the
// size assertion notices.
constexpr std::array StopWords{
    Word<StopCode>{StopCode::UsageError, "usage-error"},
    Word<StopCode>{StopCode::RunEndsAtSwitches, "run-ends-at-switches"},
    Word<StopCode>{StopCode::TicCfgNotRead, "tic-cfg-not-read"},
    Word<StopCode>{StopCode::AreaDatNotRead, "area-dat-not-read"},
};

template <typename Table>
constexpr bool InOrder(const Table& table) {
  // Compares each row's code with its index: UsageError is 0 and must be in row 0, AreaDatNotRead
  // is 3 and must be in row 3. A table cut short at the end still passes, which is why the size is
  // asserted as well.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::size_t>(table[i].code) != i) return false;
  }
  return true;
}

static_assert(InOrder(FindingWords), "the finding words stand in the order of FindingCode");
static_assert(InOrder(StopWords), "the stop words stand in the order of StopCode");
// Last equals the final enumerator, so the number of codes is one more: StopCode::Last is 3 and
// StopWords needs 4 rows. This works only while Last moves along with each enumerator added at the
// end.
static_assert(FindingWords.size() == static_cast<std::size_t>(FindingCode::Last) + 1,
              "each FindingCode has its word");
static_assert(StopWords.size() == static_cast<std::size_t>(StopCode::Last) + 1,
              "each StopCode has its word");

}  // namespace

// A value outside the enum, made by a cast, makes at() throw std::out_of_range rather than read
// past the table. The pointer is to a string literal, so it stays valid for the whole run.
const char* FindingWord(FindingCode code) {
  return FindingWords.at(static_cast<std::size_t>(code)).word;
}

const char* StopWord(StopCode code) {
  return StopWords.at(static_cast<std::size_t>(code)).word;
}

}  // namespace veldro
