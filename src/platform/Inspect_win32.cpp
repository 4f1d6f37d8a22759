#include <windows.h>
// io.h after windows.h: _access.
#include <io.h>

#include <cerrno>

#include "platform/Handles.h"
#include "platform/Handles_win32.h"
#include "platform/Inspect.h"

namespace veldro {

const bool ReadOnlyAttributeBarsWrites = true;

PathFacts InspectPath(const std::string& path) {
  PathFacts facts;
  const DWORD attributes =
      path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    facts.error = error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return facts;
  }
  facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory
               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? PathKind::Other
                                                            : PathKind::File;
  // Backup semantics let a directory be opened; no access is asked for, and
  // every kind of sharing is allowed, so no other program is hindered.
  HANDLE handle =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    if (const auto identity = IdentityOfHandle(HeldHandle(handle))) {
      facts.known = true;
      facts.identity = *identity;
    }
    ::CloseHandle(handle);
  }
  return facts;
}

// Windows tells access by ACLs that _access does not read: it sees only the
// read-only attribute, so these answer what a plain user would usually find.
bool MayRead(const std::string& path) {
  return ::_access(path.c_str(), 4) == 0;
}

bool MayWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The read-only attribute of a directory does not keep files out of it.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

OthersWrite WhoElseMayWrite(const std::string&) {
  return OthersWrite{};
}

std::string UserName(unsigned long) {
  return std::string();
}

std::string GroupName(unsigned long) {
  return std::string();
}

unsigned long RunningUser() {
  return 0;
}

unsigned long RunningGroup() {
  return 0;
}

ReplaceBar WhatBarsReplacing(const std::string&) {
  return ReplaceBar::None;
}

OthersWrite WhoElseMayChangeLink(const std::string&) {
  return OthersWrite{};
}

std::string SpellingInAnotherCase(const std::string&) {
  return std::string();
}

}  // namespace veldro
