#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace veldro
