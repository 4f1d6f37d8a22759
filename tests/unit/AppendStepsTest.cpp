// AppendFile's open, write and close go through its steps, so that a dry
// run answers them without a descriptor of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/AppendFile.h"

namespace veldro {
namespace {

// Steps that record what was asked and fail where told.
class ScriptedSteps final : public AppendSteps {
 public:
  bool openFails = false;
  bool settleFails = false;
  std::vector<std::string> asked;

  bool Open(const std::string& path, std::intptr_t& handle) override {
    asked.push_back("open " + path);
    if (openFails) {
      errno = EACCES;
      return false;
    }
    handle = 7;
    return true;
  }
  bool Settle(std::intptr_t handle) override {
    asked.push_back("settle " + std::to_string(handle));
    if (settleFails) errno = EBADF;
    return !settleFails;
  }
  bool Write(std::intptr_t handle, std::string_view text) override {
    asked.push_back("write " + std::to_string(handle) + " " + std::string(text));
    return true;
  }
  std::optional<FileIdentity> Identity(std::intptr_t) override { return FileIdentity{1, 2}; }
  bool Close(std::intptr_t handle) override {
    asked.push_back("close " + std::to_string(handle));
    errno = 0;  // a close that succeeds may leave errno as it likes
    return true;
  }
};

TEST(AppendSteps, EachCallGoesThroughTheSteps) {
  ScriptedSteps steps;
  {
    AppendFile file(steps);
    ASSERT_TRUE(file.Open("x.log"));
    EXPECT_TRUE(file.Write("line\n"));
    EXPECT_EQ(file.Identity(), (FileIdentity{1, 2}));
  }  // closed as it goes
  EXPECT_EQ(steps.asked,
            (std::vector<std::string>{"open x.log", "settle 7", "write 7 line\n", "close 7"}));
}

TEST(AppendSteps, AFailedSettleClosesTheFileAndKeepsItsError) {
  ScriptedSteps steps;
  steps.settleFails = true;
  AppendFile file(steps);
  EXPECT_FALSE(file.Open("x.log"));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("line\n"));
  EXPECT_EQ(file.Identity(), std::nullopt);
  EXPECT_EQ(steps.asked, (std::vector<std::string>{"open x.log", "settle 7", "close 7"}));
}

TEST(AppendSteps, AFailedOpenLeavesNothingToClose) {
  ScriptedSteps steps;
  steps.openFails = true;
  AppendFile file(steps);
  EXPECT_FALSE(file.Open("x.log"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(steps.asked, (std::vector<std::string>{"open x.log"}));
}

}  // namespace
}  // namespace veldro
