// The file steps of the post-session kit's queue: each one a single system
// call where the system has one, so that a stop or a power loss between two
// of them leaves every file in one folder or the other, never in neither.
// Each that returns an int returns 0 or the errno value of the failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace veldro {

// The kit's lock: held on an open file for as long as the object lives, and
// released by the system when the process ends in any way, so no lock is
// ever left behind by a run that died (POSIX: flock; Windows: LockFileEx).
class KitLock {
 public:
  KitLock() = default;
  ~KitLock();
  KitLock(const KitLock&) = delete;
  KitLock& operator=(const KitLock&) = delete;
  // Opens `path` (created when missing, never through a link) and waits at
  // most `waitSeconds` for the lock, asking `giveUp` between tries. 0: held;
  // EWOULDBLOCK: another process held it all the while; else why the file
  // could not be opened.
  int Take(const std::string& path, unsigned waitSeconds, const std::function<bool()>& giveUp);

 private:
  std::intptr_t handle_ = -1;
};

// What a name in one of the kit's folders is, the name itself looked at
// and never a link's target.
struct EntryFacts {
  bool exists = false;
  bool regular = false;
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  std::uint32_t links = 0;    // names the file has
};
EntryFacts LookAtEntry(const std::string& path);

// `folder` as a folder of the kit's own: made when missing (POSIX: 0700), and
// then a directory, not a link. EEXIST: the name is taken by something else.
int MakeOwnFolder(const std::string& folder);

// A second name `to` for the file `from`: a hard link, else (another file
// system, a system without links) a copy of it written whole under `to`
// with its time of change, created exclusively. EEXIST: `to` is taken.
// `copied` says which was made.
int LinkOrCopy(const std::string& from, const std::string& to, bool& copied);

// `from` renamed to `to`, which must not exist: EEXIST when it does, so no
// file is ever replaced. Both lie on one file system.
int MoveNoReplace(const std::string& from, const std::string& to);

int RemoveEntry(const std::string& path);

// `first` and `second`, two folders on one file system, trade places in
// one step, so that each name always names a folder: a processor writing
// into the one never finds it missing. Each name keeps its mode. EPERM for
// folders of another owner or group than each other's; ENOTSUP (or EXDEV,
// EINVAL) where the system has no such step.
int ExchangeFolders(const std::string& first, const std::string& second);

// Every name in `folder` but . and .., folders and hidden files among them;
// `error` says why it could not be read to its end, 0 when it was.
std::vector<std::string> NamesIn(const std::string& folder, int& error);

// Watches folders for files that arrive in them (created, linked or
// renamed into them) while it lives, and hands each name to `arrived` on a
// thread of its own, as soon as the system tells. Watching is best effort:
// Watching() is false where the system cannot watch a folder.
class FolderWatch {
 public:
  FolderWatch(const std::vector<std::string>& folders,
              std::function<void(std::size_t folder, const std::string& name)> arrived);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool Watching() const;
  // Hands on what the system has told so far and stops watching.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The kit's defaults, where the platform's layout differs: one value for
// each of the kit's settings, in the order of its list, and the
// configuration file read when VELDRO_CONF names none.
extern const char* const KitDefaultValues[13];
extern const char KitDefaultConf[];
// Where in that list the log's path and the work folder stand (VELDRO_LOG,
// VELDRO_WORK): veldro-check names them as the folders of VELDRO's own.
inline constexpr int KitDefaultLog = 6;
inline constexpr int KitDefaultWork = 7;

// The separator of a list of folders in one setting, as in PATH: ':' on
// POSIX, ';' on Windows.
extern const char FolderListSeparator;

}  // namespace veldro
