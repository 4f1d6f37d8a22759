#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Platform.h"
#include "Scratch.h"
#include "platform/AppendFile.h"
#include "platform/FileIdentity.h"

namespace veldro {
namespace {

using testing::FileLineEnd;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(AppendFile, LinesGoAfterWhatIsThereInThePlatformsLineEnds) {
  ScratchDir dir;
  const std::string path = dir / "VELDRO.LOG";
  WriteFile(path, "earlier run" + FileLineEnd);
  AppendFile log;
  ASSERT_TRUE(log.Open(path));
  EXPECT_TRUE(log.IsOpen());
  const std::string longLine(30000, 'x');
  EXPECT_TRUE(log.Write("first\n"));
  EXPECT_TRUE(log.Write(longLine + "\n\n"));
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.Write("after the close\n"));
  EXPECT_EQ(ReadFile(path), "earlier run" + FileLineEnd + "first" + FileLineEnd + longLine +
                                FileLineEnd + FileLineEnd);
}

TEST(AppendFile, MissingFileIsCreatedAndItsIdentityIsThePaths) {
  ScratchDir dir;
  AppendFile log;
  ASSERT_TRUE(log.Open(dir / "new.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.log"));
  ASSERT_TRUE(log.Identity().has_value());
  EXPECT_EQ(log.Identity(), IdentityOf(dir / "new.log"));
  WriteFile(dir / "other.log", "");
  EXPECT_NE(log.Identity(), IdentityOf(dir / "other.log"));
}

TEST(AppendFile, DirectoryOrMissingFolderCannotBeOpened) {
  ScratchDir dir;
  AppendFile log;
  EXPECT_FALSE(log.Open(dir.path().string()));
  EXPECT_FALSE(log.Open(dir / "nodir/VELDRO.LOG"));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.Identity().has_value());
}

// A link as the last part of the path is not followed, to a file or to
// nowhere; a link to a folder further up the path is.
TEST(AppendFile, LinkAsTheLastPartIsRefused) {
  ScratchDir dir;
  WriteFile(dir / "target", "kept\n");
  std::filesystem::create_directory(dir / "real");
  std::error_code error;
  std::filesystem::create_symlink(dir / "target", dir / "link.log", error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.log");
  std::filesystem::create_directory_symlink(dir / "real", dir / "folder");
  AppendFile log;
  EXPECT_FALSE(log.Open(dir / "link.log"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(log.Open(dir / "dangling.log"));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(ReadFile(dir / "target"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_TRUE(NamesALink(dir / "link.log"));
  EXPECT_TRUE(NamesALink(dir / "dangling.log"));
  EXPECT_FALSE(NamesALink(dir / "target"));

  ASSERT_TRUE(log.Open((dir.path() / "folder" / "run.log").string()));
  EXPECT_TRUE(log.Write("line\n"));
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(ReadFile((dir.path() / "real" / "run.log").string()), "line" + FileLineEnd);
}

#if !defined(_WIN32)
// A FIFO that nobody reads fails the open at once; one that is read opens,
// and its writes wait as a blocking descriptor's do.
TEST(AppendFile, FifoOpensOnlyWhileItIsRead) {
  ScratchDir dir;
  const std::string path = dir / "pipe.log";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  AppendFile log;
  bool opened = true;
  int error = 0;
  EXPECT_TRUE(veldro::testing::EndsSoon(
      [&] {
        opened = log.Open(path);
        error = errno;
      },
      [&] { ::close(::open(path.c_str(), O_RDONLY)); }));
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, ENXIO);

  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(log.Open(path));
  const std::string big(200000, 'x');  // more than the FIFO holds: the write waits for the reader
  std::string got;
  std::thread drain([&] {
    char buffer[65536];
    ::fcntl(reader, F_SETFL, 0);
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_TRUE(log.Write(big + "\n"));
  EXPECT_TRUE(log.Close());
  drain.join();
  ::close(reader);
  EXPECT_EQ(got, big + "\n");
}

// The close's own error reaches the caller, which counts the log as not
// written whole: here the descriptor is closed behind the file's back, so
// the system's close of it fails.
TEST(AppendFile, CloseThatFailsSaysSo) {
  ScratchDir dir;
  const std::string path = dir / "VELDRO.LOG";
  AppendFile file;
  ASSERT_TRUE(file.Open(path));
  const std::filesystem::path opened = std::filesystem::canonical(path);
  int descriptor = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == opened) {
      descriptor = std::stoi(entry.path().filename().string());
    }
  }
  if (descriptor < 0) GTEST_SKIP() << "no /proc/self/fd to find the log's descriptor in";
  ASSERT_EQ(::close(descriptor), 0);
  errno = 0;
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(file.IsOpen());
}
#endif

}  // namespace
}  // namespace veldro
