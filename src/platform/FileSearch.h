// A directory search by wildcard pattern that yields one file name per call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace veldro {

// '*' matches any run of characters, '?' any one; letters match ignoring
// ASCII case, as names do on the file systems the pattern comes from.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// What the scan lists the inbound through: a FileSearch of the directory,
// or names a test hands it, so that a listing can fail midway on purpose.
class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // False when the directory holds no matching file or cannot be read;
  // Error() tells which.
  virtual bool FindFirst(const std::string& pattern, std::string& name) = 0;
  // False when there are no more matching files, or reading on failed.
  virtual bool FindNext(std::string& name) = 0;
  // Why the directory could not be read (ENOENT: missing, ENOTDIR: not a
  // directory, EACCES: not readable, or a failure of the listing midway),
  // or 0: a directory without a match, or one read to its end, is no error.
  virtual int Error() const = 0;
  // The name last found was reported as a regular file by the listing
  // itself, or as a link that the search followed to one: its open need
  // not ask again before the first block. False when the listing gave no
  // type and the search had to look it up, and on Windows, where the open
  // always asks.
  virtual bool ListedRegular() const = 0;
};

// Searches for the normal files that match a pattern such as "inbound/*.TIC":
// the part up to the last separator names the directory (none: the current
// one), the rest is the wildcard. Directories, devices, FIFOs, broken links
// and hidden files are passed over. Names come in the directory's own order.
// On Windows a name that the ANSI code page cannot write comes as its 8.3
// short name, by which it opens; without one, with '?' for what cannot be
// written, so that it opens no other file.
class FileSearch final : public DirectoryListing {
 public:
  FileSearch();
  ~FileSearch() override;
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  bool FindFirst(const std::string& pattern, std::string& name) override;
  bool FindNext(std::string& name) override;
  int Error() const override;
  bool ListedRegular() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veldro
