#include "Scratch.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace veldro::testing {

ScratchDir::ScratchDir() {
  static std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("veldro-test-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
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

std::string MaskTimeStamps(const std::string& log) {
  static const std::regex stamp(
      R"(# [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-6][0-9] VLDR)");
  return std::regex_replace(log, stamp, "# <time> VLDR");
}

}  // namespace veldro::testing
