/*
 * Identifies files by asking an open handle: a path is opened just long enough for
 * IdentityOfHandle to query it, while standard input's own handle is queried as it is. Links are
 * told from the attributes alone, with no open.
 */
#include <io.h>
#include <windows.h>

#include "platform/FileIdentity.h"
#include "platform/Handles.h"
#include "platform/Handles_win32.h"

namespace veldro {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // Only the file's attributes are read, whoever holds it open. A
  // directory opens only with backup semantics.
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(HeldHandle(file));
  ::CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> IdentityOfStandardInput() {
  // The handle still belongs to descriptor 0, so unlike the one in IdentityOf it is not closed
  // here.
  return IdentityOfHandle(::_get_osfhandle(0));
}

bool NamesALink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace veldro
