// A file that lines are appended to, such as the activity log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace veldro {

// The system calls an append file makes, behind an interface so that a
// dry run asks the very same open what it would do, without opening. Each
// that returns a bool returns false with errno set.
class AppendSteps {
 public:
  virtual ~AppendSteps() = default;
  // `path` opened for appending, created when missing, without waiting: a
  // directory, a symbolic link as the last part (Windows: a reparse point)
  // and a FIFO that nobody reads fail.
  virtual bool Open(const std::string& path, std::intptr_t& handle) = 0;
  // From here on the writes wait as usual.
  virtual bool Settle(std::intptr_t handle) = 0;
  virtual bool Write(std::intptr_t handle, std::string_view text) = 0;
  virtual std::optional<FileIdentity> Identity(std::intptr_t handle) = 0;
  virtual bool Close(std::intptr_t handle) = 0;
};

// The steps as the system takes them.
AppendSteps& SystemAppendSteps();

// Each line goes out in one write on a descriptor (Windows: a handle) opened
// for appending, so runs that share the file never interleave inside a line.
// Line ends are stored in the platform's text form: "\r\n" on Windows.
class AppendFile {
 public:
  explicit AppendFile(AppendSteps& steps = SystemAppendSteps()) : steps_(steps) {}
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
  AppendSteps& steps_;
  std::intptr_t handle_ = -1;
};

}  // namespace veldro
