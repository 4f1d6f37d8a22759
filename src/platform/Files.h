// Reading files the way every stage needs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/ByteSource.h"

namespace veldro {

// A file read straight into the caller's buffer: one open, the reads the
// file needs, one close, and no allocation. Used for the text files that are
// read from start to end.
class ReadOnlyFile final : public ByteSource {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False (errno set) when the file cannot be opened. A directory may open,
  // but reads from it fail: ask IsDirectory where that matters.
  bool Open(const std::string& path);
  // Opens a file that should be a regular one without waiting on it: a FIFO
  // put in its place opens at once rather than hold the open until a writer
  // comes. False (errno set) when it cannot be opened; else `regular` says
  // whether it is a regular file, and anything else is closed again. A
  // regular one ends at its first short read, which saves the read that
  // would only report the end.
  bool OpenRegular(const std::string& path, bool& regular);
  // Opens a file that the directory listing reported as a regular one,
  // without waiting on it and, where the listing's word is taken, without
  // asking again: its first block is read on that word, and the type is
  // checked before a second block is read or a failed first read is
  // reported. What turns out to be no regular file then reads as ended, so
  // a FIFO put in the file's place gives at most what its writer already
  // wrote, and a device at most one block. False (errno set) when it cannot
  // be opened.
  bool OpenListedRegular(const std::string& path);
  bool IsDirectory() const;
  // Whether another process holds the open file open for writing, so that
  // what is read now may be a part of it. POSIX: a read lease, granted only
  // while no one writes the file, and then held to the close, so that no
  // writer opens it meanwhile; where no lease can be had (another owner's
  // file, a file system without leases), a file changed in the last ten
  // seconds counts as being written. Windows: whether an open of `path`
  // that shares reading only fails.
  bool BeingWritten(const std::string& path);
  // The size the file has now; none when it cannot be told.
  std::optional<std::uint64_t> Size() const;
  // Up to `size` bytes; 0 at the end of the file, -1 on a read error.
  long Read(char* buffer, std::size_t size) override;

 private:
  long ReadSome(char* buffer, std::size_t size);
  bool IsRegular() const;
  bool StillRegular();

  std::intptr_t handle_ = -1;
  bool knownRegular_ = false;
  bool typeUnchecked_ = false;  // opened on the listing's word; checked before a second read
  bool readOnce_ = false;
  bool atEnd_ = false;
};

}  // namespace veldro
