// floor DIR: lists DIR and opens, reads to the end and closes each file in
// it, nothing else — the least any program must do to read an inbound.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  DIR* dir = ::opendir(argv[1]);
  if (dir == nullptr) return 1;
  std::string path = argv[1];
  path += '/';
  const std::size_t base = path.size();
  static char buffer[65536];
  unsigned long bytes = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    path.resize(base);
    path += entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes += static_cast<unsigned long>(got);
    ::close(fd);
  }
  ::closedir(dir);
  return bytes == 0;
}
