// Looking at paths on disk without opening, creating or changing anything:
// what a setup check needs to say why a path will or will not serve.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileIdentity.h"

namespace veldro {

enum class PathKind { Missing, Directory, File, Other };
// What a path of kind Other is: what a read or a write of it would meet.
enum class OtherKind {
  Fifo,        // a read waits for a writer, a write for a reader
  Device,      // a device: what a read gives is the device's own (/dev/zero: no end)
  NullDevice,  // the null device: reads nothing, takes every write
  Socket,      // cannot be opened as a file
};

struct PathFacts {
  PathKind kind = PathKind::Missing;
  OtherKind other = OtherKind::Device;  // Other: which
  int error = 0;                        // Missing: why (ENOENT, EACCES, ...)
  bool known = false;                   // `identity` was told
  FileIdentity identity;                // links followed
};

PathFacts InspectPath(const std::string& path);

// Whether this user may read the file, or list and open the files of the
// directory.
bool MayRead(const std::string& path);
// Whether this user may write the file, or create files in the directory.
bool MayWrite(const std::string& path);
// What keeps this user from writing a file: on Windows its read-only
// attribute (attrib -r clears it), on POSIX its mode bits and owner.
extern const bool ReadOnlyAttributeBarsWrites;

// Who else may write a file or directory.
struct OthersWrite {
  bool known = false;     // false where the system cannot tell (Windows ACLs)
  bool everyone = false;  // every user of the system
  bool group = false;     // the members of its group
  bool sticky = false;    // a folder whose files only their owners may rename or remove
  // Its owner, when that is neither the running user nor root: who may
  // change its mode, and so write it.
  bool otherOwner = false;
  unsigned long owner = 0;  // the owner's user number
  unsigned long groupNumber = 0;
};
OthersWrite WhoElseMayWrite(const std::string& path);
// The same for a symbolic link itself, not followed: its owner may point it
// elsewhere (POSIX; nothing known on Windows).
OthersWrite WhoElseMayChangeLink(const std::string& path);

// What keeps a rename over `path`, or its removal, from succeeding though
// this user may write its folder (POSIX): the file is immutable or
// append-only, its folder is append-only, or the folder's sticky bit keeps
// the file for its owner and the folder's. Each makes the step fail with EPERM.
enum class ReplaceBar { None, Immutable, AppendOnly, FolderAppendOnly, StickyFolder };
ReplaceBar WhatBarsReplacing(const std::string& path);

// The name of user `user` or of group `group` as the system's own lists
// give it (POSIX: /etc/passwd, /etc/group); empty when it has none.
std::string UserName(unsigned long user);
std::string GroupName(unsigned long group);

// The user and group this process runs as (POSIX; 0 on Windows).
unsigned long RunningUser();
unsigned long RunningGroup();

// Where file names keep their case: `path` with the letter case of each
// component that exists on disk in another case, when that makes a path that
// exists; else empty. Where names ignore case, always empty.
std::string SpellingInAnotherCase(const std::string& path);

}  // namespace veldro
