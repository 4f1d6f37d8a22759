// The platform's look at paths and its program search, on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

namespace veldro {
namespace {

using testing::OnWindows;
using testing::ScratchDir;
using testing::Sep;

// Sets an environment variable for one test and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    Set(value);
  }
  ~ScopedVariable() { Set(had_ ? old_ : ""); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::string& value) {
#if defined(_WIN32)
    ::_putenv_s(name_, value.c_str());
#else
    ::setenv(name_, value.c_str(), 1);
#endif
  }
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(DirectoryOf, Table) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"UPDATE.BAT", ""},
      {"spool/UPDATE.BAT", "spool"},
      {"/UPDATE.BAT", "/"},
      {"/var/spool/UPDATE.BAT", "/var/spool"},
  };
  if (OnWindows) {
    cases.insert(cases.end(), {{"C:UPDATE.BAT", "C:"},
                               {"C:\\UPDATE.BAT", "C:\\"},
                               {"C:\\BBS\\UPDATE.BAT", "C:\\BBS"},
                               {"CD\\UPDATE.BAT", "CD"},  // a folder of two letters is no drive
                               {"\\UPDATE.BAT", "\\"}});
  } else {
    cases.push_back({"C:\\BBS\\UPDATE.BAT", ""});  // a backslash is part of a name here
  }
  for (const auto& [path, folder] : cases) EXPECT_EQ(DirectoryOf(path), folder) << path;
}

// The folder of a bare name is the current one: that is what is opened.
TEST(FolderOrCurrent, AnEmptyFolderIsTheCurrentOne) {
  EXPECT_EQ(FolderOrCurrent(DirectoryOf("UPDATE.BAT")), ".");
  EXPECT_EQ(FolderOrCurrent(DirectoryOf("spool/UPDATE.BAT")), "spool");
  EXPECT_EQ(FolderOrCurrent(DirectoryOf("/UPDATE.BAT")), "/");
}

TEST(InspectPath, KindsAndIdentity) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "a" / "b");
  testing::WriteFile(dir / "f", "x");
  EXPECT_EQ(InspectPath(dir / "a").kind, PathKind::Directory);
  EXPECT_EQ(InspectPath(dir / "f").kind, PathKind::File);
  const PathFacts missing = InspectPath(dir / "none");
  EXPECT_EQ(missing.kind, PathKind::Missing);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(InspectPath("").kind, PathKind::Missing);

  const PathFacts plain = InspectPath(dir / "a");
  const PathFacts roundabout = InspectPath(dir / "a" + Sep + "b" + Sep + ".." + Sep + ".");
  ASSERT_TRUE(plain.known);
  ASSERT_TRUE(roundabout.known);
  EXPECT_EQ(plain.identity, roundabout.identity);
  EXPECT_FALSE(plain.identity == InspectPath(dir / "a" + Sep + "b").identity);
  EXPECT_TRUE(MayRead(dir / "a"));
  EXPECT_TRUE(MayWrite(dir / "a"));
  EXPECT_TRUE(MayWrite(dir / "f"));
  EXPECT_FALSE(MayWrite(dir / "none"));
}

TEST(SpellingInAnotherCase, FindsTheSpellingThatExists) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "Files" / "Games");
  const std::string asked = dir / "files" + Sep + "GAMES";
  if (OnWindows) {
    EXPECT_EQ(SpellingInAnotherCase(asked), "");  // names ignore case: it exists as asked
  } else {
    EXPECT_EQ(SpellingInAnotherCase(asked), dir / "Files" + Sep + "Games");
    EXPECT_EQ(SpellingInAnotherCase(dir / "Files" + Sep + "Games"), "");  // exists as it is
    EXPECT_EQ(SpellingInAnotherCase(dir / "files" + Sep + "none"), "");
  }
}

