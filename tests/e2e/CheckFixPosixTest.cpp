// veldro-check's shell fixes pasted as root: each command, taken from the
// printed report and run by sh in the scratch folder, does its fix and no
// more, for a path that holds a blank, ';', both quotes and a leading '-'.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CheckAsNobody.h"
#include "CheckRun.h"
#include "OwnNodes.h"

namespace veldro::testing {
namespace {

// The folder every case puts its files in: sh would run the `touch` of a
// bare path, and chmod would read it as an option; its blanks come often
// enough that a report which wrapped inside the path would break it.
const std::string Hostile = "-x y;touch PWNED;'q\" a b c d e f g h i j k l m n o p q r s t u v w";

::mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The inode flags chattr sets; none when the file system keeps none.
std::optional<int> FlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  int flags = 0;
  const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return read ? std::optional<int>(flags) : std::nullopt;
}

bool SetFlags(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return set;
}

::mode_t Umask() {
  const ::mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

class CheckFixPosix : public CheckRun {
 public:
  using CheckRun::MakeDir;
  using CheckRun::Path;
  using CheckRun::Read;
  void Folder(::mode_t mode) {
    MakeDir(Hostile);
    ::chmod(Path(Hostile).c_str(), mode);
  }
  void File(const std::string& name, const std::string& bytes, ::mode_t mode) {
    Write(Hostile + "/" + name, bytes);
    ::chmod(Path(Hostile + "/" + name).c_str(), mode);
  }
  // `name` in the Hostile folder made a link to real/`name` there.
  void Linked(const std::string& name, const std::string& bytes, ::mode_t mode) {
    MakeDir(Hostile + "/real");
    File("real/" + name, bytes, mode);
    std::filesystem::create_symlink("real/" + name, Path(Hostile + "/" + name));
  }

 protected:
  void TearDown() override {
    // A case that failed may leave a flag that keeps the scratch folder.
    for (const std::string& name : {Hostile + "/fbupdate.sh", Hostile}) {
      const std::optional<int> flags = FlagsOf(Path(name));
      if (flags) SetFlags(Path(name), *flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL));
    }
  }

  // The check run as a user who is not root, on a scratch folder opened to
  // all; none where that cannot be done.
  std::optional<ProgramResult> CheckAsNobody(const std::vector<std::string>& arguments) {
    return testing::CheckAsNobody(dir.path(), arguments);
  }

  bool AnyPwned() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.path().filename() == "PWNED") return true;
    }
    return false;
  }
};

struct FixCase {
  const char* kind;
  // Makes the setup in the Hostile folder; the arguments of the check.
  std::function<std::vector<std::string>(CheckFixPosix&)> setUp;
  std::string command;  // how the command begins, up to its first path
  std::string after;    // what follows the command in the fix
  bool asNobody;        // the check run as a user who is not root
  // What the pasted command must have done; empty when it did.
  std::function<std::string(const CheckFixPosix&)> done;
};

void PrintTo(const FixCase& c, std::ostream* out) {
  *out << c.kind;
}

class CheckFixKinds : public CheckFixPosix, public ::testing::WithParamInterface<FixCase> {};

std::string ModeIs(const CheckFixPosix& test, const std::string& name, ::mode_t mode) {
  const ::mode_t now = ModeOf(test.Path(Hostile + name));
  return now == mode ? std::string() : name + " has the mode " + std::to_string(now);
}

std::string Unlinked(const CheckFixPosix& test, const std::string& name) {
  return IsLink(test.Path(Hostile + "/" + name)) &&
                 std::filesystem::read_symlink(test.Path(Hostile + "/" + name)) == "real/" + name
             ? std::string()
             : name + " is no longer the link it was";
}

const std::string CrLf = "#!/bin/sh\r\nexit 0\r\n";

