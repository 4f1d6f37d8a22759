// The stand-in file-base program of the tests. It writes each argument it
// got on a line of its own to ARGS, its own file name to RAN, and (POSIX)
// what each descriptor above 2 that it inherited names to FDS, all beside
// itself; says how many arguments it got, and exits with the number in the
// file EXIT beside itself (0 when there is none).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Where this program lives, however it was found (argv[0] may be a bare name).
std::filesystem::path Self() {
#if defined(_WIN32)
  char path[MAX_PATH];
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

// The files behind the descriptors this process was started with, beyond
// the standard streams: a file its starter left open for it.
std::string InheritedFiles() {
  std::string files;
#if !defined(_WIN32)
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string fd = entry.path().filename().string();
    if (fd == "0" || fd == "1" || fd == "2") continue;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // The listing's own descriptor names the listing.
    if (!error && target.string().find("/fd") == std::string::npos) files += target.string() + "\n";
  }
#endif
  return files;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path self = Self();
  std::filesystem::path here = self.parent_path();
  const std::string inherited = InheritedFiles();
  {
    std::ofstream(here / "FDS", std::ios::binary) << inherited;
    std::ofstream args(here / "ARGS", std::ios::binary);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    std::ofstream(here / "RAN", std::ios::binary) << self.filename().string() << '\n';
  }
  std::printf("stand-in ran with %d arguments\n", argc - 1);
  int code = 0;
  std::ifstream exitFile(here / "EXIT");
  exitFile >> code;
  return code;
}
