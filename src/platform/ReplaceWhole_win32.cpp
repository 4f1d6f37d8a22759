#include <windows.h>

#include <cerrno>

#include "platform/Handles.h"
#include "platform/Handles_win32.h"
#include "platform/LastError_win32.h"
#include "platform/ReplaceWhole.h"

namespace veldro {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file on a disk that is neither a directory nor a reparse point (a
// symbolic link or junction, whose target is not followed): what a batch
// file may be. A device such as NUL or CON is no disk file.
bool IsRegular(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
  constexpr DWORD excluded =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return ::GetFileType(file) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & excluded) == 0;
}

class SystemSteps final : public ReplaceSteps {
 public:
  bool Inspect(const std::string& path, ExistingFile& existing) override {
    existing.kind = ExistingFile::Kind::Missing;
    const HANDLE file =
        ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return true;
      return FailedWithLastError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool regular = IsRegular(file, information);
    ::CloseHandle(file);
    existing.kind = regular ? ExistingFile::Kind::Regular : ExistingFile::Kind::Other;
    existing.identity = IdentityFromInformation(information);
    return true;
  }

  bool CreateBeside(const std::string& path, std::string& newPath, std::intptr_t& handle) override {
    // CREATE_NEW fails on any name that is taken, a link included: try
    // other names until one is free.
    const unsigned seed = ::GetCurrentProcessId() ^ ::GetTickCount();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      newPath = path + "." + std::to_string((seed + attempt * 7919u) % 1000000u);
      const HANDLE file = ::CreateFileA(newPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        handle = HeldHandle(file);
        return true;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS) return FailedWithLastError();
    }
    errno = EEXIST;
    return false;
  }

  bool OpenInPlace(const std::string& path, const FileIdentity& identity,
                   std::intptr_t& handle) override {
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailedWithLastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!IsRegular(file, information) || !(IdentityFromInformation(information) == identity)) {
      ::CloseHandle(file);
      errno = EAGAIN;  // not the file that was looked at
      return false;
    }
    handle = HeldHandle(file);
    return true;
  }

  // The range from 0 to the largest offset covers the file whatever it grows to.
  bool Lock(std::intptr_t handle) override {
    OVERLAPPED start{};
    return ::LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start) ||
           FailedWithLastError();
  }

  void Unlock(std::intptr_t handle) override {
    OVERLAPPED start{};
    ::UnlockFileEx(HandleOf(handle), 0, MAXDWORD, MAXDWORD, &start);
  }

  // SetEndOfFile ends the file at the file pointer, where the writing ended.
  bool Cut(std::intptr_t handle) override {
    return ::SetEndOfFile(HandleOf(handle)) || FailedWithLastError();
  }

  bool Write(std::intptr_t handle, std::string_view text) override {
    return WriteAll(handle, text);
  }

  bool Flush(std::intptr_t handle) override {
    return ::FlushFileBuffers(HandleOf(handle)) || FailedWithLastError();
  }

  // Windows files carry no permission bits: the new file takes the access
  // its folder hands on, as a file created there does.
  bool SetPermissions(std::intptr_t, unsigned) override { return true; }

  bool Close(std::intptr_t handle) override {
    return ::CloseHandle(HandleOf(handle)) || FailedWithLastError();
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::MoveFileExA(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           FailedWithLastError();
  }

  void Remove(const std::string& path) override { ::DeleteFileA(path.c_str()); }
};

}  // namespace

ReplaceSteps& SystemReplaceSteps() {
  static SystemSteps steps;
  return steps;
}

}  // namespace veldro
