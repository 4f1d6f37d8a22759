#include <windows.h>

#include <cerrno>

#include "platform/FileSearch.h"
#include "platform/Paths.h"

namespace veldro {

// The search runs on the wide names, as the directory holds them: the
// narrow search would give a name outside the ANSI code page with its
// letters swapped for look-alikes ("Omega.TIC" for "Ωmega.TIC"), a name that
// does not open, or opens another file. Such a name comes back as its 8.3
// short name, which opens the file itself. FindFirstFileW also matches the
// pattern against short names, so "notes.ticket" can come back for "*.TIC":
// a name counts only when the long name itself matches. Directories, hidden
// and system files are passed over.
struct FileSearch::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string directory;  // the part of the pattern before the wildcard
  std::string wildcard;
  int error = 0;
  WIN32_FIND_DATAW found{};
  bool pending = false;  // `found` holds a result not yet looked at
};

namespace {

bool IsNormalFile(const WIN32_FIND_DATAW& found) {
  constexpr DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (found.dwFileAttributes & excluded) == 0;
}

// The narrow APIs take a name in the ANSI code page, as the command line
// gives the inbound.
std::wstring Wide(const std::string& text) {
  const int size =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// `wide` in the ANSI code page, letter for letter: a letter the page lacks
// becomes '?', which no file name holds, never a look-alike. False when one
// did.
bool Narrow(const wchar_t* wide, std::string& narrow) {
  BOOL lacking = FALSE;
  const int size =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lacking);
  narrow.assign(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
  if (size > 1) {
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, narrow.data(), size, nullptr,
                          &lacking);
  }
  return lacking == FALSE;
}

// The name the rest of the run opens the file by and shows: the long name,
// or, when the ANSI code page cannot write it, the short name. Without a
// short name (a volume that makes none) it is the long name with '?' for
// what cannot be written, which shows what it can and fails to open as the
// file it is, not as another.
std::string NameToOpen(const WIN32_FIND_DATAW& found, const std::string& longName, bool exact) {
  if (exact || found.cAlternateFileName[0] == L'\0') return longName;
  std::string shortName;
  return Narrow(found.cAlternateFileName, shortName) ? shortName : longName;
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
  state_->handle = ::FindFirstFileW(Wide(pattern).c_str(), &state_->found);
  if (state_->handle == INVALID_HANDLE_VALUE) {
    state_->error = SearchError(::GetLastError(), state_->directory);
    return false;
  }
  state_->pending = true;
  return FindNext(name);
}

bool FileSearch::FindNext(std::string& name) {
  if (state_->handle == INVALID_HANDLE_VALUE) return false;
  std::string longName;
  for (;;) {
    if (!state_->pending && !::FindNextFileW(state_->handle, &state_->found)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NO_MORE_FILES) state_->error = SearchError(error, state_->directory);
      return false;
    }
    state_->pending = false;
    if (!IsNormalFile(state_->found)) continue;
    const bool exact = Narrow(state_->found.cFileName, longName);
    if (MatchesWildcard(longName, state_->wildcard)) {
      name = NameToOpen(state_->found, longName, exact);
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
