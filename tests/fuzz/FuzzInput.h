// Shared by the fuzz targets: the input as a read-only stream, as the
// readers get their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace veldro::fuzzing {

// A stream over a copy of the input; null for empty input, which fmemopen refuses.
inline std::FILE* OpenInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
  return ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

}  // namespace veldro::fuzzing
