#include <windows.h>

#include "platform/FileSearch.h"

namespace veldro {

// FindFirstFileA also matches the pattern against 8.3 short names, so
// "notes.ticket" can come back for "*.TIC": a name counts only when the long
// name itself matches. Directories, hidden and system files are passed over.
struct FileSearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string wildcard;
  WIN32_FIND_DATAA found{};
  bool pending = false;  // `found` holds a result not yet looked at
};

namespace {

bool IsNormalFile(const WIN32_FIND_DATAA& found) {
  constexpr DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (found.dwFileAttributes & excluded) == 0;
}

}  // namespace

FileSearch::FileSearch() : state_(std::make_unique<State>()) {}

FileSearch::~FileSearch() {
  if (state_->handle != INVALID_HANDLE_VALUE) ::FindClose(state_->handle);
}

bool FileSearch::FindFirst(const std::string& pattern, std::string& name) {
  if (state_->handle != INVALID_HANDLE_VALUE) ::FindClose(state_->handle);
  const std::size_t cut = pattern.find_last_of("\\/:");
  state_->wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  state_->handle = ::FindFirstFileA(pattern.c_str(), &state_->found);
  if (state_->handle == INVALID_HANDLE_VALUE) return false;
  state_->pending = true;
  return FindNext(name);
}

bool FileSearch::FindNext(std::string& name) {
  if (state_->handle == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!state_->pending && !::FindNextFileA(state_->handle, &state_->found)) return false;
    state_->pending = false;
    if (IsNormalFile(state_->found) && MatchesWildcard(state_->found.cFileName, state_->wildcard)) {
      name = state_->found.cFileName;
      return true;
    }
  }
}

}  // namespace veldro
