// How the process ends: with its code, or as a kept stop ends a program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/Process.h"

namespace veldro {
namespace {

class EndProcessDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndProcessDeathTest, EndsWithTheCodeWhenNoStopWasKept) {
  EXPECT_EXIT(EndProcess(3), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(EndProcess(0), ::testing::ExitedWithCode(0), "");
}

#if !defined(_WIN32)
// The first stop kept ends the process, even one that is blocked, and what
// the streams hold is written first.
TEST_F(EndProcessDeathTest, EndsByTheFirstKeptStopAfterFlushing) {
  for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          std::setvbuf(stderr, nullptr, _IOFBF, 4096);
          std::fputs("written before the end", stderr);
          KeepStop(stop);
          KeepStop(stop == SIGTERM ? SIGINT : SIGTERM);
          EndProcess(0);
        },
        ::testing::KilledBySignal(stop), "written before the end");
  }
  EXPECT_EXIT(
      {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        std::signal(SIGTERM, SIG_IGN);
        KeepStop(SIGTERM);
        EndProcess(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// Closed standard streams are opened on the null device, in their own
// numbers, and SIGPIPE is ignored.
TEST_F(EndProcessDeathTest, PrepareProcessOpensClosedStreamsAndIgnoresSigpipe) {
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(2);
        PrepareProcess();
        const int next = ::open("/dev/null", O_RDONLY);
        const bool ignored = std::signal(SIGPIPE, SIG_DFL) == SIG_IGN;
        ::_exit(::fcntl(0, F_GETFD) >= 0 && ::fcntl(2, F_GETFD) >= 0 && next > 2 && ignored ? 7
                                                                                            : 8);
      },
      ::testing::ExitedWithCode(7), "");
}
#else
TEST_F(EndProcessDeathTest, EndsAsCtrlCEndsAProgramAfterAKeptStop) {
  EXPECT_EXIT(
      {
        KeepStop(SIGINT);
        EndProcess(0);
      },
      ::testing::ExitedWithCode(static_cast<int>(0xC000013A)), "");
}
#endif

}  // namespace
}  // namespace veldro
