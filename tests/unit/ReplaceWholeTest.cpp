// Replacing a file whole, on the real file system: each step the system
// takes can be made to fail, and the old file must stay as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnNodes.h"
#endif

#include "Platform.h"
#include "Scratch.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceWhole.h"

namespace veldro {
namespace {

using testing::FileLineEnd;
using testing::ReadFile;
using testing::ScratchDir;
using testing::TextLines;
using testing::WriteFile;
using Kind = ReplaceOutcome::Kind;

enum class Step {
  Inspect,
  CreateBeside,
  OpenInPlace,
  Lock,
  Write,
  Cut,
  Flush,
  SetPermissions,
  Close,
  Rename
};

// The system's steps, with some of them failing, each with its errno: a
// failing write writes half first, as a disk that fills up does, and a
// failing close still closes. `meanwhile` runs as the new file is created,
// for what another program might do between the steps.
class FailingSteps final : public ReplaceSteps {
 public:
  explicit FailingSteps(std::map<Step, int> failing = {}) : failing_(std::move(failing)) {}

  bool Inspect(const std::string& path, ExistingFile& existing) override {
    return !Fails(Step::Inspect) && real_.Inspect(path, existing);
  }
  bool CreateBeside(const std::string& path, std::string& newPath, std::intptr_t& handle) override {
    if (meanwhile) meanwhile();
    return !Fails(Step::CreateBeside) && real_.CreateBeside(path, newPath, handle);
  }
  bool OpenInPlace(const std::string& path, const FileIdentity& identity,
                   std::intptr_t& handle) override {
    return !Fails(Step::OpenInPlace) && real_.OpenInPlace(path, identity, handle);
  }
  bool Lock(std::intptr_t handle) override {
    const bool locked = !Fails(Step::Lock) && real_.Lock(handle);
    if (locked) ++locks;
    return locked;
  }
  void Unlock(std::intptr_t handle) override {
    --locks;
    real_.Unlock(handle);
  }
  bool Cut(std::intptr_t handle) override { return !Fails(Step::Cut) && real_.Cut(handle); }
  bool Write(std::intptr_t handle, std::string_view text) override {
    if (failing_.count(Step::Write) != 0) real_.Write(handle, text.substr(0, text.size() / 2));
    return !Fails(Step::Write) && real_.Write(handle, text);
  }
  bool Flush(std::intptr_t handle) override { return !Fails(Step::Flush) && real_.Flush(handle); }
  bool SetPermissions(std::intptr_t handle, unsigned permissions) override {
    return !Fails(Step::SetPermissions) && real_.SetPermissions(handle, permissions);
  }
  bool Close(std::intptr_t handle) override {
    const bool closed = real_.Close(handle);
    return !Fails(Step::Close) && closed;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return !Fails(Step::Rename) && real_.Rename(from, to);
  }
  void Remove(const std::string& path) override {
    removed.push_back(path);
    real_.Remove(path);
  }

  std::function<void()> meanwhile;
  std::vector<std::string> removed;
  int locks = 0;  // taken and not yet given back

 private:
  bool Fails(Step step) {
    const auto found = failing_.find(step);
    if (found == failing_.end()) return false;
    errno = found->second;
    return true;
  }

  ReplaceSteps& real_ = SystemReplaceSteps();
  std::map<Step, int> failing_;
};

class Replace : public ::testing::Test {
 protected:
  ScratchDir dir;
  const std::string path = dir / "UPDATE.BAT";
  const std::string oldText = "FBP AREA.DAT Old " + std::string(4000, 'o') + "\n";
  const std::string newText = "FBP AREA.DAT Games Utilities \n";

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string Text() const { return TextLines(ReadFile(path), FileLineEnd); }
};

TEST_F(Replace, NewFileTakesThePathAndNothingElseStays) {
  const ReplaceOutcome outcome = ReplaceWhole(path, newText, {});
  EXPECT_EQ(outcome.kind, Kind::Replaced);
  EXPECT_EQ(Text(), newText);
  EXPECT_EQ(Names(), std::set<std::string>{"UPDATE.BAT"});
}

TEST_F(Replace, OldFileIsReplacedByANewOne) {
  WriteFile(path, oldText);
  const std::optional<FileIdentity> before = IdentityOf(path);
  EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::Replaced);
  EXPECT_EQ(Text(), newText);
  EXPECT_NE(IdentityOf(path), before);  // a new file, not the old one rewritten
  EXPECT_EQ(Names(), std::set<std::string>{"UPDATE.BAT"});
}

TEST_F(Replace, EmptyTextLeavesAnEmptyFile) {
  WriteFile(path, oldText);
  EXPECT_EQ(ReplaceWhole(path, "", {}).kind, Kind::Replaced);
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(Replace, OneOfTheInputsIsLeftAlone) {
  WriteFile(path, oldText);
  WriteFile(dir / "AREA.DAT", "area data");
  const std::vector<FileIdentity> inputs = {*IdentityOf(dir / "AREA.DAT"), *IdentityOf(path)};
  EXPECT_EQ(ReplaceWhole(path, newText, inputs).kind, Kind::IsAnInput);
  EXPECT_EQ(ReadFile(path), oldText);
  // Another file's identity is no reason to refuse.
  EXPECT_EQ(ReplaceWhole(path, newText, std::span(inputs).first(1)).kind, Kind::Replaced);
}

TEST_F(Replace, DirectoryIsLeftAlone) {
  std::filesystem::create_directory(path);
  EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::NotRegular);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Names(), std::set<std::string>{"UPDATE.BAT"});
}

