#include "load/AreaDatReader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/Text.h"

namespace veldro {

namespace {

constexpr std::size_t NameOffset = 8;
constexpr std::size_t NameWidth = 40;
constexpr std::size_t PathOffset = 398;
constexpr std::size_t PathWidth = AreaDatPathChars + 1;
// Read in large blocks from start to end: one read serves many records.
constexpr std::size_t BlockSize = std::size_t{128} * 1024;
// Room before a block for the start of a record that the block before cut.
constexpr std::size_t Margin = 512;
static_assert(Margin >= AreaDatFieldsEnd);
constexpr std::size_t CacheLine = 64;

// A NUL-terminated field read within its stored width, so a field without
// its NUL never runs into the next one.
std::string_view FieldText(std::span<const unsigned char> record, std::size_t offset,
                           std::size_t width) {
  if (offset >= record.size()) return std::string_view();
  const char* begin = reinterpret_cast<const char*>(record.data() + offset);
  const std::size_t available = record.size() - offset;
  const std::size_t limit = width - 1 < available ? width - 1 : available;
  const void* nul = std::memchr(begin, '\0', limit);
  const std::size_t length =
      nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  return std::string_view(begin, length);
}

}  // namespace

std::uint16_t RecordLengthOf(std::span<const unsigned char> firstRecord) {
  return static_cast<std::uint16_t>(firstRecord[4] | (firstRecord[5] << 8));
}

std::string_view AreaDatPathOf(std::span<const unsigned char> record) {
  return WithoutTrailingSeparator(FieldText(record, PathOffset, PathWidth));
}

std::string_view AreaDatStoredPathOf(std::span<const unsigned char> record) {
  return FieldText(record, PathOffset, PathWidth);
}

// Assigned, so that a record read into again keeps its strings' room.
void ParseAreaDatRecord(std::span<const unsigned char> record, AreaDatRecord& parsed) {
  const std::string_view stored = FieldText(record, PathOffset, PathWidth);
  parsed.hasPath = !stored.empty();
  parsed.path.assign(WithoutTrailingSeparator(stored));
  parsed.name.assign(parsed.hasPath ? FieldText(record, NameOffset, NameWidth)
                                    : std::string_view());
}

AreaDatRecord ParseAreaDatRecord(std::span<const unsigned char> record) {
  AreaDatRecord parsed;
  ParseAreaDatRecord(record, parsed);
  return parsed;
}

bool AreaDatFile::Fail(Failure failure, int error) {
  failure_ = failure;
  error_ = error;
  return false;
}

bool AreaDatFile::Open(const std::string& path) {
  if (!file_.Open(path)) return Fail(Failure::CannotOpen, errno);
  if (file_.IsDirectory()) return Fail(Failure::CannotOpen, EISDIR);
  const std::optional<std::uint64_t> size = file_.Size();
  if (!size) return Fail(Failure::ReadError, errno);
  // A size of 0 is not believed: files such as those under /proc say 0 and
  // still have bytes, or fail when read. Such a file is read to its end.
  size_ = *size == 0 ? UINT64_MAX : *size;
  return Start();
}

bool AreaDatFile::OpenFrom(ByteSource& source) {
  source_ = &source;
  size_ = UINT64_MAX;
  return Start();
}

bool AreaDatFile::Start() {
  // The kernel copies a block fastest to a place aligned to a cache line.
  buffer_.resize(Margin + BlockSize + CacheLine);
  void* block = buffer_.data() + Margin;
  std::size_t space = buffer_.size() - Margin;
  std::align(CacheLine, BlockSize, block, space);
  blockStart_ = static_cast<std::size_t>(static_cast<unsigned char*>(block) - buffer_.data());
  start_ = blockStart_;
  if (!Fill(0, AreaDatHeaderSize)) return false;
  if (buffered_ == 0) {
    size_ = 0;  // empty: no records
    return true;
  }
  if (buffered_ < AreaDatHeaderSize) return Fail(Failure::NoRecordLength, 0);
  recordLength_ = RecordLengthOf(std::span(buffer_).subspan(start_));
  if (recordLength_ == 0) return Fail(Failure::NoRecordLength, 0);
  if (recordLength_ < AreaDatFieldsEnd) return Fail(Failure::RecordTooShort, 0);
  return true;
}

bool AreaDatFile::Fill(std::uint64_t offset, std::size_t want) {
  // Most records lie wholly in the block already read.
  while (offset + want > bufferOffset_ + buffered_) {
    // The file is read from start to end, with no seek: what the last block
    // holds of this record moves to just before the next block.
    const std::uint64_t end = bufferOffset_ + buffered_;
    const std::size_t keep = offset < end ? static_cast<std::size_t>(end - offset) : 0;
    if (keep > 0) {
      std::memmove(buffer_.data() + blockStart_ - keep, buffer_.data() + start_ + buffered_ - keep,
                   keep);
    }
    start_ = blockStart_ - keep;
    bufferOffset_ = end - keep;
    buffered_ = keep;
    const long got =
        source_->Read(reinterpret_cast<char*>(buffer_.data()) + blockStart_, BlockSize);
    if (got < 0) return Fail(Failure::ReadError, errno);
    if (got == 0) break;  // the end, earlier than its size said when the file shrank
    buffered_ += static_cast<std::size_t>(got);
  }
  return true;
}

bool AreaDatFile::Next(AreaDatRecord& record) {
  std::span<const unsigned char> bytes;
  if (!NextBytes(bytes)) return false;
  ParseAreaDatRecord(bytes, record);
  return true;
}

bool AreaDatFile::NextBytes(std::span<const unsigned char>& record) {
  if (failure_ != Failure::None || next_ >= size_) return false;
  const std::uint64_t left = size_ - next_;
  const std::size_t want =
      left < AreaDatFieldsEnd ? static_cast<std::size_t>(left) : AreaDatFieldsEnd;
  if (!Fill(next_, want)) return false;
  const std::uint64_t end = bufferOffset_ + buffered_;
  if (next_ >= end) return false;
  const std::uint64_t inBuffer = end - next_;
  const std::size_t available = inBuffer < want ? static_cast<std::size_t>(inBuffer) : want;
  record = std::span<const unsigned char>(
      buffer_.data() + start_ + static_cast<std::size_t>(next_ - bufferOffset_), available);
  next_ += recordLength_;
  return true;
}

}  // namespace veldro
