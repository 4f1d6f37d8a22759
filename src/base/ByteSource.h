// Where a reader's bytes come from: a file, or bytes a test hands it. Each
// reader reads through this one seam, so a test can make any read fail.
#pragma once

#include <cstddef>

namespace veldro {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 at the end, -1 with errno set on a
  // read error.
  virtual long Read(char* buffer, std::size_t size) = 0;
};

}  // namespace veldro
