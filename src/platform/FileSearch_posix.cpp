#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/FileSearch.h"
#include "platform/Paths.h"

namespace veldro {

struct FileSearch::State {
  DIR* directory = nullptr;
  std::string prefix;    // the directory part of the pattern, separator included
  std::string wildcard;  // the name part of the pattern
  int error = 0;
  bool listedRegular = false;  // the last name's type came with the listing
};

FileSearch::FileSearch() : state_(std::make_unique<State>()) {}

FileSearch::~FileSearch() {
  if (state_->directory != nullptr) ::closedir(state_->directory);
}

bool FileSearch::FindFirst(const std::string& pattern, std::string& name) {
  if (state_->directory != nullptr) ::closedir(state_->directory);
  const std::size_t cut = pattern.rfind('/');
  state_->prefix = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  state_->wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  state_->directory = ::opendir(FolderOrCurrent(state_->prefix).c_str());
  state_->error = state_->directory == nullptr ? errno : 0;
  if (state_->directory == nullptr) return false;
  return FindNext(name);
}

bool FileSearch::FindNext(std::string& name) {
  if (state_->directory == nullptr) return false;
  for (;;) {
    // readdir answers null both at the end and on a failure; errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(state_->directory);
    if (entry == nullptr) {
      state_->error = errno;
      return false;
    }
    const std::string_view candidate(entry->d_name);
    if (candidate.empty() || candidate.front() == '.') continue;
    if (!MatchesWildcard(candidate, state_->wildcard)) continue;
    // Follow links: a link to a regular file is a file; anything else is not.
    if (entry->d_type != DT_REG) {
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      struct stat info {};
      const std::string path = state_->prefix + entry->d_name;
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    }
    state_->listedRegular = entry->d_type != DT_UNKNOWN;
    name.assign(candidate);
    return true;
  }
}

int FileSearch::Error() const {
  return state_->error;
}

bool FileSearch::ListedRegular() const {
  return state_->listedRegular;
}

}  // namespace veldro
