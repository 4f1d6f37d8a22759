// The kit's file steps on POSIX, with other processes that hold the lock,
// links planted where the kit's files go, another user, and the inbounds'
// watch.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Scratch.h"
#include "kit/Settings.h"
#include "platform/KitFiles.h"

namespace veldro {
namespace {

namespace fs = std::filesystem;
using testing::FileExists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr uid_t NobodyId = 65534;

// A process of its own that runs `work`, tells the parent the byte `work`
// answers once it holds what it took, and then waits to be killed (Kill()
// or the end of the object); it ends by itself should the test die.
class Holder {
 public:
  explicit Holder(const std::function<char()>& work) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const char said = work();
      (void)!::write(ready[1], &said, 1);
      char ignored = 0;
      // Ends when the parent closes its end, or dies.
      (void)!::read(release[0], &ignored, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    if (pid_ > 0 && ::read(ready[0], &said_, 1) != 1) said_ = '?';
    ::close(ready[0]);
  }
  ~Holder() {
    Kill();
    if (release_ >= 0) ::close(release_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool Started() const { return pid_ > 0; }
  char MessageText() const { return said_; }
  void Kill() {
    if (pid_ <= 0) return;  // never kill(-1): only the process this object started
    ::kill(pid_, SIGKILL);
    Reap();
  }

 private:
  void Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int release_ = -1;
  char said_ = '?';
};

const auto NeverGiveUp = [] { return false; };

// --- the lock -------------------------------------------------------------

TEST(KitLockPosix, HeldByAnotherProcessUntilItDies) {
  ScratchDir dir;
  const std::string path = dir / "lock";
  Holder other([&path] {
    // Held for as long as the process lives: the object is never destroyed.
    static KitLock lock;
    return lock.Take(path, 0, NeverGiveUp) == 0 ? 'y' : 'n';
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.MessageText(), 'y');
  {
    KitLock lock;
    EXPECT_EQ(lock.Take(path, 0, NeverGiveUp), EWOULDBLOCK);
  }
  other.Kill();
  KitLock lock;
  EXPECT_EQ(lock.Take(path, 0, NeverGiveUp), 0);
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600U);
}

// The wait goes on while the other process holds the lock, and ends with
// the lock as soon as it is gone; giveUp is asked in between.
TEST(KitLockPosix, WaitsUntilTheOtherProcessIsGone) {
  ScratchDir dir;
  const std::string path = dir / "lock";
  Holder other([&path] {
    static KitLock lock;
    return lock.Take(path, 0, NeverGiveUp) == 0 ? 'y' : 'n';
  });
  ASSERT_EQ(other.MessageText(), 'y');
  int asked = 0;
  KitLock lock;
  // The first time it is asked, the other process ends: the next try takes it.
  EXPECT_EQ(lock.Take(path, 30,
                      [&] {
                        if (++asked == 1) other.Kill();
                        return false;
                      }),
            0);
  EXPECT_GE(asked, 1);
}

TEST(KitLockPosix, GiveUpEndsTheWait) {
  ScratchDir dir;
  const std::string path = dir / "lock";
  Holder other([&path] {
    static KitLock lock;
    return lock.Take(path, 0, NeverGiveUp) == 0 ? 'y' : 'n';
  });
  ASSERT_EQ(other.MessageText(), 'y');
  int taken = -1;
  int asked = 0;
  // A wait of a day that is given up at the first question; should it not
  // end, the other process goes, so that the case fails and does not hang.
  EXPECT_TRUE(testing::EndsSoon(
      [&] {
        KitLock lock;
        taken = lock.Take(path, 86400, [&] { return ++asked >= 1; });
      },
      [&] { other.Kill(); }));
  EXPECT_EQ(taken, EWOULDBLOCK);
  EXPECT_EQ(asked, 1);
}

TEST(KitLockPosix, NeverOpenedThroughALink) {
  ScratchDir dir;
  WriteFile(dir / "precious", "keep");
  for (const char* target : {"precious", "absent"}) {
    SCOPED_TRACE(target);
    const std::string lockPath = dir / "lock";
    fs::remove(lockPath);
    fs::create_symlink(dir / target, lockPath);
    KitLock lock;
    EXPECT_NE(lock.Take(lockPath, 0, NeverGiveUp), 0);
    EXPECT_TRUE(fs::is_symlink(lockPath));
  }
  EXPECT_EQ(ReadFile(dir / "precious"), "keep");
  EXPECT_FALSE(fs::exists(dir / "absent"));
}

// --- folders, moves, links and copies ----------------------------------

TEST(KitFilesPosix, OwnFolderMadeForTheOwnerOnly) {
  ScratchDir dir;
  EXPECT_EQ(MakeOwnFolder(dir / "queue"), 0);
  struct stat info {};
  ASSERT_EQ(::lstat((dir / "queue").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700U);
  EXPECT_EQ(MakeOwnFolder(dir / "queue"), 0);  // there already

  WriteFile(dir / "file", "x");
  EXPECT_EQ(MakeOwnFolder(dir / "file"), EEXIST);
  fs::create_symlink(dir / "queue", dir / "link");
  EXPECT_EQ(MakeOwnFolder(dir / "link"), EEXIST);
  fs::create_symlink(dir / "absent", dir / "dangling");
  EXPECT_EQ(MakeOwnFolder(dir / "dangling"), EEXIST);
  EXPECT_FALSE(fs::exists(dir / "absent"));
  EXPECT_EQ(MakeOwnFolder(dir / "none" + "/queue"), ENOENT);
}

TEST(KitFilesPosix, LookAtEntryLooksAtALinkItself) {
  ScratchDir dir;
  WriteFile(dir / "A.TIC", "12345");
  fs::create_symlink(dir / "A.TIC", dir / "B.TIC");
  const EntryFacts file = LookAtEntry(dir / "A.TIC");
  EXPECT_TRUE(file.exists);
  EXPECT_TRUE(file.regular);
  EXPECT_EQ(file.size, 5U);
  EXPECT_EQ(file.links, 1U);
  const EntryFacts link = LookAtEntry(dir / "B.TIC");
  EXPECT_TRUE(link.exists);
  EXPECT_FALSE(link.regular);
  EXPECT_FALSE(link.identity == file.identity);
  EXPECT_FALSE(LookAtEntry(dir / "C.TIC").exists);
}

TEST(KitFilesPosix, MoveNoReplaceRefusesAnExistingTarget) {
  ScratchDir dir;
  WriteFile(dir / "from", "new");
  WriteFile(dir / "to", "old");
  EXPECT_EQ(MoveNoReplace(dir / "from", dir / "to"), EEXIST);
  EXPECT_EQ(ReadFile(dir / "from"), "new");
  EXPECT_EQ(ReadFile(dir / "to"), "old");
  fs::create_symlink(dir / "absent", dir / "dangling");
  EXPECT_EQ(MoveNoReplace(dir / "from", dir / "dangling"), EEXIST);
  EXPECT_FALSE(fs::exists(dir / "absent"));
  EXPECT_EQ(ReadFile(dir / "from"), "new");

  EXPECT_EQ(MoveNoReplace(dir / "from", dir / "moved"), 0);
  EXPECT_FALSE(FileExists(dir / "from"));
  EXPECT_EQ(ReadFile(dir / "moved"), "new");
  EXPECT_EQ(MoveNoReplace(dir / "from", dir / "again"), ENOENT);
}

TEST(KitFilesPosix, LinkOrCopyMakesALink) {
  ScratchDir dir;
  WriteFile(dir / "A.TIC", "Area UTIL\r\n");
  bool copied = true;
  EXPECT_EQ(LinkOrCopy(dir / "A.TIC", dir / "entry", copied), 0);
  EXPECT_FALSE(copied);
  const EntryFacts from = LookAtEntry(dir / "A.TIC");
  const EntryFacts to = LookAtEntry(dir / "entry");
  EXPECT_TRUE(to.identity == from.identity);
  EXPECT_EQ(to.links, 2U);

  WriteFile(dir / "taken", "planted");
  EXPECT_EQ(LinkOrCopy(dir / "A.TIC", dir / "taken", copied), EEXIST);
  EXPECT_EQ(ReadFile(dir / "taken"), "planted");
  EXPECT_EQ(LinkOrCopy(dir / "none", dir / "other", copied), ENOENT);
  EXPECT_FALSE(fs::exists(dir / "other"));
}

// Runs `work` in a process of its own as the user nobody, and hands back
// what it wrote; none when the process could not become nobody.
std::optional<std::string> AsNobody(const std::function<std::string()>& work) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) {
      ::_exit(77);
    }
    const std::string said = work();
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

// A folder that nobody may write, and a file of root's in the folder above
// that nobody may read but not write.
struct OtherOwner {
  ScratchDir dir;
  std::string source = dir / "A.TIC";
  std::string own = dir / "own";

  OtherOwner() {
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteFile(source, "Area UTIL\r\nFile A.ZIP\r\n");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    // A time of change no copy made now would have by chance.
    const struct timespec times[2] = {{1234567890, 123456789}, {1234567890, 987654321}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    fs::create_directory(own);
    if (::chown(own.c_str(), NobodyId, NobodyId) != 0) ADD_FAILURE() << "chown " << own;
  }
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the system refuses a link to another owner's file
// (fs.protected_hardlinks), a copy is made, with the file's time of change.
TEST(KitFilesPosix, LinkOrCopyCopiesWhereNoLinkIsAllowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "makes a file of another owner, which needs root; no other way to make a "
                    "link fail (another file system) is at hand";
  }
  if (Read("/proc/sys/fs/protected_hardlinks").substr(0, 1) != "1") {
    GTEST_SKIP() << "fs.protected_hardlinks is off: every link is allowed";
  }
  OtherOwner setup;
  const std::string to = setup.own + "/entry";
  const std::optional<std::string> said = AsNobody([&] {
    bool copied = false;
    const int error = LinkOrCopy(setup.source, to, copied);
    bool again = false;
    const int second = LinkOrCopy(setup.source, to, again);
    return std::to_string(error) + (copied ? " copied " : " linked ") + std::to_string(second);
  });
  if (!said) GTEST_SKIP() << "cannot run a process as the user nobody (uid 65534)";
  EXPECT_EQ(*said, "0 copied " + std::to_string(EEXIST));
  const EntryFacts from = LookAtEntry(setup.source);
  const EntryFacts copy = LookAtEntry(to);
  ASSERT_TRUE(copy.exists);
  EXPECT_TRUE(copy.regular);
  EXPECT_FALSE(copy.identity == from.identity);
  EXPECT_EQ(copy.links, 1U);
  EXPECT_EQ(from.links, 1U);
  EXPECT_EQ(copy.size, from.size);
  EXPECT_EQ(copy.modified, from.modified);
  EXPECT_EQ(copy.modified, std::int64_t{1234567890} * 1000000000 + 987654321);
  EXPECT_EQ(ReadFile(to), "Area UTIL\r\nFile A.ZIP\r\n");
}

TEST(KitFilesPosix, ExchangeFoldersTradesPlaces) {
  ScratchDir dir;
  fs::create_directory(dir / "queue");
  fs::create_directory(dir / "spool");
  WriteFile(dir / "spool/A.TIC", "copy");
  const int error = ExchangeFolders(dir / "queue", dir / "spool");
  if (error == EINVAL || error == ENOTSUP) {
    GTEST_SKIP() << "the file system of " << dir.path() << " cannot exchange two names";
  }
  ASSERT_EQ(error, 0);
  EXPECT_EQ(ReadFile(dir / "queue/A.TIC"), "copy");
  EXPECT_TRUE(fs::is_directory(dir / "spool"));
  EXPECT_TRUE(fs::is_empty(dir / "spool"));

  EXPECT_EQ(ExchangeFolders(dir / "queue", dir / "none"), ENOENT);
  EXPECT_EQ(ReadFile(dir / "queue/A.TIC"), "copy");
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// --- the inbounds' watch ----------------------------------------------------

TEST(KitFolderWatch, HandsOnWhatArrivesInAWatchedFolder) {
  ScratchDir dir;
  for (const char* folder : {"inb", "inb2", "other", "inb/sub"}) fs::create_directory(dir / folder);
  std::mutex mutex;
  std::condition_variable told;
  std::vector<std::pair<std::size_t, std::string>> arrived;
  FolderWatch watch({dir / "inb", dir / "inb2"}, [&](std::size_t folder, const std::string& name) {
    const std::lock_guard<std::mutex> held(mutex);
    arrived.emplace_back(folder, name);
    told.notify_all();
  });
  if (!watch.Watching()) GTEST_SKIP() << "the system cannot watch " << dir.path();

  // Created and closed there.
  const int fd = ::open((dir / "inb/MADE.TIC").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "Area", 4), 4);
  ASSERT_EQ(::close(fd), 0);
  {
    // Handed on while the watch goes on, not only at its stop: the toss
    // may remove the file right after. (A bound for a watch that never tells.)
    std::unique_lock<std::mutex> held(mutex);
    EXPECT_TRUE(told.wait_for(held, std::chrono::seconds(30), [&] { return !arrived.empty(); }));
  }
  // Renamed into it from a folder not watched, and linked into it.
  WriteFile(dir / "other/MOVED.TIC", "Area");
  fs::rename(dir / "other/MOVED.TIC", dir / "inb2/MOVED.TIC");
  WriteFile(dir / "other/LINKED.TIC", "Area");
  fs::create_hard_link(dir / "other/LINKED.TIC", dir / "inb2/LINKED.TIC");
  // Not handed on: files in a folder not watched, or below a watched one.
  WriteFile(dir / "other/ELSE.TIC", "Area");
  WriteFile(dir / "inb/sub/BELOW.TIC", "Area");

  watch.Stop();
  // A name may be handed on more than once (at its creation and at its
  // close): what counts is which names came, from which folder.
  const std::lock_guard<std::mutex> held(mutex);
  const std::set<std::pair<std::size_t, std::string>> names(arrived.begin(), arrived.end());
  EXPECT_EQ(names, (std::set<std::pair<std::size_t, std::string>>{
                       {0, "MADE.TIC"}, {1, "LINKED.TIC"}, {1, "MOVED.TIC"}}));
}

TEST(KitFolderWatch, NothingFromAFolderNotWatched) {
  ScratchDir dir;
  fs::create_directory(dir / "inb");
  fs::create_directory(dir / "other");
  WriteFile(dir / "inb/C.TIC", "Area");
  std::mutex mutex;
  std::vector<std::string> arrived;
  {
    FolderWatch watch({dir / "inb"}, [&](std::size_t, const std::string& name) {
      const std::lock_guard<std::mutex> held(mutex);
      arrived.push_back(name);
    });
    if (!watch.Watching()) GTEST_SKIP() << "the system cannot watch " << dir.path();
    WriteFile(dir / "other/A.TIC", "Area");
    fs::rename(dir / "other/A.TIC", dir / "other/B.TIC");
    // Moved out of the watched folder: nothing arrived there.
    fs::rename(dir / "inb/C.TIC", dir / "other/C.TIC");
    watch.Stop();
  }
  const std::lock_guard<std::mutex> held(mutex);
  EXPECT_EQ(arrived, std::vector<std::string>{});
}

TEST(KitFolderWatch, NotWatchingAFolderThatIsNotThere) {
  ScratchDir dir;
  fs::create_directory(dir / "inb");
  FolderWatch watch({dir / "inb", dir / "none"}, [](std::size_t, const std::string&) {});
  EXPECT_FALSE(watch.Watching());
  watch.Stop();
}

// --- the configuration file ------------------------------------------------

// A FIFO where veldro.conf should be: an error at once, not a wait for a
// writer that never comes.
TEST(KitSettingsPosix, FifoAsConfigurationFileIsAnError) {
  ScratchDir dir;
  const std::string fifo = dir / "veldro.conf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  KitSettingsResult result;
  EXPECT_TRUE(testing::EndsSoon(
      [&] {
        result = ReadKitSettings([&](const char* name) -> std::optional<std::string> {
          if (std::string(name) == "VELDRO_CONF") return fifo;
          return std::nullopt;
        });
      },
      [&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }));
  EXPECT_FALSE(result.settings.has_value());
  EXPECT_NE(result.error.find(fifo), std::string::npos) << result.error;
}

}  // namespace
}  // namespace veldro
