// The look-up's reading of an ELF header: the kernel's loader reads the
// program headers whole from where the header says, so a file that ends
// right after them starts, and one a byte shorter does not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "Scratch.h"
#include "platform/ProgramSearch.h"

namespace veldro {
namespace {

// A little-endian ELF header of the class `wide` (64-bit) or not, for an
// executable with `count` program headers right after the header.
std::string ElfHeader(bool wide, unsigned count) {
  std::string header(
      "\x7f"
      "ELF",
      4);
  header += wide ? '\x02' : '\x01';
  header += "\x01\x01";  // little-endian, version 1
  const std::size_t size = wide ? 64 : 52;
  header.resize(size, '\0');
  const auto put = [&header](std::size_t at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t b = 0; b < bytes; ++b) header[at + b] = static_cast<char>(value >> (8 * b));
  };
  put(16, 2, 2);  // ET_EXEC
  put(18, wide ? 62 : 3, 2);
  put(20, 1, 4);
  put(wide ? 32 : 28, size, wide ? 8 : 4);  // the program headers' offset
  put(wide ? 52 : 40, size, 2);
  put(wide ? 54 : 42, wide ? 56 : 32, 2);
  put(wide ? 56 : 44, count, 2);
  return header;
}

struct ElfCase {
  const char* name;
  bool wide;
  unsigned count;
  long extra;  // bytes after the program headers; negative: cut that many short
  int error;
};

TEST(LookUpProgram, ElfProgramHeadersMustFitTheFile) {
  const std::vector<ElfCase> cases = {
      {"64-bit, ending right after its program headers", true, 1, 0, 0},
      {"64-bit, two headers, ending right after them", true, 2, 0, 0},
      {"64-bit, a byte short", true, 1, -1, ENOEXEC},
      {"64-bit, with more after", true, 1, 100, 0},
      {"32-bit, ending right after its program headers", false, 1, 0, 0},
      {"32-bit, a byte short", false, 1, -1, ENOEXEC},
  };
  const testing::ScratchDir dir;
  for (const ElfCase& c : cases) {
    std::string file = ElfHeader(c.wide, c.count);
    const std::size_t whole = file.size() + std::size_t{c.count} * (c.wide ? 56u : 32u);
    file.resize(static_cast<std::size_t>(static_cast<long>(whole) + c.extra), '\0');
    const std::string path = dir / "prog";
    testing::WriteFile(path, file);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    const ProgramLookup lookup = LookUpProgram(path);
    EXPECT_EQ(lookup.error, c.error) << c.name;
    EXPECT_EQ(lookup.elfHeader, c.error != 0) << c.name;
    EXPECT_EQ(lookup.path, path) << c.name;
  }
}

}  // namespace
}  // namespace veldro
