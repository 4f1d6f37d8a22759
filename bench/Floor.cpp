// floor DIR: lists DIR and opens, reads to the end and closes each file in
// it, nothing else — the least any program must do to read an inbound.
// floor -c DIR: the same, and each file once opened is checked to be a
// regular file before it is read, as VELDRO checks it, so that a FIFO or a
// device put in a file's place is never read.
// floor -f FILE: reads FILE once from start to end in 128 KiB blocks — the
// least any program must do to read AREA.DAT.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

char buffer[128 * 1024];

unsigned long ReadToEnd(const char* path, std::size_t block, bool checked = false) {
  const int fd = ::open(path, O_RDONLY | (checked ? O_NONBLOCK : 0));
  if (fd < 0) return 0;
  struct stat info {};
  if (checked && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return 0;
  }
  unsigned long bytes = 0;
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, block)) > 0) {
    bytes += static_cast<unsigned long>(got);
    // A regular file's read comes up short only at its end.
    if (checked && static_cast<std::size_t>(got) < block) break;
  }
  ::close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "-f") == 0) return ReadToEnd(argv[2], sizeof buffer) == 0;
  const bool checked = argc == 3 && std::strcmp(argv[1], "-c") == 0;
  if (argc != 2 && !checked) return 2;
  const char* inbound = argv[argc - 1];
  DIR* dir = ::opendir(inbound);
  if (dir == nullptr) return 1;
  std::string path = inbound;
  path += '/';
  const std::size_t base = path.size();
  unsigned long bytes = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    path.resize(base);
    path += entry->d_name;
    bytes += ReadToEnd(path.c_str(), 65536, checked);
  }
  ::closedir(dir);
  return bytes == 0;
}
