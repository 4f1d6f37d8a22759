// floor DIR: lists DIR and opens, reads to the end and closes each file in
// it, nothing else — the least any program must do to read an inbound.
// floor -f FILE: reads FILE once from start to end in 128 KiB blocks — the
// least any program must do to read AREA.DAT.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

char buffer[128 * 1024];

unsigned long ReadToEnd(const char* path, std::size_t block) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 0;
  unsigned long bytes = 0;
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, block)) > 0) bytes += static_cast<unsigned long>(got);
  ::close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "-f") == 0) return ReadToEnd(argv[2], sizeof buffer) == 0;
  if (argc != 2) return 2;
  DIR* dir = ::opendir(argv[1]);
  if (dir == nullptr) return 1;
  std::string path = argv[1];
  path += '/';
  const std::size_t base = path.size();
  unsigned long bytes = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    path.resize(base);
    path += entry->d_name;
    bytes += ReadToEnd(path.c_str(), 65536);
  }
  ::closedir(dir);
  return bytes == 0;
}
