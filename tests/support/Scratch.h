// Scratch directories and file helpers for the tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "areadat/AreaDatWriter.h"

namespace veldro::testing {

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Every entry under `root`, each regular file with its bytes, in order: two
// listings are equal when nothing was changed, created or removed.
std::vector<std::string> Listing(const std::filesystem::path& root);

// A shell script that is executable.
void WriteScript(const std::string& path, const std::string& body);

// `text` with each `lineEnd` as "\n"; a line feed that is not part of one is
// marked, so a file with the wrong line ends never compares equal.
std::string TextLines(const std::string& text, const std::string& lineEnd);

// A .TIC file of the shape a TIC processor writes, CR LF line ends.
std::string TicFileText(const std::string& area, const std::string& file);

// Runs `work` on a thread of its own and tells whether it ended within a
// few seconds; when it did not, `release` is run to set it free (a FIFO
// opened from the other side), so that a fault fails the case, not hangs it.
bool EndsSoon(const std::function<void()>& work, const std::function<void()>& release);

// 'DD Mon HH:MM:SS' with an English month and digits in their ranges.
bool IsTimeStamp(std::string_view text);

// Replaces each '# DD Mon HH:MM:SS VLDR' stamp with '# <time> VLDR' after
// checking its shape; a stamp of the wrong shape is left as it is.
std::string MaskTimeStamps(const std::string& log);

}  // namespace veldro::testing
