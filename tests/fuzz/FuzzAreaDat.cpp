// AREA.DAT bytes through the record reader and the pairing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/AreaTables.h"
#include "load/AreaDatReader.h"
#include "load/AreaPairing.h"

#if defined(_WIN32)
#include <process.h>
#define VELDRO_PID ::_getpid()
#else
#include <unistd.h>
#define VELDRO_PID ::getpid()
#endif

// Writes the input to a file, reads it back record by record and pairs the records with five
// made-up echoes, then does the same through the byte interface. A broken rule calls abort, which
// the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldro;
  // These statics last for the whole process, while the load tables are obtained and released
  // again for each input.
  static AreaTables tables;
  static const bool ready = AllocateAreaInfo(tables);
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("veldro-fuzz-" + std::to_string(VELDRO_PID)))
          .string();
  if (!ready || AllocateLoadTables(tables) != LoadTablesOutcome::Obtained) std::abort();
  {
    // The inner scope closes the stream, so the bytes are flushed before Open reads them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A few echoes on directories a fuzzed file may well hold.
  const char* dirs[] = {"", "A", "/BBS/FILES", "C:\\FILES\\UTIL", "a"};
  std::size_t echoes = 0;
  for (const char* dir : dirs) {
    TicInfoEntry& echo = *tables.ticInfo[echoes];
    // The increment comes after the slot was chosen, so slot 0 gets T0 and slot 4 gets T4.
    echo.tag = "T" + std::to_string(echoes++);
    echo.exactDir = dir;
    echo.dir = dir;
    UpperCase(echo.dir);
  }
  // Each echo's pair as its record number and name, or "-" when it has none.
  const auto pairsOf = [echoes](const AreaPairing& pairing) {
    std::string pairs;
    for (std::size_t q = 0; q < echoes; ++q) {
      const auto paired = pairing.PairOf(q);
      pairs += paired ? std::to_string(tables.maxInfo[*paired]->recordNumber) +
                            tables.maxInfo[*paired]->name
                      : std::string("-");
      pairs += '\n';
    }
    return pairs;
  };
  AreaDatFile file;
  if (file.Open(path)) {
    AreaPairing pairing(tables, echoes);
    AreaDatRecord record;
    std::size_t visited = 0;
    while (file.Next(record)) {
      if (record.name.size() > 39 || record.path.size() > 79) std::abort();
      if (!record.hasPath && (!record.path.empty() || !record.name.empty())) std::abort();
      if (!pairing.Offer(visited++, record)) std::abort();
    }
    // Every record that starts inside the file is visited once.
    const std::size_t length = file.RecordLength();
    // Rounds up, so a cut-off last record counts: 25 bytes at length 10 give 34 / 10 = 3, and 20
    // bytes give 2.
    const std::size_t expected = size == 0 ? 0 : (size + length - 1) / length;
    if (file.Fault() == AreaDatFile::Failure::None && visited != expected) std::abort();
    // Kept as text because the second pairing works on the same tables; both texts are taken
    // without a Finish before them.
    const std::string pairs = pairsOf(pairing);
    const int paired = pairing.Finish();
    if (paired < 0 || paired > static_cast<int>(echoes)) std::abort();
    for (int i = 0; i < paired; ++i) {
      if (tables.areaInfo[static_cast<std::size_t>(i)]->name.empty()) std::abort();
    }
    // Offered as bytes, the records pair just the same.
    AreaDatFile again;
    if (!again.Open(path)) std::abort();
    AreaPairing fromBytes(tables, echoes);
    std::span<const unsigned char> bytes;
    std::size_t offered = 0;
    while (again.NextBytes(bytes)) {
      if (!fromBytes.Offer(offered++, bytes)) std::abort();
    }
    if (offered != visited || again.Fault() != file.Fault() || pairsOf(fromBytes) != pairs) {
      std::abort();
    }
  } else if (size >= AreaDatHeaderSize && file.Fault() != AreaDatFile::Failure::RecordTooShort &&
             file.Fault() != AreaDatFile::Failure::NoRecordLength) {
    std::abort();
  }
  ReleaseLoadTables(tables);
  return 0;
}
