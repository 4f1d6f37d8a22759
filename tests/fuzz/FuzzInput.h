// Shared by the fuzz targets: the input as a read-only stream, as the
// readers get their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace veldro::fuzzing {

// A stream over the input; null for empty input, which fmemopen refuses.
// Windows has no fmemopen: there the replay reads a temporary file.
inline std::FILE* OpenInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
#if defined(_WIN32)
  std::FILE* stream = std::tmpfile();
  if (stream != nullptr) {
    std::fwrite(data, 1, size, stream);
    std::rewind(stream);
  }
  return stream;
#else
  return ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
#endif
}

}  // namespace veldro::fuzzing
