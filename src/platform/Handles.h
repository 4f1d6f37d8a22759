// What the platform's halves share about open files, held as descriptors
// (Windows: handles) in a std::intptr_t. Not for the layers above.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/FileIdentity.h"

namespace veldro {

// All of `text`, its "\n" line ends in the platform's text form, in one
// write unless the system takes less (a full disk, a size limit): then the
// rest is tried again. False (errno set) when it could not all be written.
bool WriteAll(std::intptr_t handle, std::string_view text);

// The identity of the open file; none when it cannot be told.
std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle);

}  // namespace veldro
