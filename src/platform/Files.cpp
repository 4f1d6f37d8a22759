#include "platform/Files.h"

#include <cerrno>

namespace veldro {

long ReadOnlyFile::Read(char* buffer, std::size_t size) {
  if (atEnd_) return 0;
  if (typeUnchecked_ && readOnce_ && !StillRegular()) return 0;
  const long got = ReadSome(buffer, size);
  readOnce_ = true;
  // A directory, or a FIFO whose writer has written nothing yet, put in the
  // file's place fails its read: that is the end of what is no file.
  if (got < 0 && typeUnchecked_ && !StillRegular()) return 0;
  // For a regular file a short read happens only at its end.
  if (got < 0 || (knownRegular_ && static_cast<std::size_t>(got) < size)) atEnd_ = true;
  return got;
}

// The type the listing gave, checked once; a read error's errno is kept.
bool ReadOnlyFile::StillRegular() {
  typeUnchecked_ = false;
  const int cause = errno;
  const bool regular = IsRegular();
  errno = cause;
  if (!regular) atEnd_ = true;
  return regular;
}

}  // namespace veldro
