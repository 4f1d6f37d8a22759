#include <windows.h>

#include <cerrno>

#include "platform/FileSearch.h"
#include "platform/Paths.h"

namespace veldro {

// FindFirstFileA also matches the pattern against 8.3 short names, so
// "notes.ticket" can come back for "*.TIC": a name counts only when the long
// name itself matches. Directories, hidden and system files are passed over.
struct FileSearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string directory;  // the part of the pattern before the wildcard
  std::string wildcard;
  int error = 0;
  WIN32_FIND_DATAA found{};
  bool pending = false;  // `found` holds a result not yet looked at
};

namespace {

bool IsNormalFile(const WIN32_FIND_DATAA& found) {
  constexpr DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (found.dwFileAttributes & excluded) == 0;
}

// The search found nothing more: no error when that is because nothing
// (more) matches in a directory that is there, else what is wrong with it.
int SearchError(DWORD error, std::string directory) {
  if (error == ERROR_ACCESS_DENIED) return EACCES;
  // A trailing separator would make a file fail as a missing path; a root keeps its own.
  if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/') &&
      directory[directory.size() - 2] != ':') {
    directory.pop_back();
  }
  const DWORD attributes = ::GetFileAttributesA(FolderOrCurrent(directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ENOENT;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : EIO;
}

}  // namespace

FileSearch::FileSearch() : state_(std::make_unique<State>()) {}

FileSearch::~FileSearch() {
  if (state_->handle != INVALID_HANDLE_VALUE) ::FindClose(state_->handle);
}

bool FileSearch::FindFirst(const std::string& pattern, std::string& name) {
  if (state_->handle != INVALID_HANDLE_VALUE) ::FindClose(state_->handle);
  const std::size_t cut = pattern.find_last_of("\\/:");
  state_->directory = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  state_->wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  state_->error = 0;
  state_->handle = ::FindFirstFileA(pattern.c_str(), &state_->found);
  if (state_->handle == INVALID_HANDLE_VALUE) {
    state_->error = SearchError(::GetLastError(), state_->directory);
    return false;
  }
  state_->pending = true;
  return FindNext(name);
}

bool FileSearch::FindNext(std::string& name) {
  if (state_->handle == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!state_->pending && !::FindNextFileA(state_->handle, &state_->found)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NO_MORE_FILES) state_->error = SearchError(error, state_->directory);
      return false;
    }
    state_->pending = false;
    if (IsNormalFile(state_->found) && MatchesWildcard(state_->found.cFileName, state_->wildcard)) {
      name = state_->found.cFileName;
      return true;
    }
  }
}

int FileSearch::Error() const {
  return state_->error;
}

bool FileSearch::ListedRegular() const {
  return false;
}

}  // namespace veldro
