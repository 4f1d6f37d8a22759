// The kit's queue: the names of its entries, the .TIC files of a folder, a
// move that never replaces a file, and what a toss did with an inbound's
// .TIC file, on the real file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "Scratch.h"
#include "kit/Queue.h"
#include "platform/KitFiles.h"

namespace veldro {
namespace {

namespace fs = std::filesystem;
using testing::FileExists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Sep;
using testing::WriteFile;

TEST(KitEntryNames, NameReadsBack) {
  EntryNames names(1767499200123);
  EXPECT_EQ(names.Next('l', "A.TIC"), "1767499200123.1l-A.TIC");
  for (const char how : {'l', 'c', 's'}) {
    for (const char* original :
         {"A.TIC", "my-file.tic", "7.8c-nested.tic", "with blank.TIC", "-"}) {
      const std::string entry = names.Next(how, original);
      EXPECT_EQ(OriginalName(entry), original) << entry;
      EXPECT_EQ(HowMade(entry), how) << entry;
    }
  }
}

TEST(KitEntryNames, ForeignNameLeftAlone) {
  for (const char* name : {"A.TIC", "my-file.tic", "20270104.TIC", "a.1l-x.tic", "1.l-x.tic",
                           "1.2-x.tic", "12-3.4l.tic", "1.2.3l-x.tic", ""}) {
    EXPECT_EQ(OriginalName(name), name);
    EXPECT_EQ(HowMade(name), '\0') << name;
  }
}

// Only 'l', 'c' and 's' are ways the kit makes an entry: a name of digits,
// a dot and digits before its first '-' ("20270104.15-A.TIC", "1.2x-A.TIC")
// is the processor's own.
TEST(KitEntryNames, NameThatOnlyLooksLikeOursLeftAlone) {
  for (const char* name : {"20270104.15-A.TIC", "1.2x-A.TIC"}) {
    EXPECT_EQ(OriginalName(name), name);
    EXPECT_EQ(HowMade(name), '\0') << name;
  }
}

TEST(KitEntryNames, DistinctAlsoFromSeveralThreads) {
  EntryNames names(42);
  constexpr std::size_t threads = 8;
  constexpr std::size_t each = 500;
  std::vector<std::vector<std::string>> made(threads);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&names, &made, t] {
      for (std::size_t i = 0; i < each; ++i) made[t].push_back(names.Next('l', "SAME.TIC"));
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::set<std::string> distinct;
  for (const std::vector<std::string>& some : made) distinct.insert(some.begin(), some.end());
  EXPECT_EQ(distinct.size(), threads * each);
  for (const std::string& name : distinct) {
    ASSERT_EQ(OriginalName(name), "SAME.TIC") << name;
    ASSERT_EQ(HowMade(name), 'l') << name;
  }
}

TEST(KitListTicFiles, TicFilesInAnyCaseOnly) {
  ScratchDir dir;
  const std::string folder = dir / "queue" + Sep;
  fs::create_directory(dir / "queue");
  for (const char* name : {"A.TIC", "b.tic", "C.Tic", "D.TXT", "E.TIC.bad", "F.TICX", "GTIC"}) {
    WriteFile(folder + name, "x");
  }
  fs::create_directory(folder + "H.TIC");
  int error = -1;
  std::vector<std::string> names = ListTicFiles(folder, error);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TIC", "C.Tic", "b.tic"}));
  EXPECT_EQ(error, 0);
}

TEST(KitListTicFiles, MissingFolderIsAnError) {
  ScratchDir dir;
  int error = 0;
  EXPECT_EQ(ListTicFiles(dir / "none" + Sep, error), std::vector<std::string>{});
  EXPECT_EQ(error, ENOENT);
}

TEST(KitNamesIn, EveryNameButDotAndDotDot) {
  ScratchDir dir;
  const std::string folder = dir / "spool";
  fs::create_directory(folder);
  for (const char* name : {"A.TIC", "b.txt", ".hidden"}) WriteFile(folder + Sep + name, "x");
  fs::create_directory(folder + Sep + "sub");
  int error = -1;
  std::vector<std::string> names = NamesIn(folder, error);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.TIC", "b.txt", "sub"}));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(NamesIn(dir / "none", error), std::vector<std::string>{});
  EXPECT_EQ(error, ENOENT);
}

// Every name a move tries is made anew, and one that a file has is passed
// over: the planted files stay as they were.
TEST(KitMoveIntoFolder, NeverReplacesAFileOfTheNameItTries) {
  ScratchDir dir;
  fs::create_directory(dir / "queue");
  const std::string queue = dir / "queue" + Sep;
  WriteFile(dir / "A.TIC", "the spool's copy");
  EntryNames twin(7);  // the same names, in the same order, as `names` makes
  const std::string first = twin.Next('s', "A.TIC");
  const std::string second = twin.Next('s', "A.TIC");
  const std::string third = twin.Next('s', "A.TIC");
  WriteFile(queue + first, "planted 1");
  WriteFile(queue + second, "planted 2");

  EntryNames names(7);
  int error = -1;
  const std::string moved = MoveIntoFolder(dir / "A.TIC", queue, 's', "A.TIC", names, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(moved, queue + third);
  EXPECT_EQ(ReadFile(queue + third), "the spool's copy");
  EXPECT_EQ(ReadFile(queue + first), "planted 1");
  EXPECT_EQ(ReadFile(queue + second), "planted 2");
  EXPECT_FALSE(FileExists(dir / "A.TIC"));
  EXPECT_EQ(testing::Listing(dir / "queue").size(), 3U);
}

TEST(KitMoveIntoFolder, NothingWhenTheSourceIsGone) {
  ScratchDir dir;
  fs::create_directory(dir / "queue");
  EntryNames names(7);
  int error = 0;
  EXPECT_EQ(MoveIntoFolder(dir / "A.TIC", dir / "queue" + Sep, 's', "A.TIC", names, error), "");
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(testing::Listing(dir / "queue"), std::vector<std::string>{});
}

// --- what the toss did with an inbound's .TIC file ----------------------

// An inbound with A.TIC, and its entry in intake/: a second name of the file
// ('l'), or a copy of it with its size and time of change ('c').
struct TossSetup {
  ScratchDir dir;
  std::string inbound = dir / "inb";
  std::string intake = dir / "intake" + Sep;
  std::string entry;

  explicit TossSetup(char how) {
    fs::create_directory(inbound);
    fs::create_directory(dir / "intake");
    WriteFile(Inbound("A.TIC"), "Area UTIL\r\nFile A.ZIP\r\n");
    EntryNames names(99);
    entry = intake + names.Next(how, "A.TIC");
    if (how == 'l') {
      fs::create_hard_link(Inbound("A.TIC"), entry);
    } else {
      fs::copy_file(Inbound("A.TIC"), entry);
      // A whole second for both: the library's clock may keep less than the
      // file system does, which would set the copy a little off.
      const auto time =
          std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Inbound("A.TIC")));
      fs::last_write_time(Inbound("A.TIC"), time);
      fs::last_write_time(entry, time);
    }
  }
  std::string Inbound(const std::string& name) const { return inbound + Sep + name; }
};

struct FateCase {
  const char* what;
  char how;
  TossFate fate;
  std::function<void(TossSetup&)> toss;
};

TEST(KitFateOf, WhatTheTossDid) {
  const auto remove = [](TossSetup& s) { fs::remove(s.Inbound("A.TIC")); };
  const auto renameTo = [](const char* name) {
    return [name](TossSetup& s) { fs::rename(s.Inbound("A.TIC"), s.Inbound(name)); };
  };
  // SaveTic -l: the processor's own second name for the file, in a folder
  // of its own.
  const auto savedElsewhere = [](TossSetup& s) {
    fs::create_directory(s.dir / "saved");
    fs::create_hard_link(s.Inbound("A.TIC"), s.dir / "saved" + Sep + "A.TIC");
  };
  const auto newArrival = [](const std::string& bytes) {
    return [bytes](TossSetup& s) {
      fs::remove(s.Inbound("A.TIC"));
      WriteFile(s.Inbound("A.TIC"), bytes);
    };
  };
  const FateCase cases[] = {
      {"link, the inbound's name removed", 'l', TossFate::Tossed, remove},
      {"link, the inbound's name still there", 'l', TossFate::Waiting, [](TossSetup&) {}},
      {"link, renamed .bad", 'l', TossFate::Renamed, renameTo("A.bad")},
      {"link, renamed .NTU", 'l', TossFate::Renamed, renameTo("A.NTU")},
      {"link, renamed .sec", 'l', TossFate::Renamed, renameTo("A.sec")},
      {"link, saved elsewhere and the inbound's name removed", 'l', TossFate::Tossed,
       [&](TossSetup& s) {
         savedElsewhere(s);
         remove(s);
       }},
      {"link, saved elsewhere and the inbound's name still there", 'l', TossFate::Waiting,
       savedElsewhere},
      {"link, another file arrived under the name", 'l', TossFate::Tossed,
       newArrival("Area UTIL\r\nFile A.ZIP\r\n")},
      {"copy, the inbound's file still there", 'c', TossFate::Waiting, [](TossSetup&) {}},
      {"copy, the inbound's name removed", 'c', TossFate::Tossed, remove},
      {"copy, renamed .bad", 'c', TossFate::Renamed, renameTo("A.bad")},
      {"copy, renamed .NTU", 'c', TossFate::Renamed, renameTo("A.NTU")},
      {"copy, another size under the name", 'c', TossFate::Tossed,
       [](TossSetup& s) {
         const auto time = fs::last_write_time(s.Inbound("A.TIC"));
         WriteFile(s.Inbound("A.TIC"), "Area GAMES\r\nFile B.ZIP\r\n");
         fs::last_write_time(s.Inbound("A.TIC"), time);
       }},
      {"copy, the same size but another time of change", 'c', TossFate::Tossed,
       [](TossSetup& s) {
         fs::last_write_time(s.Inbound("A.TIC"),
                             fs::last_write_time(s.Inbound("A.TIC")) - std::chrono::hours(1));
       }},
  };
  for (const FateCase& c : cases) {
    SCOPED_TRACE(c.what);
    TossSetup setup(c.how);
    c.toss(setup);
    EXPECT_EQ(FateOf(setup.entry, {setup.inbound}), c.fate);
  }
}

// Each inbound is looked in, whether or not its name ends in a separator.
TEST(KitFateOf, LooksInEveryInbound) {
  TossSetup setup('l');
  fs::create_directory(setup.dir / "first");
  const std::vector<std::string> inbounds = {setup.dir / "first", setup.inbound + Sep};
  EXPECT_EQ(FateOf(setup.entry, inbounds), TossFate::Waiting);
  fs::rename(setup.Inbound("A.TIC"), setup.Inbound("A.acs"));
  EXPECT_EQ(FateOf(setup.entry, inbounds), TossFate::Renamed);
  fs::remove(setup.Inbound("A.acs"));
  EXPECT_EQ(FateOf(setup.entry, inbounds), TossFate::Tossed);
}

}  // namespace
}  // namespace veldro
