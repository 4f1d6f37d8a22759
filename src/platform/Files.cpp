#include "platform/Files.h"

namespace veldro {

bool CloseFile(FileHandle& file) {
  std::FILE* stream = file.release();
  if (stream == nullptr) return false;
  const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  return std::fclose(stream) == 0 && written;
}

long ReadOnlyFile::Read(char* buffer, std::size_t size) {
  if (atEnd_) return 0;
  const long got = ReadSome(buffer, size);
  // For a regular file a short read happens only at its end.
  if (got < 0 || (knownRegular_ && static_cast<std::size_t>(got) < size)) atEnd_ = true;
  return got;
}

}  // namespace veldro
