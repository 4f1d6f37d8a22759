// What the Windows halves share about handles: a HANDLE as the
// std::intptr_t that Handles.h holds it in, and back, and the identity
// that GetFileInformationByHandle tells.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/FileIdentity.h"

namespace veldro {

inline std::intptr_t HeldHandle(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

inline HANDLE HandleOf(std::intptr_t handle) {
  // A HANDLE is a number the system hands out, never memory read through
  // it, so the optimizer loses nothing by this cast.
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

inline FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace veldro
