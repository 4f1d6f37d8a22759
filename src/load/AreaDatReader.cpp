#include "load/AreaDatReader.h"

#include <cerrno>
#include <cstring>

#include "base/Text.h"

namespace veldro {

namespace {

constexpr std::size_t NameOffset = 8;
constexpr std::size_t NameWidth = 40;
constexpr std::size_t PathOffset = 398;
constexpr std::size_t PathWidth = 80;
// Read in large blocks from start to end: one read serves many records.
constexpr std::size_t BlockSize = std::size_t{128} * 1024;

// A NUL-terminated field read within its stored width, so a field without
// its NUL never runs into the next one.
std::string FieldText(std::span<const unsigned char> record, std::size_t offset,
                      std::size_t width) {
  if (offset >= record.size()) return std::string();
  const char* begin = reinterpret_cast<const char*>(record.data() + offset);
  const std::size_t available = record.size() - offset;
  const std::size_t limit = width - 1 < available ? width - 1 : available;
  const void* nul = std::memchr(begin, '\0', limit);
  const std::size_t length =
      nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  return std::string(begin, length);
}

}  // namespace

std::uint16_t RecordLengthOf(std::span<const unsigned char> firstRecord) {
  return static_cast<std::uint16_t>(firstRecord[4] | (firstRecord[5] << 8));
}

AreaDatRecord ParseAreaDatRecord(std::span<const unsigned char> record) {
  AreaDatRecord parsed;
  parsed.path = FieldText(record, PathOffset, PathWidth);
  parsed.hasPath = !parsed.path.empty();
  if (parsed.hasPath) {
    parsed.name = FieldText(record, NameOffset, NameWidth);
    StripTrailingSeparator(parsed.path);
  }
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
  size_ = *size;
  if (size_ == 0) return true;
  buffer_.resize(BlockSize);
  if (!Fill(0, AreaDatHeaderSize)) return false;
  if (buffered_ < AreaDatHeaderSize) return Fail(Failure::NoRecordLength, 0);
  recordLength_ = RecordLengthOf(buffer_);
  if (recordLength_ == 0) return Fail(Failure::NoRecordLength, 0);
  if (recordLength_ < AreaDatFieldsEnd) return Fail(Failure::RecordTooShort, 0);
  return true;
}

bool AreaDatFile::Fill(std::uint64_t offset, std::size_t want) {
  const std::uint64_t end = bufferOffset_ + buffered_;
  if (offset < bufferOffset_ || offset > end) {
    if (!file_.Seek(offset)) return Fail(Failure::ReadError, errno);
    buffered_ = 0;
  } else {
    const auto keep = static_cast<std::size_t>(end - offset);
    if (keep > 0) {
      std::memmove(buffer_.data(), buffer_.data() + (offset - bufferOffset_), keep);
    }
    buffered_ = keep;
  }
  bufferOffset_ = offset;
  while (buffered_ < want) {
    const long got =
        file_.Read(reinterpret_cast<char*>(buffer_.data()) + buffered_, buffer_.size() - buffered_);
    if (got < 0) return Fail(Failure::ReadError, errno);
    if (got == 0) break;  // the file shrank while it was read
    buffered_ += static_cast<std::size_t>(got);
  }
  return true;
}

bool AreaDatFile::Next(AreaDatRecord& record) {
  if (failure_ != Failure::None || next_ >= size_) return false;
  const std::uint64_t left = size_ - next_;
  const std::size_t want =
      left < AreaDatFieldsEnd ? static_cast<std::size_t>(left) : AreaDatFieldsEnd;
  if (!Fill(next_, want)) return false;
  const std::size_t available = buffered_ < want ? buffered_ : want;
  if (available == 0) return false;
  record = ParseAreaDatRecord(std::span<const unsigned char>(buffer_.data(), available));
  next_ += recordLength_;
  return true;
}

}  // namespace veldro
