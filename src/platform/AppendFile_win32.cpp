#include <windows.h>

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
  // handle is not inherited by the started program.
  const HANDLE file =
      ::CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailedWithLastError();
  handle_ = HeldHandle(file);
  return true;
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  ::CloseHandle(HandleOf(handle_));
  handle_ = -1;
}

}  // namespace veldro
