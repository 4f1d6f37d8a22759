#include "platform/ReplaceWhole.h"

#include <algorithm>
#include <cerrno>

namespace veldro {

namespace {

constexpr unsigned NewFilePermissions = 0666;

// The errors of a folder that takes no new file while the file in it may
// still be writable: a read-only folder, file system or policy.
bool FolderTakesNoNewFile(int error) {
  return error == EACCES || error == EROFS || error == EPERM;
}

ReplaceOutcome Outcome(ReplaceOutcome::Kind kind, int error = 0) {
  ReplaceOutcome outcome;
  outcome.kind = kind;
  outcome.error = error;
  return outcome;
}

// The new file: closed and removed unless it took the path, so a failed step
// or an exception leaves nothing behind.
struct NewFile {
  explicit NewFile(ReplaceSteps& stepsTaken) : steps(stepsTaken) {}
  ~NewFile() {
    if (open) steps.Close(handle);
    if (!renamed && !path.empty()) steps.Remove(path);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  ReplaceSteps& steps;
  std::string path;
  std::intptr_t handle = -1;
  bool open = false;
  bool renamed = false;
};

ReplaceOutcome RewriteInPlace(const std::string& path, const FileIdentity& identity,
                              std::string_view text, ReplaceSteps& steps) {
  std::intptr_t handle = -1;
  if (!steps.OpenInPlace(path, identity, handle)) {
    return Outcome(ReplaceOutcome::Kind::Failed, errno);
  }
  // Another run at once waits for this one's whole line, and the file never
  // holds a part of each.
  const bool locked = steps.Lock(handle);
  bool written = locked && steps.Write(handle, text) && steps.Cut(handle) && steps.Flush(handle);
  int error = written ? 0 : errno;
  if (locked) steps.Unlock(handle);
  if (!steps.Close(handle) && written) {
    written = false;
    error = errno;
  }
  return written ? Outcome(ReplaceOutcome::Kind::RewrittenInPlace)
                 : Outcome(ReplaceOutcome::Kind::Failed, error);
}

}  // namespace

ReplaceOutcome ReplaceWhole(const std::string& path, std::string_view text,
                            std::span<const FileIdentity> inputs, ReplaceSteps& steps) {
  ExistingFile existing;
  if (!steps.Inspect(path, existing)) return Outcome(ReplaceOutcome::Kind::Failed, errno);
  if (existing.kind == ExistingFile::Kind::Other) return Outcome(ReplaceOutcome::Kind::NotRegular);
  const bool exists = existing.kind == ExistingFile::Kind::Regular;
  if (exists && std::find(inputs.begin(), inputs.end(), existing.identity) != inputs.end()) {
    return Outcome(ReplaceOutcome::Kind::IsAnInput);
  }

  NewFile file(steps);
  if (!steps.CreateBeside(path, file.path, file.handle)) {
    const int error = errno;
    file.path.clear();  // nothing was created
    if (exists && FolderTakesNoNewFile(error)) {
      return RewriteInPlace(path, existing.identity, text, steps);
    }
    return Outcome(ReplaceOutcome::Kind::Failed, error);
  }
  file.open = true;
  const unsigned permissions = exists ? existing.permissions : NewFilePermissions;
  if (!steps.Write(file.handle, text) || !steps.Flush(file.handle) ||
      !steps.SetPermissions(file.handle, permissions)) {
    return Outcome(ReplaceOutcome::Kind::Failed, errno);
  }
  file.open = false;
  if (!steps.Close(file.handle)) return Outcome(ReplaceOutcome::Kind::Failed, errno);
  if (!steps.Rename(file.path, path)) return Outcome(ReplaceOutcome::Kind::Failed, errno);
  file.renamed = true;
  return Outcome(ReplaceOutcome::Kind::Replaced);
}

}  // namespace veldro
