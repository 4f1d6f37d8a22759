// What only the POSIX half of the platform layer must get right.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OwnNodes.h"
#include "Scratch.h"
#include "base/ChunkReader.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"

namespace veldro {
namespace {

std::atomic<bool> interrupted{false};

void NoteSignal(int) {
  interrupted = true;
}

// A signal whose handler does not ask for restarted calls makes a blocked
// read fail with EINTR: the read is tried again, and the data still arrives.
TEST(ReadOnlyFile, InterruptedReadIsRetried) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  ReadOnlyFile file;
  ASSERT_TRUE(file.Open("/dev/fd/" + std::to_string(fds[0])));
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string line = "Area UTIL\n";
    EXPECT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fds[1]);
  });
  char buffer[64];
  const long got = file.Read(buffer, sizeof buffer);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(fds[0]);
  EXPECT_TRUE(interrupted);
  ASSERT_EQ(got, 10);
  EXPECT_EQ(std::string(buffer, 10), "Area UTIL\n");
}

// The listing gives each entry's type: a regular file, and a link that the
// search follows to one, are taken on its word.
TEST(FileSearch, SaysWhenTheListingGaveARegularFile) {
  veldro::testing::ScratchDir dir;
  veldro::testing::WriteFile(dir / "PLAIN.TIC", "");
  std::filesystem::create_symlink(dir / "PLAIN.TIC", dir.path() / "LINK.TIC");
  FileSearch search;
  std::string name;
  std::vector<std::string> listed;
  for (bool more = search.FindFirst(dir / "*.TIC", name); more; more = search.FindNext(name)) {
    if (search.ListedRegular()) listed.push_back(name);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"LINK.TIC", "PLAIN.TIC"}));
}

// Counts the bytes each read delivers.
class CountedFile {
 public:
  explicit CountedFile(ReadOnlyFile& file) : file_(file) {}
  long Read(char* buffer, std::size_t size) {
    const long got = file_.Read(buffer, size);
    if (got > 0) bytes += static_cast<std::size_t>(got);
    return got;
  }
  std::size_t bytes = 0;

 private:
  ReadOnlyFile& file_;
};

// A link to a zero device renamed over a .TIC file after the listing: the open
// on the listing's word reads one block of it at most, as the scan's
// reader asks for blocks, and then reads on no more. Checked at the open,
// it is no regular file.
TEST(ReadOnlyFile, DeviceLinkedInAfterTheListingGivesOneBlockAtMost) {
  veldro::testing::ScratchDir dir;
  const std::string path = dir / "x.TIC";
  veldro::testing::WriteFile(path, "Area UTIL\r\n");
  FileSearch search;
  std::string name;
  ASSERT_TRUE(search.FindFirst(dir / "*.TIC", name));
  ASSERT_TRUE(search.ListedRegular());
  // The test's own zero device, in a folder apart from the listed one.
  const veldro::testing::ScratchDir devices;
  const std::string noDevice =
      veldro::testing::MakeDevice(devices / "ZERO", veldro::testing::ZeroDevice);
  if (!noDevice.empty()) GTEST_SKIP() << noDevice;
  std::filesystem::create_symlink(devices / "ZERO", dir.path() / "zero");
  std::filesystem::rename(dir.path() / "zero", path);

  ReadOnlyFile file;
  ASSERT_TRUE(file.OpenListedRegular(path));
  CountedFile counted(file);
  ChunkReader<CountedFile> reader(counted);
  std::string_view chunk;
  constexpr std::size_t block = std::size_t{128} * 1024;
  // Ten blocks' worth of chunks would mean it read on.
  std::size_t chunks = 0;
  while (chunks < 10 * block / 98 && reader.Next(98, chunk)) ++chunks;
  EXPECT_FALSE(reader.Failed());
  EXPECT_GT(counted.bytes, 0u);
  EXPECT_LE(counted.bytes, block);
  EXPECT_LT(chunks, 10 * block / 98) << "it read on past the first block";

  ReadOnlyFile checked;
  bool regular = true;
  ASSERT_TRUE(checked.OpenRegular(path, regular));
  EXPECT_FALSE(regular);
}

}  // namespace
}  // namespace veldro
