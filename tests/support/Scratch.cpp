/*
 * Gives tests a directory of their own and the means to fill it, read it back and compare it. A
 * ScratchDir claims a new folder under the system's temporary directory and empties it away in its
 * destructor, so paths built from it hold only while the object lives. The readers return text
 * even where something is amiss, with markers in it, so that a plain string comparison shows the
 * difference. The log and time helpers take out what varies between runs.
 */
#include "Scratch.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <stdexcept>

namespace veldro::testing {

ScratchDir::ScratchDir() {
#if !defined(_WIN32)
  // The setups get the modes of the usual umask, whatever ctest was started
  // with: veldro-check reports files and folders others may write, so under
  // umask 002 or 000 every report would gain problems of its own.
  static const bool usualUmask = [] {
    ::umask(022);
    return true;
  }();
  (void)usualUmask;
#endif
  // One generator serves the whole process, seeded once, so directories made one after another
  // draw different numbers from it.
  static std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("veldro-test-" + std::to_string(random() % 1000000000));
    // The call returns false when the directory is already there, so a name in use is passed over
    // and never shared; that matters because the destructor deletes all of it. Other errors throw
    // at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken write or search permission from the directory, and then its entries
  // could not be removed. The error_code forms keep a failure from throwing out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives a marker with its path, while an empty one gives "", so the two stay
  // distinct in a comparison.
  if (!in) return "<missing " + path + ">";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
}

std::string TextLines(const std::string& text, const std::string& lineEnd) {
  if (lineEnd == "\n") return text;
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With "\r\n", "a\r\nb\n" becomes "a\nb<bare line feed>\n".
    if (text.compare(i, lineEnd.size(), lineEnd) == 0) {
      plain += '\n';
      i += lineEnd.size() - 1;
    } else if (text[i] == '\n') {
      plain += "<bare line feed>\n";  // a line end of the wrong form shows in the comparison
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::string TicFileText(const std::string& area, const std::string& file) {
  return "Area " + area + "\r\n" +
         "Origin 2:280/1\r\n"
         "From 2:280/1\r\n"
         "File " +
         file +
         "\r\n"
         "Desc A file for " +
         area +
         "\r\n"
         "Crc 1A2B3C4D\r\n"
         "Path 2:280/1 1766400000 Mon Dec 21 12:00:00 2026 UTC\r\n"
         "Seenby 2:280/1\r\n"
         "Pw SECRET\r\n";
}

std::vector<std::string> Listing(const std::filesystem::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string line = std::filesystem::relative(entry.path(), root).string();
    // A link is listed as itself, not as what it points at.
    if (entry.is_symlink()) {
      line += " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line += " " + ReadFile(entry.path().string());
    }
    files.push_back(line);
  }
  // Directory iteration has no set order; without the sort two listings of the same tree could
  // differ.
  std::sort(files.begin(), files.end());
  return files;
}

bool EndsSoon(const std::function<void()>& work, const std::function<void()>& release) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  release();
  // The wait must follow the release: it lasts until `work` is over, so nothing that `work` holds
  // by reference is still in use after the return.
  done.wait();
  return false;
}

bool IsTimeStamp(std::string_view text) {
  // 'DD Mon HH:MM:SS': the shape, each digit's range, and an English month.
  static const std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto digit = [&](std::size_t at, char highest) {
    return text[at] >= '0' && text[at] <= highest;
  };
  if (text.size() != 15 || text[2] != ' ' || text[6] != ' ' || text[9] != ':' || text[12] != ':')
    return false;
  // "anF" is also found, at index 1; only multiples of 3 start a month, as 33 does for "Dec".
  const std::size_t month = months.find(text.substr(3, 3));
  return digit(0, '3') && digit(1, '9') && month != std::string_view::npos && month % 3 == 0 &&
         digit(7, '2') && digit(8, '9') && digit(10, '5') && digit(11, '9') && digit(13, '6') &&
         digit(14, '9');
}

std::string MaskTimeStamps(const std::string& log) {
  // '# ' + stamp + ' VLDR' becomes '# <time> VLDR'; anything else stays.
  std::string masked;
  masked.reserve(log.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t hash = log.find("# ", at);
    if (hash == std::string::npos) break;
    const std::size_t stamp = hash + 2;
    if (stamp + 15 + 5 <= log.size() && IsTimeStamp(std::string_view(log).substr(stamp, 15)) &&
        log.compare(stamp + 15, 5, " VLDR") == 0) {
      masked.append(log, at, hash - at).append("# <time> VLDR");
      at = stamp + 20;
    } else {
      // Only the "# " is passed over, so in "# # 01 Jan 10:00:00 VLDR" the second mark is still
      // found and masked.
      masked.append(log, at, stamp - at);
      at = stamp;
    }
  }
  return masked.append(log, at, std::string::npos);
}

}  // namespace veldro::testing