std::vector<FixCase> FixKinds() {
  const ::mode_t x = 0111 & ~Umask();
  const auto no = [](int flag) {
    return [flag](const CheckFixPosix& test) {
      const std::optional<int> flags = FlagsOf(test.Path(Hostile + "/fbupdate.sh"));
      const std::optional<int> folder = FlagsOf(test.Path(Hostile));
      return flags && folder && (*flags & flag) == 0 && (*folder & flag) == 0
                 ? std::string()
                 : std::string("the flag is still set");
    };
  };
  const auto flagged = [](int flag, bool onFolder) {
    return [flag, onFolder](CheckFixPosix& test) -> std::vector<std::string> {
      test.Folder(0755);
      test.File("fbupdate.sh", "", 0644);
      const std::string path = test.Path(onFolder ? Hostile : Hostile + "/fbupdate.sh");
      const std::optional<int> flags = FlagsOf(path);
      if (!flags || !SetFlags(path, *flags | flag)) return {};
      return {"-iin", "-b" + Hostile + "/fbupdate.sh", "-f/bin/true"};
    };
  };
  return {
      {"BatchFolderEveryUserMayWrite",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0777);
         return {"-iin", "-b" + Hostile + "/fbupdate.sh", "-f/bin/true"};
       },
       "chmod o-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) { return ModeIs(test, "", 0775); }},
      // A word with a '*' alone is a pattern to sh: bare, it names the folder beside it too.
      {"FolderWithAStar",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         for (const char* name : {"s*", "sx"}) {
           test.MakeDir(name);
           ::chmod(test.Path(name).c_str(), 0777);
         }
         return {"-iin", "-bs*/fbupdate.sh", "-f/bin/true"};
       },
       "chmod o-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) {
         const ::mode_t star = ModeOf(test.Path("s*"));
         const ::mode_t beside = ModeOf(test.Path("sx"));
         return star == 0775 && beside == 0777
                    ? std::string()
                    : "s* has " + std::to_string(star) + ", sx " + std::to_string(beside);
       }},
      // The folder reached through a link: the real one is named, and the link stays.
      {"BatchFolderThroughALink",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.MakeDir(Hostile + "/real");
         ::chmod(test.Path(Hostile + "/real").c_str(), 0777);
         std::filesystem::create_directory_symlink("real", test.Path(Hostile + "/spool"));
         return {"-iin", "-b" + Hostile + "/spool/fbupdate.sh", "-f/bin/true"};
       },
       "chmod o-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) {
         return (IsLink(test.Path(Hostile + "/spool")) ? std::string() : "spool is no link") +
                ModeIs(test, "/real", 0775) + ModeIs(test, "", 0755);
       }},
      {"LogFolderItsGroupMayWrite",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0775);
         return {"-iin", "-l" + Hostile + "/V.LOG", "-f/bin/true"};
       },
       "chmod g-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) { return ModeIs(test, "", 0755); }},
      {"BatchFileEveryUserMayWrite",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("fbupdate.sh", "", 0666);
         return {"-iin", "-b" + Hostile + "/fbupdate.sh", "-f/bin/true"};
       },
       "chmod o-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) { return ModeIs(test, "/fbupdate.sh", 0664); }},
      {"BatchFileItsGroupMayWrite",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("fbupdate.sh", "", 0664);
         return {"-iin", "-b" + Hostile + "/fbupdate.sh", "-f/bin/true"};
       },
       "chmod g-w -- ", ", or keep", false,
       [](const CheckFixPosix& test) { return ModeIs(test, "/fbupdate.sh", 0644); }},
      {"ProgramNotExecutable",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("fbp", "#!/bin/sh\n", 0644);
         return {"-iin", "-f" + Hostile + "/fbp"};
       },
       "chmod +x -- ", "), or name", false,
       [x](const CheckFixPosix& test) { return ModeIs(test, "/fbp", 0644 | x); }},
      {"LinkedProgramNotExecutable",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.Linked("fbp", "#!/bin/sh\n", 0644);
         return {"-iin", "-f" + Hostile + "/fbp"};
       },
       "chmod +x -- ", "), or name", false,
       [x](const CheckFixPosix& test) {
         return Unlinked(test, "fbp") + ModeIs(test, "/real/fbp", 0644 | x);
       }},
      {"ScriptWithCrLf",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("fbp", CrLf, 0755);
         return {"-iin", "-f" + Hostile + "/fbp"};
       },
       "sed -i 's/\\r$//' -- ", ").", false,
       [](const CheckFixPosix& test) {
         return test.Read(Hostile + "/fbp") == "#!/bin/sh\nexit 0\n" ? std::string()
                                                                     : "the CRs are still there";
       }},
      {"LinkedScriptWithCrLf",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.Linked("fbp", CrLf, 0755);
         return {"-iin", "-f" + Hostile + "/fbp"};
       },
       "sed -i 's/\\r$//' -- ", ").", false,
       [](const CheckFixPosix& test) {
         return Unlinked(test, "fbp") + (test.Read(Hostile + "/real/fbp") == "#!/bin/sh\nexit 0\n"
                                             ? std::string()
                                             : "the real script keeps its CRs");
       }},
      {"ImmutableBatchFile", flagged(FS_IMMUTABLE_FL, false), "chattr -i -- ", " (as root)", false,
       no(FS_IMMUTABLE_FL)},
      {"AppendOnlyBatchFile", flagged(FS_APPEND_FL, false), "chattr -a -- ", " (as root)", false,
       no(FS_APPEND_FL)},
      {"AppendOnlyBatchFolder", flagged(FS_APPEND_FL, true), "chattr -a -- ", " (as root)", false,
       no(FS_APPEND_FL)},
      // As a user who is not root, the files are another's.
      {"AnotherUsersBatchFileInAStickyFolder",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(01777);
         test.File("fbupdate.sh", "", 0644);
         return {"-iin", "-b" + Hostile + "/fbupdate.sh", "-f/bin/true"};
       },
       "rm -- ", "), so that", true,
       [](const CheckFixPosix& test) {
         return FileExists(test.Path(Hostile + "/fbupdate.sh")) ? std::string("it is still there")
                                                                : std::string();
       }},
      {"AnotherUsersLog",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("V.LOG", "", 0444);
         return {"-iin", "-l" + Hostile + "/V.LOG", "-f/bin/true"};
       },
       "chown ", " (as root)", true,
       [](const CheckFixPosix& test) {
         struct stat info {};
         ::stat(test.Path(Hostile + "/V.LOG").c_str(), &info);
         return info.st_uid == 65534 && (info.st_mode & 07777) == 0644
                    ? std::string()
                    : "owner " + std::to_string(info.st_uid) + ", mode " +
                          std::to_string(info.st_mode & 07777);
       }},
      {"OwnLogWithoutTheWriteBit",
       [](CheckFixPosix& test) -> std::vector<std::string> {
         test.Folder(0755);
         test.File("V.LOG", "", 0444);
         ::chown(test.Path(Hostile + "/V.LOG").c_str(), 65534, 65534);
         return {"-iin", "-l" + Hostile + "/V.LOG", "-f/bin/true"};
       },
       "chmod u+w -- ", ", or give", true,
       [](const CheckFixPosix& test) { return ModeIs(test, "/V.LOG", 0644); }},
  };
}

