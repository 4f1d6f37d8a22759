#include <windows.h>

#include <cerrno>

#include "platform/AppendFile.h"
#include "platform/Handles_win32.h"
#include "platform/LastError_win32.h"

namespace veldro {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(const std::string& path) {
  Close();
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
  // of the file as it is then. FILE_READ_ATTRIBUTES lets Identity ask which
  // file it is. Other programs may read, write and delete it meanwhile; the
  // handle is not inherited by the started program. A reparse point (a
  // symbolic link or junction) is opened as itself, not followed, and refused.
  const HANDLE file =
      ::CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailedWithLastError();
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::CloseHandle(file);
    errno = ELOOP;
    return false;
  }
  handle_ = HeldHandle(file);
  return true;
}

bool AppendFile::Close() {
  if (!IsOpen()) return true;
  const HANDLE file = HandleOf(handle_);
  handle_ = -1;
  return ::CloseHandle(file) || FailedWithLastError();
}

}  // namespace veldro
