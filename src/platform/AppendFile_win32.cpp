#include <windows.h>

#include <cerrno>

#include "platform/AppendFile.h"
#include "platform/Handles.h"
#include "platform/Handles_win32.h"
#include "platform/LastError_win32.h"

namespace veldro {

namespace {

class SystemSteps final : public AppendSteps {
 public:
  bool Open(const std::string& path, std::intptr_t& handle) override {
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
    handle = HeldHandle(file);
    return true;
  }

  // The handle never waited to open: there is nothing to settle.
  bool Settle(std::intptr_t) override { return true; }

  bool Write(std::intptr_t handle, std::string_view text) override {
    return WriteAll(handle, text);
  }

  std::optional<FileIdentity> Identity(std::intptr_t handle) override {
    return IdentityOfHandle(handle);
  }

  bool Close(std::intptr_t handle) override {
    return ::CloseHandle(HandleOf(handle)) || FailedWithLastError();
  }
};

}  // namespace

AppendSteps& SystemAppendSteps() {
  static SystemSteps steps;
  return steps;
}

}  // namespace veldro
