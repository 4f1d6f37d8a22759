// Opening, seeking and closing files the way every stage needs them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace veldro {

enum class FileMode {
  ReadBinary,  // bytes as stored; other programs may read and write the file meanwhile
  AppendText,  // created when missing, earlier content kept; line ends in the platform's form
  WriteText,   // created, or emptied when it exists; line ends in the platform's form
};

struct FileCloser {
  void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Fails (empty handle, errno set) on a directory in every mode, as on the
// systems the file formats come from.
FileHandle OpenFile(const std::string& path, FileMode mode);

// Flushes and closes; false when anything written to the stream was lost.
bool CloseFile(FileHandle& file);

// A file read straight into the caller's buffer: one open, the reads the
// file needs, one close, and no allocation. Used for the text files that are
// read from start to end.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False (errno set) when the file cannot be opened. A directory may open,
  // but reads from it fail: ask IsDirectory where that matters.
  bool Open(const std::string& path);
  // Opens a file that should be a regular one without waiting on it: a FIFO
  // put in its place opens at once rather than hold the open until a writer
  // comes. False (errno set) when it cannot be opened; else `regular` says
  // whether it is a regular file, and anything else is closed again. A
  // regular one ends at its first short read, as KnownRegular says.
  bool OpenRegular(const std::string& path, bool& regular);
  bool IsDirectory() const;
  // Tells that the file is a regular one (the directory search said so): a
  // read that delivers less than was asked then marks its end, which saves
  // the read that would only report it.
  void KnownRegular() { knownRegular_ = true; }
  // The size the file has now; none when it cannot be told.
  std::optional<std::uint64_t> Size() const;
  // The next read starts at `offset`; false when the file cannot seek there.
  bool Seek(std::uint64_t offset);
  // Up to `size` bytes; 0 at the end of the file, -1 on a read error.
  long Read(char* buffer, std::size_t size);

 private:
  long ReadSome(char* buffer, std::size_t size);

  std::intptr_t handle_ = -1;
  bool knownRegular_ = false;
  bool atEnd_ = false;
};

}  // namespace veldro
