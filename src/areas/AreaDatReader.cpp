/*
 * Turns AREA.DAT into MaxInfo entries, one per record, for PairAreas to match by path. ReadAreaDat
 * opens the file and takes its size; ReadAreaDatRecords gets the record length from the first
 * record, then steps through the file by that length, parsing each record into the entry of the
 * same number. A file that cannot be read ends the run.
 */
#include <cstdio>
#include <cstring>

#include "areas/AreaTables.h"
#include "areas/LoadConfiguration.h"
#include "areas/Text.h"
#include "platform/Files.h"
#include "run/ActivityLog.h"

namespace veldro {

namespace {

constexpr std::size_t NameOffset = 8;
constexpr std::size_t NameWidth = 40;
constexpr std::size_t PathOffset = 398;
constexpr std::size_t PathWidth = 80;

// A NUL-terminated field read within its stored width, so a field without
// its NUL never runs into the next one.
std::string FieldText(const AreaDatBuffer& record, std::size_t offset, std::size_t width) {
  const char* begin = reinterpret_cast<const char*>(record.data() + offset);
  const std::size_t limit = width - 1;
  const void* nul = std::memchr(begin, '\0', limit);
  const std::size_t length =
      nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  return std::string(begin, length);
}

[[noreturn]] void AreaDatUnreadable() {
  LogLine("# %s VLDR Unable to open AREA.DAT!\n");
  std::fputs("Error: Unable to open AREA.DAT\n", stderr);
  Terminate(1);
}

}  // namespace

std::uint16_t RecordLengthOf(const AreaDatBuffer& firstRecord) {
  // Low byte first: bytes 0x60 0x04 give 0x0460, or 1120.
  return static_cast<std::uint16_t>(firstRecord[4] | (firstRecord[5] << 8));
}

AreaDatRecord ParseAreaDatRecord(const AreaDatBuffer& record) {
  AreaDatRecord parsed;
  parsed.path = FieldText(record, PathOffset, PathWidth);
  parsed.hasPath = !parsed.path.empty();
  // PairAreas skips a record without a path, so its name is left empty.
  if (parsed.hasPath) {
    parsed.name = FieldText(record, NameOffset, NameWidth);
    NormaliseDirectory(parsed.path);
  }
  return parsed;
}

bool ReadAreaDatRecords(std::FILE* file, std::uint64_t fileSize, std::size_t& visited) {
  visited = 0;
  if (fileSize == 0) return true;
  AreaDatBuffer record{};
  if (fileSize < AreaDatHeaderSize || !SeekFile(file, 0) ||
      std::fread(record.data(), 1, record.size(), file) < AreaDatHeaderSize) {
    return false;
  }
  const std::uint64_t recordLength = RecordLengthOf(record);
  // A step of 0 would keep the loop below at offset 0 forever.
  if (recordLength == 0) return false;

  // Every record that starts inside the file is visited once; each read gets
  // a cleared buffer, so a short last record never shows an earlier one's bytes.
  for (std::uint64_t offset = 0; offset < fileSize; offset += recordLength, ++visited) {
    record.fill(0);
    // After a failed seek the record stays zeroed: it still takes its number but has no path.
    if (SeekFile(file, offset)) {
      (void)std::fread(record.data(), 1, record.size(), file);
    }
    AreaDatRecord parsed = ParseAreaDatRecord(record);
    EnsureMaxInfoEntry(visited);
    MaxInfoEntry& entry = *MaxInfo[visited];
    entry.hasPath = parsed.hasPath;
    entry.name = std::move(parsed.name);
    entry.path = std::move(parsed.path);
  }
  return true;
}

std::size_t ReadAreaDat(const std::string& path) {
  FileHandle file = OpenFile(path, FileMode::ReadBinary);
  if (!file) AreaDatUnreadable();
  std::size_t visited = 0;
  const std::optional<std::uint64_t> fileSize = FileSizeOf(file.get());
  if (!fileSize || !ReadAreaDatRecords(file.get(), *fileSize, visited)) AreaDatUnreadable();
  return visited;
}

}  // namespace veldro
