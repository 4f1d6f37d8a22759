// What only the POSIX half of the platform layer must get right.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace veldro
