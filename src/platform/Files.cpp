#include "platform/Files.h"

namespace veldro {

long ReadOnlyFile::Read(char* buffer, std::size_t size) {
  if (atEnd_) return 0;
  const long got = ReadSome(buffer, size);
  // For a regular file a short read happens only at its end.
  if (got < 0 || (knownRegular_ && static_cast<std::size_t>(got) < size)) atEnd_ = true;
  return got;
}

}  // namespace veldro