#if !defined(_WIN32)
TEST(LookUpProgram, SearchesPathAsPosixSpawnpDoes) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::create_directories(dir.path() / "b");
  testing::WriteFile(dir / "a/FB", "#!/bin/sh\n");  // there, but not executable
  testing::WriteScript(dir / "b/FB", "");
  testing::WriteScript(dir / "b/NOHASH", "");
  testing::WriteFile(dir / "b/NOHASH", "echo\n");
  const ScopedVariable path("PATH", dir / "a" + ":" + dir / "b");

  ProgramLookup lookup = LookUpProgram("FB");
  EXPECT_EQ(lookup.path, dir / "b/FB");
  EXPECT_EQ(lookup.error, 0);

  lookup = LookUpProgram("NONE");
  EXPECT_EQ(lookup.path, "");
  EXPECT_EQ(lookup.error, ENOENT);

  lookup = LookUpProgram(dir / "a/FB");  // a name with a '/' is not searched for
  EXPECT_EQ(lookup.path, dir / "a/FB");
  EXPECT_EQ(lookup.error, EACCES);

  lookup = LookUpProgram("NOHASH");
  EXPECT_EQ(lookup.path, dir / "b/NOHASH");
  EXPECT_EQ(lookup.error, ENOEXEC);

  const ScopedVariable onlyA("PATH", dir / "a");
  lookup = LookUpProgram("FB");
  EXPECT_EQ(lookup.path, dir / "a/FB");
  EXPECT_EQ(lookup.error, EACCES);
}

// The rows of the table above ProgramSearch_posix.cpp's search, and the two
// kinds of candidate passed over: a directory, and one that may not be run.
TEST(LookUpProgram, EmptyEntriesFoldersAndTheFirstRefusal) {
  ScratchDir dir;
  for (const char* folder : {"a", "a2", "b", "c/FB", "here"})
    std::filesystem::create_directories(dir.path() / folder);
  testing::WriteFile(dir / "a/FB", "#!/bin/sh\n");  // there, but not executable
  testing::WriteFile(dir / "a2/FB", "#!/bin/sh\n");
  testing::WriteScript(dir / "b/FB", "");
  testing::WriteScript(dir / "here/FB", "");
  struct Case {
    std::string path;
    std::string found;
    int error;
  };
  const std::string a = dir / "a", a2 = dir / "a2", b = dir / "b", c = dir / "c";
  const std::vector<Case> cases = {
      {":" + b, "./FB", 0},  // an empty entry is the current directory
      {b + ":", b + "/FB", 0},
      {a + "::" + b, "./FB", 0},
      {c + ":" + b, b + "/FB", 0},        // c/FB is a folder, no program
      {a + ":" + a2, a + "/FB", EACCES},  // the first one that may not be run is named
      {a2 + ":" + a + ":" + b, b + "/FB", 0},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "here");
  for (const Case& t : cases) {
    const ScopedVariable path("PATH", t.path);
    const ProgramLookup lookup = LookUpProgram("FB");
    EXPECT_EQ(lookup.path, t.found) << t.path;
    EXPECT_EQ(lookup.error, t.error) << t.path;
  }
  std::filesystem::current_path(before);
}
#else
TEST(LookUpProgram, TriesTheExtensionsInDosOrder) {
  ScratchDir dir;
  testing::WriteFile(dir / "FB.bat", "@echo off\r\n");
  testing::WriteFile(dir / "FB.exe", "MZ");
  const ScopedVariable path("PATH", dir.path().string());
  const ScopedVariable comspec("COMSPEC", dir / "FB.exe");
  EXPECT_EQ(LookUpProgram("FB").path, dir / "FB.exe");
  testing::WriteFile(dir / "FB.com", "MZ");
  EXPECT_EQ(LookUpProgram("FB").path, dir / "FB.com");
  const ProgramLookup batch = LookUpProgram("FB.bat");
  EXPECT_EQ(batch.path, dir / "FB.bat");
  EXPECT_EQ(batch.interpreter, dir / "FB.exe");
  EXPECT_EQ(batch.error, 0);
  EXPECT_EQ(LookUpProgram("NONE").error, ENOENT);
}
#endif

}  // namespace
}  // namespace veldro
