#include "Scratch.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace veldro::testing {

ScratchDir::ScratchDir() {
  const auto base = std::filesystem::temp_directory_path();
  std::string name = (base / "veldro-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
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

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

std::string TicFileText(const std::string& area, const std::string& file) {
  return "Area " + area + "\r\n" +
         "Origin 2:280/1\r\n"
         "From 2:280/1\r\n"
         "File " + file + "\r\n"
         "Desc A file for " + area + "\r\n"
         "Crc 1A2B3C4D\r\n"
         "Path 2:280/1 1766400000 Mon Dec 21 12:00:00 2026 UTC\r\n"
         "Seenby 2:280/1\r\n"
         "Pw SECRET\r\n";
}

std::string MaskTimeStamps(const std::string& log) {
  static const std::regex stamp(R"(# [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-6][0-9] VLDR)");
  return std::regex_replace(log, stamp, "# <time> VLDR");
}

}  // namespace veldro::testing
