// Reading AREA.DAT: the name and file path of every record, in record order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteSource.h"
#include "core/Limits.h"
#include "platform/Files.h"

namespace veldro {

std::uint16_t RecordLengthOf(std::span<const unsigned char> firstRecord);

// The longest file path a record holds, in characters.
inline constexpr std::size_t AreaDatPathChars = 79;

struct AreaDatRecord {
  std::string name;      // offset 8, at most 39 characters
  std::string path;      // offset 398, at most 79 characters, one trailing separator removed
  bool hasPath = false;  // false when the stored path is empty
};

// Whether the record may pair with an echo at all: one without a path or
// without a name never does, since it would give the echo no area, where a
// later record of the same path, or the directory itself, can give one.
inline bool GivesAnArea(const AreaDatRecord& record) {
  return record.hasPath && !record.name.empty();
}

// One record's bytes; what lies past their end reads as NUL.
AreaDatRecord ParseAreaDatRecord(std::span<const unsigned char> record);
// The same into `parsed`, whose strings keep their room from record to record.
void ParseAreaDatRecord(std::span<const unsigned char> record, AreaDatRecord& parsed);
// Only the file path, as ParseAreaDatRecord gives it, with nothing copied.
std::string_view AreaDatPathOf(std::span<const unsigned char> record);
// The file path exactly as stored, its trailing separator kept: how
// veldro-check quotes it.
std::string_view AreaDatStoredPathOf(std::span<const unsigned char> record);

// AREA.DAT read from start to end, one record per call. Nothing is printed:
// a failure is kept for the caller to report.
class AreaDatFile {
 public:
  enum class Failure {
    None,
    CannotOpen,      // `Error()` says why
    NoRecordLength,  // not empty, yet too short to hold one, or a length of 0
    RecordTooShort,  // a record length below AreaDatFieldsEnd
    ReadError,       // a read failed before the end; `Error()` says why
  };

  // False when the file cannot be read as AREA.DAT: Fault() says why.
  bool Open(const std::string& path);
  // The same from bytes already opened, whose size is not known: they are
  // read to their end.
  bool OpenFrom(ByteSource& source);
  std::uint16_t RecordLength() const { return recordLength_; }

  // The next record that starts inside the file; false after the last one
  // and on a read error.
  bool Next(AreaDatRecord& record);
  // The same, as the record's bytes: at most its first AreaDatFieldsEnd,
  // which hold every field used. Valid until the next call.
  bool NextBytes(std::span<const unsigned char>& record);

  Failure Fault() const { return failure_; }
  int Error() const { return error_; }

 private:
  bool Fail(Failure failure, int error);
  bool Start();
  // Makes `want` bytes from file offset `offset` available in the buffer, or
  // as many as there are before the end; false on a read error. Offsets only
  // grow from call to call.
  bool Fill(std::uint64_t offset, std::size_t want);

  ReadOnlyFile file_;
  ByteSource* source_ = &file_;
  std::uint64_t size_ = 0;
  std::uint16_t recordLength_ = 0;
  std::uint64_t next_ = 0;  // the offset of the next record
  std::vector<unsigned char> buffer_;
  std::size_t blockStart_ = 0;      // where each block is read to
  std::size_t start_ = 0;           // where the buffered bytes begin
  std::uint64_t bufferOffset_ = 0;  // the file offset of buffer_[start_]
  std::size_t buffered_ = 0;        // bytes buffered from start_
  Failure failure_ = Failure::None;
  int error_ = 0;
};

// Hands every record of `file`, opened, to `visit(number, bytes)` in
// record order, until `visit` answers false: the one walk over AREA.DAT's
// records, for the pairing and for veldro-check. Afterwards file.Fault()
// tells a read error from the end. Answers the records visited.
template <typename Visit>
std::size_t ForEachRecord(AreaDatFile& file, Visit&& visit) {
  std::span<const unsigned char> bytes;
  std::size_t number = 0;
  while (file.NextBytes(bytes)) {
    if (!visit(number++, bytes)) break;
  }
  return number;
}

}  // namespace veldro