TEST_F(Replace, MissingFolderFails) {
  const ReplaceOutcome outcome = ReplaceWhole(dir / "nodir/UPDATE.BAT", newText, {});
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, ENOENT);
}

// Whichever step fails, the old file is as it was and the new one is gone.
TEST_F(Replace, AnyFailingStepLeavesTheOldFileWhole) {
  for (const Step step : {Step::Inspect, Step::CreateBeside, Step::Write, Step::Flush,
                          Step::SetPermissions, Step::Close, Step::Rename}) {
    WriteFile(path, oldText);
    const std::optional<FileIdentity> before = IdentityOf(path);
    FailingSteps steps({{step, ENOSPC}});
    const ReplaceOutcome outcome = ReplaceWhole(path, newText, {}, steps);
    const int number = static_cast<int>(step);
    EXPECT_EQ(outcome.kind, Kind::Failed) << number;
    EXPECT_EQ(outcome.error, ENOSPC) << number;
    EXPECT_EQ(ReadFile(path), oldText) << number;
    EXPECT_EQ(IdentityOf(path), before) << number;
    EXPECT_EQ(Names(), std::set<std::string>{"UPDATE.BAT"}) << number;
    // Only a file that was made is removed, and never the old one.
    const bool made = step != Step::Inspect && step != Step::CreateBeside;
    EXPECT_EQ(steps.removed.size(), made ? 1u : 0u) << number;
    for (const std::string& removed : steps.removed) EXPECT_NE(removed, path) << number;
  }
}

// A folder that takes no new file: the file in it is rewritten in place,
// for the errors that say so only.
TEST_F(Replace, FolderThatTakesNoNewFile) {
  struct Case {
    int error;
    bool exists;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {EACCES, true, Kind::RewrittenInPlace}, {EROFS, true, Kind::RewrittenInPlace},
      {EPERM, true, Kind::RewrittenInPlace},  {EACCES, false, Kind::Failed},
      {ENOSPC, true, Kind::Failed},           {EEXIST, true, Kind::Failed},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.exists) WriteFile(path, oldText);
    const std::optional<FileIdentity> before = IdentityOf(path);
    FailingSteps steps({{Step::CreateBeside, c.error}});
    const ReplaceOutcome outcome = ReplaceWhole(path, newText, {}, steps);
    EXPECT_EQ(outcome.kind, c.kind) << c.error << " " << c.exists;
    if (outcome.kind == Kind::RewrittenInPlace) {
      EXPECT_EQ(Text(), newText) << c.error;
      EXPECT_EQ(IdentityOf(path), before) << c.error;  // the same file
    } else {
      EXPECT_EQ(outcome.error, c.error);
      EXPECT_EQ(std::filesystem::exists(path), c.exists);
      if (c.exists) {
        EXPECT_EQ(ReadFile(path), oldText) << c.error;
      }
    }
    EXPECT_EQ(Names().size(), c.exists ? 1u : 0u) << c.error;
  }
}

TEST_F(Replace, InPlaceOpenThatFailsLeavesTheFileAlone) {
  WriteFile(path, oldText);
  FailingSteps steps({{Step::CreateBeside, EACCES}, {Step::OpenInPlace, EIO}});
  const ReplaceOutcome outcome = ReplaceWhole(path, newText, {}, steps);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, EIO);
  EXPECT_EQ(ReadFile(path), oldText);
}

// A file put in the old one's place after it was looked at is not the one
// to empty: the open in place checks that it is still the same file.
TEST_F(Replace, InPlaceWriteRefusesAFileSwappedInMeanwhile) {
  WriteFile(path, oldText);
  FailingSteps steps({{Step::CreateBeside, EACCES}});
  steps.meanwhile = [&] {
    WriteFile(path + ".other", "another file\n");
    std::filesystem::rename(path + ".other", path);
  };
  const ReplaceOutcome outcome = ReplaceWhole(path, newText, {}, steps);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(ReadFile(path), "another file\n");
}

