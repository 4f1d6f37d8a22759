// A directory search by wildcard pattern that yields one file name per call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace veldro {

// '*' matches any run of characters, '?' any one; letters match ignoring
// ASCII case, as names do on the file systems the pattern comes from.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Searches for the normal files that match a pattern such as "inbound/*.TIC":
// the part up to the last separator names the directory (none: the current
// one), the rest is the wildcard. Directories, devices, FIFOs, broken links
// and hidden files are passed over. Names come in the directory's own order.
class FileSearch {
 public:
  FileSearch();
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  // False when the directory cannot be read or holds no matching file.
  bool FindFirst(const std::string& pattern, std::string& name);
  // False when there are no more matching files.
  bool FindNext(std::string& name);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veldro
