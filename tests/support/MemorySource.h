// Bytes in memory as a source for the readers, at most `step` bytes a read,
// so tests and fuzz targets can reach every refill boundary; a source can be
// told to fail its Nth read, as a disk that gives EIO does.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/ByteSource.h"

namespace veldro::testing {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t step = 1 << 20)
      : bytes_(bytes), step_(step) {}
  // Read number `failingRead` (from 1) and every one after it fail with `error`.
  MemorySource(std::string_view bytes, std::size_t step, int failingRead, int error)
      : bytes_(bytes), step_(step), failingRead_(failingRead), error_(error) {}

  long Read(char* buffer, std::size_t size) override {
    if (failingRead_ > 0 && ++reads_ >= failingRead_) {
      errno = error_;
      return -1;
    }
    std::size_t n = bytes_.size() - offset_;
    if (n > size) n = size;
    if (n > step_) n = step_;
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
  std::size_t offset_ = 0;
  int failingRead_ = 0;
  int error_ = 0;
  int reads_ = 0;
};

}  // namespace veldro::testing
