/*
 * Writes text to a Windows handle and tells which file a handle has open. The caller keeps the
 * handle: neither function closes it.
 */
#include "platform/Handles_win32.h"

#include <windows.h>

#include <string>

#include "platform/Handles.h"
#include "platform/LastError_win32.h"
#include "platform/TextForm.h"

namespace veldro {

bool WriteAll(std::intptr_t handle, std::string_view text) {
  const std::string stored = InTextForm(text);
  std::string_view rest = stored;
  while (!rest.empty()) {
    // WriteFile takes a 32-bit count, so a longer text goes in pieces of at most 1 GiB: 2.5 GiB
    // takes three writes when each is taken whole.
    const DWORD request = rest.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest.size());
    DWORD wrote = 0;
    if (!::WriteFile(HandleOf(handle), rest.data(), request, &wrote, nullptr)) {
      return FailedWithLastError();
    }
    // A write that succeeds but takes nothing would leave `rest` as it was and the loop without an
    // end, so it counts as a failure.
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    rest.remove_prefix(wrote);
  }
  return true;
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(HandleOf(handle), &information)) {
    return std::nullopt;
  }
  return IdentityFromInformation(information);
}

}  // namespace veldro
