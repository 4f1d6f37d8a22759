#include "platform/Files.h"

namespace veldro {

bool CloseFile(FileHandle& file) {
  std::FILE* stream = file.release();
  if (stream == nullptr) return false;
  const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  return std::fclose(stream) == 0 && written;
}

}  // namespace veldro
