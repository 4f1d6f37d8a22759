// Which file a name stands for: two names of one file (a second path, a
// hard link, a different spelling of its case) have one identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veldro {

struct FileIdentity {
  std::uint64_t device = 0;  // POSIX: st_dev; Windows: the volume's serial number
  std::uint64_t file = 0;    // POSIX: st_ino; Windows: the file index
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` names, links followed; none when there is
// no such file or it cannot be told.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The identity of the file standard input reads; none when it cannot be
// told (a closed descriptor, a console).
std::optional<FileIdentity> IdentityOfStandardInput();

// Whether the last part of `path` is a symbolic link (Windows: a reparse
// point, a link or junction), which is looked at itself, not followed.
bool NamesALink(const std::string& path);

}  // namespace veldro
