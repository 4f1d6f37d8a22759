// Bytes in memory as a source for ChunkReader, at most `step` bytes a read,
// so tests and fuzz targets can reach every refill boundary.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace veldro::testing {

class MemorySource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t step = 1 << 20)
      : bytes_(bytes), step_(step) {}
  long Read(char* buffer, std::size_t size) {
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
};

}  // namespace veldro::testing
