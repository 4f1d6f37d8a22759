// Shared by the fuzz targets: the input as a read-only stream, as the
// readers get their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#include <process.h>

#include <filesystem>
#include <string>
#endif

namespace veldro::fuzzing {

// A stream over the input; null for empty input, which fmemopen refuses.
// Windows has no fmemopen: there the replay reads a temporary file.
inline std::FILE* OpenInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
#if defined(_WIN32)
  // Not tmpfile: msvcrt names those in the drive's root by a counter, which
  // two replays running at once share. "D" removes the file when closed.
  static unsigned counter = 0;
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("veldro-replay-" + std::to_string(::_getpid()) + "-" + std::to_string(++counter)))
          .string();
  std::FILE* stream = std::fopen(path.c_str(), "w+bD");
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
