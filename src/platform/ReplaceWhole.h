// Replacing a file whole, such as the batch file that a script runs next:
// whoever reads the path sees the old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace veldro {

// What a path names before it is replaced, a link not followed.
struct ExistingFile {
  enum class Kind {
    Missing,
    Regular,
    Other,  // a symbolic link, FIFO, device or directory
  };
  Kind kind = Kind::Missing;
  FileIdentity identity;
  unsigned permissions = 0;  // the permission bits (POSIX; 0777 at most)
};

// The system calls a replacement makes, one per step, behind an interface
// so that a test can make any one of them fail. Each one that returns a
// bool returns false with errno set.
class ReplaceSteps {
 public:
  virtual ~ReplaceSteps() = default;
  virtual bool Inspect(const std::string& path, ExistingFile& existing) = 0;
  // A new file in the folder of `path`, created exclusively under a name of
  // its own, which goes to `newPath`.
  virtual bool CreateBeside(const std::string& path, std::string& newPath,
                            std::intptr_t& handle) = 0;
  // `path` itself, opened for writing without following a link and checked
  // to be still the regular file `identity`; what it holds stays for now.
  virtual bool OpenInPlace(const std::string& path, const FileIdentity& identity,
                           std::intptr_t& handle) = 0;
  // The whole file locked for this process alone, waiting while another
  // holds it (POSIX: flock LOCK_EX; Windows: LockFileEx); Unlock ends it.
  virtual bool Lock(std::intptr_t handle) = 0;
  virtual void Unlock(std::intptr_t handle) = 0;
  // The file ends where the writing ended.
  virtual bool Cut(std::intptr_t handle) = 0;
  // All of `text`, its "\n" line ends in the platform's text form.
  virtual bool Write(std::intptr_t handle, std::string_view text) = 0;
  // What was written, to the disk.
  virtual bool Flush(std::intptr_t handle) = 0;
  // `permissions` less the umask (Windows files have no permission bits).
  virtual bool SetPermissions(std::intptr_t handle, unsigned permissions) = 0;
  virtual bool Close(std::intptr_t handle) = 0;
  // `from` takes the place of `to` in one step, and the change goes to the disk.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// The steps as the system takes them.
ReplaceSteps& SystemReplaceSteps();

struct ReplaceOutcome {
  enum class Kind {
    Replaced,          // a new file took the path
    RewrittenInPlace,  // the folder takes no new file: the file itself was emptied and written
    NotRegular,        // a link, FIFO, device or directory: left alone
    IsAnInput,         // one of the files that must not be written: left alone
    Failed,            // a step failed, `error` says why
  };
  Kind kind = Kind::Failed;
  int error = 0;
  bool Written() const { return kind == Kind::Replaced || kind == Kind::RewrittenInPlace; }
};

// Makes `path` a regular file that holds `text`. The text goes to a new file
// beside it, which is flushed to the disk, given the old file's permission
// bits less the umask (0666 less the umask when there was none) and renamed
// over the path; when any step fails, the old file is as it was and the new
// one is removed. A path that is not a regular file, or that is the same
// file as one of `inputs`, is left alone. When the folder takes no new file
// (EACCES, EROFS, EPERM) but the file is there, it is rewritten in place,
// locked for the whole write so that runs at once take turns: written from
// its start, cut to what was written, flushed, unlocked. A write that fails
// there leaves what it wrote.
ReplaceOutcome ReplaceWhole(const std::string& path, std::string_view text,
                            std::span<const FileIdentity> inputs,
                            ReplaceSteps& steps = SystemReplaceSteps());

}  // namespace veldro
