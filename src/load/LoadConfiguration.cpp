#include "load/LoadConfiguration.h"

#include <cstdio>

#include "core/AreaTables.h"
#include "core/Log.h"
#include "load/AreaDatReader.h"
#include "load/AreaPairing.h"
#include "load/TicCfgReader.h"

namespace veldro {

namespace {

[[noreturn]] void MaxInfoOutOfMemory() {
  std::fputs("Out of memory!\n", stderr);
  LogLine("Out of Memory! MaxInfo[]\n");
  Terminate(255);
}

[[noreturn]] void AreaDatUnreadable() {
  LogLine("Unable to open AREA.DAT!\n");
  std::fputs("Error: Unable to open AREA.DAT\n", stderr);
  Terminate(1);
}

void ObtainLoadTables() {
  switch (AllocateLoadTables()) {
    case LoadTablesOutcome::Obtained:
      return;
    case LoadTablesOutcome::TicInfoShort:
      LogLine("Out of Memory! TicInfo[]\n");
      std::fputs("Out of memory!\n", stderr);
      Terminate(255);
    case LoadTablesOutcome::MaxInfoShort:
      MaxInfoOutOfMemory();
  }
}

// The first half: TIC.CFG into TicInfo. False for a line in error, which
// ends loading with no areas.
bool ReadEchoes(const std::string& path, std::size_t& echoes) {
  const TicCfgResult result = ReadTicCfg(path);
  if (result.outcome == TicCfgResult::Outcome::CannotOpen) {
    LogLine("Unable to open %s! TicInfo[]\n", path.c_str());
    std::fprintf(stderr, "Error opening %s!\n", path.c_str());
    Terminate(255);
  }
  std::fprintf(stderr, "\nReading %s . . .\n", path.c_str());
  switch (result.outcome) {
    case TicCfgResult::Outcome::LineInError:
      LogLine("Error in TIC.CFG line %d!\n", result.lineNumber);
      std::fprintf(stderr, "\nError in TIC.CFG line %d", result.lineNumber);
      return false;
    case TicCfgResult::Outcome::TooManyAreas:
      LogLine("Error: Max number of Areas reached!\n");
      std::fputs("Error: Maximum number of AREAS reached!  Aborting...\n", stderr);
      Terminate(1);
    default:
      echoes = result.echoes;
      return true;
  }
}

}  // namespace

bool LoadConfiguration(const RunSettings& settings) {
  ObtainLoadTables();
  std::size_t echoes = 0;
  areaCount = 0;
  // A line in error ends loading: AREA.DAT is not read and no area pairs.
  if (!ReadEchoes(settings.ticCfgPath, echoes)) return false;

  AreaDatFile areaDat;
  if (!areaDat.Open(settings.areaDatPath)) AreaDatUnreadable();
  AreaPairing pairing(echoes);
  std::span<const unsigned char> record;
  for (std::size_t recordNumber = 0; areaDat.NextBytes(record); ++recordNumber) {
    if (!pairing.Offer(recordNumber, record)) MaxInfoOutOfMemory();
  }
  if (areaDat.Fault() != AreaDatFile::Failure::None) AreaDatUnreadable();
  areaCount = pairing.Finish();
  ReleaseLoadTables();
  return true;
}

}  // namespace veldro
