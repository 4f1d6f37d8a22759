#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/FileIdentity_posix.h"
#include "platform/KitFiles.h"

namespace veldro {

const char FolderListSeparator = ':';

// Debian's layout: binkd's inbound, the FidoNet user's own folders below
// /var, and the BBS below /bbs, the site's own tree.
const char* const KitDefaultValues[13] = {
    "VELDRO",
    "veldro-check",
    "/etc/veldro/TIC.CFG",
    "/bbs/max/AREA.DAT",
    "/var/spool/ftn/inb",
    "/bbs/max/fbp",
    "/var/log/veldro/veldro.log",
    "/var/lib/veldro",
    "600",
    "",
    "",
    "/usr/local/bin:/usr/bin:/bin",
    "",
};
const char KitDefaultConf[] = "/etc/veldro/veldro.conf";

KitLock::~KitLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

int KitLock::Take(const std::string& path, unsigned waitSeconds,
                  const std::function<bool()>& giveUp) {
  // O_CLOEXEC: no program the run starts inherits the lock and holds it past the run.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return errno;
  handle_ = fd;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (giveUp() || std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

EntryFacts LookAtEntry(const std::string& path) {
  EntryFacts facts;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return facts;
  facts.exists = true;
  facts.regular = S_ISREG(info.st_mode);
  facts.identity = IdentityFromStat(info);
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  facts.links = static_cast<std::uint32_t>(info.st_nlink);
  return facts;
}

int MakeOwnFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : EEXIST;
}

namespace {

// The copy where no link can be made: exclusive, never through a link, and
// given the original's time of change, by which a later look knows it.
int CopyWhole(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return errno;
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
    ::close(in);
    return error;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error != 0) break;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && ::futimens(out, times) != 0) error = errno;
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) ::unlink(to.c_str());
  return error;
}

}  // namespace

int LinkOrCopy(const std::string& from, const std::string& to, bool& copied) {
  copied = false;
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  const int error = errno;
  // Another file system, one without links, or a link the system's
  // protection refuses for a file of another owner: a copy serves.
  if (error != EXDEV && error != EPERM && error != EMLINK && error != ENOTSUP) return error;
  copied = true;
  return CopyWhole(from, to);
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the exclusive rename: a link, which never
  // replaces, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

int RemoveEntry(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int ExchangeFolders(const std::string& first, const std::string& second) {
  struct stat one {
  }, other{};
  if (::lstat(first.c_str(), &one) != 0 || ::lstat(second.c_str(), &other) != 0) return errno;
  // Only folders of one owner and group trade places: each name then gets
  // its own mode back, and no one gains or loses a folder.
  if (!S_ISDIR(one.st_mode) || !S_ISDIR(other.st_mode) || one.st_uid != other.st_uid ||
      one.st_gid != other.st_gid) {
    return EPERM;
  }
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) {
    return errno;
  }
  ::chmod(first.c_str(), one.st_mode & 07777);
  ::chmod(second.c_str(), other.st_mode & 07777);
  return 0;
}

std::vector<std::string> NamesIn(const std::string& folder, int& error) {
  std::vector<std::string> names;
  error = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = errno;
    return names;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  error = errno;
  ::closedir(dir);
  return names;
}

// The watch: one inotify descriptor for every folder, read on a thread of
// its own until Stop writes to the pipe that wakes it. A name arrives by a
// rename (IN_MOVED_TO), by a hard link (IN_CREATE alone: binkd links a
// received file into place), or by a file written there (IN_CREATE, then
// IN_CLOSE_WRITE); a second name taken at its creation sees what is
// written later, for it is the same file.
struct FolderWatch::State {
  int notify = -1;
  int wake[2] = {-1, -1};
  std::vector<int> watches;
  std::function<void(std::size_t, const std::string&)> arrived;
  std::thread reader;
  bool watching = false;

  void Read() {
    alignas(struct inotify_event) char buffer[64 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    pollfd fds[2] = {{notify, POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      const bool stopping = (fds[1].revents & POLLIN) != 0;
      // What came before the stop is read to its end first.
      for (;;) {
        const ssize_t got = ::read(notify, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
          if (event->len == 0) continue;
          for (std::size_t i = 0; i < watches.size(); ++i) {
            if (watches[i] == event->wd) arrived(i, event->name);
          }
        }
      }
      if (stopping) return;
    }
  }
};

FolderWatch::FolderWatch(const std::vector<std::string>& folders,
                         std::function<void(std::size_t, const std::string&)> arrived)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.arrived = std::move(arrived);
  state.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state.notify < 0 || ::pipe2(state.wake, O_CLOEXEC) != 0) return;
  for (const std::string& folder : folders) {
    state.watches.push_back(::inotify_add_watch(state.notify, folder.c_str(),
                                                IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO));
  }
  state.watching = true;
  for (const int watch : state.watches) state.watching = state.watching && watch >= 0;
  state.reader = std::thread([&state] { state.Read(); });
}

FolderWatch::~FolderWatch() {
  Stop();
  if (state_->notify >= 0) ::close(state_->notify);
  for (const int fd : state_->wake) {
    if (fd >= 0) ::close(fd);
  }
}

bool FolderWatch::Watching() const {
  return state_->watching;
}

void FolderWatch::Stop() {
  State& state = *state_;
  if (!state.reader.joinable()) return;
  const char byte = 0;
  while (::write(state.wake[1], &byte, 1) < 0 && errno == EINTR) {
  }
  state.reader.join();
}

}  // namespace veldro