TEST_P(CheckFixKinds, PastedAsRootDoesTheFixAndNoMore) {
  const FixCase& c = GetParam();
  WriteOneMarkedArea();
  const std::vector<std::string> arguments = c.setUp(*this);
  if (arguments.empty()) GTEST_SKIP() << "the file system keeps no chattr flags";
  const std::optional<ProgramResult> r = c.asNobody ? CheckAsNobody(arguments) : Check(arguments);
  if (!r) GTEST_SKIP() << "no user but root to run the check as";
  std::string command;
  for (const std::string& fix : Fixes(r->out)) {
    const std::size_t start = fix.find(c.command);
    if (start == std::string::npos) continue;
    const std::size_t end = fix.find(c.after, start);
    ASSERT_NE(end, std::string::npos) << fix;
    command = fix.substr(start, end - start);
    break;
  }
  ASSERT_FALSE(command.empty()) << r->out;
  // The printed report breaks no quoted part of the command across lines:
  // pasted from the screen, a line end there would be part of the path.
  std::string part;
  bool quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (!quoted && command.compare(i, 2, "\\'") == 0) {
      ++i;  // a quote of the path's own, between two quoted parts
    } else if (command[i] == '\'') {
      quoted = !quoted;
      if (!quoted && part.find(' ') != std::string::npos) {
        EXPECT_NE(r->out.find(part), std::string::npos) << part << "\n" << r->out;
      }
      part.clear();
    } else if (quoted) {
      part += command[i];
    }
  }
  const ProgramResult pasted =
      RunProgram("/bin/sh", {"-c", command}, InDirectory(dir.path().string()));
  EXPECT_EQ(pasted.exitCode, 0) << command << "\n" << pasted.err;
  EXPECT_EQ(pasted.err, "") << command;
  EXPECT_FALSE(AnyPwned()) << command;
  EXPECT_EQ(c.done(*this), "") << command;
}

INSTANTIATE_TEST_SUITE_P(EachFixKind, CheckFixKinds, ::testing::ValuesIn(FixKinds()),
                         [](const ::testing::TestParamInfo<FixCase>& row) {
                           return std::string(row.param.kind);
                         });

}  // namespace
}  // namespace veldro::testing
