/*
 * Reads files through a C runtime descriptor kept in handle_, opened in binary mode so that line
 * ends and Ctrl-Z come through as plain bytes. The opens let other programs go on reading and
 * writing, so BeingWritten needs a second, stricter open by path to notice a writer. The type is
 * checked at the open itself, which leaves ReadOnlyFile::Read no later check to make.
 */
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/Files.h"

namespace veldro {

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::_close(static_cast<int>(handle_));
}

bool ReadOnlyFile::Open(const std::string& path) {
  int fd = -1;
  if (::_sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0)
    return false;
  handle_ = fd;
  return true;
}

bool ReadOnlyFile::BeingWritten(const std::string& path) {
  // This open clashes with any handle that has write access. The object's own descriptor only
  // reads and shares everything, so it does not cause a clash itself.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Other failures, such as a missing file, say nothing about a writer and give false.
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(file);
  return false;
}

bool ReadOnlyFile::OpenRegular(const std::string& path, bool& regular) {
  int fd = -1;
  if (::_sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0) {
    // Windows opens no directory this way: one is there, but it is no file.
    struct _stat64 info {};
    // _stat64 sets errno when it fails, so the cause of the failed open is kept and put back for
    // the caller.
    const int cause = errno;
    regular = false;
    if (::_stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR) != 0) return true;
    errno = cause;
    return false;
  }
  handle_ = fd;
  regular = IsRegular();
  if (!regular) {
    ::_close(fd);
    handle_ = -1;
    return true;
  }
  knownRegular_ = true;
  return true;
}

// The listing's word is not taken here: the open checks, as OpenRegular's does.
bool ReadOnlyFile::OpenListedRegular(const std::string& path) {
  bool regular = false;
  if (!OpenRegular(path, regular)) return false;
  // OpenRegular has already closed what is no regular file. With atEnd_ set, Read answers 0 and
  // does not touch the handle_ of -1.
  atEnd_ = !regular;
  return true;
}

bool ReadOnlyFile::IsRegular() const {
  struct _stat64 info {};
  return ::_fstat64(static_cast<int>(handle_), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool ReadOnlyFile::IsDirectory() const {
  struct _stat64 info {};
  return ::_fstat64(static_cast<int>(handle_), &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

long ReadOnlyFile::ReadSome(char* buffer, std::size_t size) {
  const unsigned int request = size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<unsigned int>(size);
  return ::_read(static_cast<int>(handle_), buffer, request);
}

std::optional<std::uint64_t> ReadOnlyFile::Size() const {
  const __int64 size = ::_filelengthi64(static_cast<int>(handle_));
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

}  // namespace veldro