// Another process's lock on the file, as the system keeps it: flock on
// POSIX, LockFileEx on Windows, each on an open file of its own.
class HeldLock {
 public:
  // `shared`: a reader's lock, which a writer's must wait for all the same.
  explicit HeldLock(const std::string& path, bool shared = false) {
#if defined(_WIN32)
    file_ = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED start{};
    held_ =
        file_ != INVALID_HANDLE_VALUE &&
        ::LockFileEx(file_, shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start);
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    held_ = fd_ >= 0 && ::flock(fd_, shared ? LOCK_SH : LOCK_EX) == 0;
#endif
  }
  ~HeldLock() {
    Release();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const {
    return held_;
  }
  void Release() {
#if defined(_WIN32)
    if (file_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED start{};
    if (held_) ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &start);
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
#else
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the last descriptor of the open file
    fd_ = -1;
#endif
    held_ = false;
  }

 private:
#if defined(_WIN32)
  HANDLE file_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

// In place, runs at once take turns: the write waits while another holds
// the file's lock, and then the file holds its text alone.
// A shared lock held by another is waited for too: the write's own lock is
// the exclusive one, which two runs cannot hold at once.
TEST_F(Replace, InPlaceWriteWaitsForTheLockOfAnother) {
  for (const bool shared : {false, true}) {
    WriteFile(path, oldText);
    HeldLock other(path, shared);
    ASSERT_TRUE(other.Held());
    FailingSteps steps({{Step::CreateBeside, EACCES}});
    ReplaceOutcome outcome;
    std::thread writer([&] { outcome = ReplaceWhole(path, newText, {}, steps); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ReadFile(path), oldText) << "written while another held the lock, shared: " << shared;
    other.Release();
    writer.join();
    EXPECT_EQ(outcome.kind, Kind::RewrittenInPlace);
    EXPECT_EQ(Text(), newText);
    EXPECT_EQ(steps.locks, 0) << "the lock was not given back";
  }
}

// A lock that cannot be had, or a cut that fails: the file as it was, or
// what was written, never a mix past the new text's end.
TEST_F(Replace, InPlaceLockOrCutThatFails) {
  WriteFile(path, oldText);
  FailingSteps lockFails({{Step::CreateBeside, EACCES}, {Step::Lock, ENOLCK}});
  ReplaceOutcome outcome = ReplaceWhole(path, newText, {}, lockFails);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, ENOLCK);
  EXPECT_EQ(ReadFile(path), oldText);

  FailingSteps cutFails({{Step::CreateBeside, EACCES}, {Step::Cut, EIO}});
  outcome = ReplaceWhole(path, newText, {}, cutFails);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, EIO);
  EXPECT_EQ(cutFails.locks, 0) << "the lock was not given back";

  // A close that reports an error (NFS tells a lost write there): not a rewrite.
  FailingSteps closeFails({{Step::CreateBeside, EACCES}, {Step::Close, EIO}});
  outcome = ReplaceWhole(path, newText, {}, closeFails);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, EIO);
}

#if !defined(_WIN32)
class ReplacePermissions : public Replace {
 protected:
  void SetUp() override { previous_ = ::umask(022); }
  void TearDown() override { ::umask(previous_); }
  unsigned Mode() const {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777u;
  }

 private:
  mode_t previous_ = 0;
};

// The old file's permission bits less the umask; 0666 less the umask for a
// new one. Set-id and sticky bits are not carried over to a file that may
// now have another owner.
TEST_F(ReplacePermissions, OldBitsLessTheUmask) {
  struct Case {
    int oldMode;  // -1: no old file
    mode_t umask;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {-1, 022, 0644},   {-1, 0, 0666},   {-1, 077, 0600},    {0750, 022, 0750},
      {0777, 027, 0750}, {0600, 0, 0600}, {04755, 022, 0755}, {0444, 022, 0444},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.oldMode >= 0) {
      WriteFile(path, oldText);
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    ::umask(c.umask);
    EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::Replaced) << c.oldMode;
    EXPECT_EQ(Mode(), c.expected) << std::oct << c.oldMode << " " << c.umask;
    EXPECT_EQ(Text(), newText);
  }
}

TEST_F(Replace, LinksFifosAndDevicesAreLeftAlone) {
  WriteFile(dir / "target", oldText);
  std::filesystem::create_symlink("target", path);
  EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::NotRegular);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(dir / "target"), oldText);

  std::filesystem::remove(path);
  std::filesystem::create_symlink("nowhere", path);
  EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::NotRegular);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(ReplaceWhole(path, newText, {}).kind, Kind::NotRegular);
  // A null device of the test's own, apart: a fault must not replace the machine's.
  const ScratchDir devices;
  const std::string noDevice = testing::MakeDevice(devices / "NULL", testing::NullDevice);
  if (noDevice.empty()) {
    EXPECT_EQ(ReplaceWhole(devices / "NULL", newText, {}).kind, Kind::NotRegular);
    EXPECT_TRUE(std::filesystem::is_character_file(devices / "NULL"));
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"UPDATE.BAT", "target"}));
}

// A FIFO put in place of the file between the look and the open in place
// fails the open at once, instead of holding it until a reader comes.
TEST_F(Replace, InPlaceOpenOfAFifoDoesNotWait) {
  WriteFile(path, oldText);
  FailingSteps steps({{Step::CreateBeside, EROFS}});
  steps.meanwhile = [&] {
    std::filesystem::remove(path);
    ::mkfifo(path.c_str(), 0644);
  };
  ReplaceOutcome outcome;
  EXPECT_TRUE(testing::EndsSoon([&] { outcome = ReplaceWhole(path, newText, {}, steps); },
                                [&] { std::ifstream(path).get(); }))
      << "the open waited for a reader";
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.error, ENXIO);
}
#endif

}  // namespace
}  // namespace veldro
