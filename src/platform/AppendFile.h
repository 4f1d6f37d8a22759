// A file that lines are appended to, such as the activity log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace veldro {

// Each line goes out in one write on a descriptor (Windows: a handle) opened
// for appending, so runs that share the file never interleave inside a line.
// Line ends are stored in the platform's text form: "\r\n" on Windows.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Created when missing, earlier content kept. False (errno set) when it
  // cannot be opened for writing: a directory, a symbolic link as the last
  // part of the path (Windows: a reparse point), a FIFO that nobody reads.
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != -1; }
  // `text` ends in "\n"; false when it was not written whole.
  bool Write(std::string_view text);
  std::optional<FileIdentity> Identity() const;
  // False (errno set) when the system reports an error in closing.
  bool Close();

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace veldro
