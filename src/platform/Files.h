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

std::optional<std::uint64_t> FileSizeOf(std::FILE* stream);
bool SeekFile(std::FILE* stream, std::uint64_t offset);

}  // namespace veldro
