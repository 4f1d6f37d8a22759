// The reason veldro-check names where file names keep their case and
// permissions are bits: for a log that is a socket, for a batch file a
// plain permission keeps, and the changes of a case-only pair.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CheckAsNobody.h"
#include "CheckRun.h"
#include "OwnNodes.h"
#include "load/AreaDatReader.h"

namespace veldro::testing {
namespace {

class CheckReasonsPosix : public CheckRun {
 protected:
  // The check run as a user who is not root, on a scratch folder opened to
  // all; none where that cannot be done.
  std::optional<ProgramResult> CheckAsNobody(const std::vector<std::string>& arguments) {
    return testing::CheckAsNobody(dir.path(), arguments);
  }
};

// A Unix socket cannot be opened as a file: VELDRO fails to open it as its
// log, and the check says so, not that it takes the lines as a device does.
TEST_F(CheckReasonsPosix, LogThatIsASocketIsNotAFile) {
  WriteOneMarkedArea();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  ::sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Path("V.SOCK");
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const ::sockaddr*>(&address), sizeof(address)), 0);
  const ProgramResult r = Check({"-iin", "-f/bin/true", "-lV.SOCK"});
  ::close(listener);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::string run = Part(r.out, "The run");
  EXPECT_EQ(run.substr(run.find("! the log")),
            "! the log V.SOCK is not a file: VELDRO says \"Error opening logfile V.SOCK\" and\n"
            "    ends with exit code 1 before it reads anything.\n")
      << run;
  EXPECT_EQ(Run({"-iin", "-f/bin/true", "-lV.SOCK"}).exitCode, 1);
}

// A sticky folder names its sticky bit only where that is what fails the
// replacement: a folder this user may not write at all fails it first.
TEST_F(CheckReasonsPosix, StickyFolderThisUserMayNotWriteIsAPlainPermission) {
  WriteOneMarkedArea();
  MakeDir("spool");
  Write("spool/UPDATE.SH", "");
  ::chmod(Path("spool/UPDATE.SH").c_str(), 0644);
  ::chmod(Path("spool").c_str(), 01755);
  const std::optional<ProgramResult> r =
      CheckAsNobody({"-iin", "-bspool/UPDATE.SH", "-f/bin/true"});
  if (!r) GTEST_SKIP() << "no user but root to run the check as";
  EXPECT_EQ(r->exitCode, 1);
  const std::string run = Part(r->out, "The run");
  EXPECT_EQ(run.find("sticky bit"), std::string::npos) << run;
  EXPECT_NE(
      run.find("! spool/UPDATE.SH cannot be written by this user: VELDRO says \"Error: Unable to\n"
               "    write batch file spool/UPDATE.SH\" and ends with exit code 1.\n"),
      std::string::npos)
      << run;
}

// The case-only pair whose echo directory is the only one there: both
// spellings mended, in TIC.CFG and in AREA.DAT, and the AREA.DAT change up
// to a path as long as a record holds. TIC.CFG may write one more, a
// second separator at the end.
TEST_F(CheckReasonsPosix, CaseOnlyPairMendsAreaDatUpToItsPathWidth) {
  std::string ours = Path("d/");
  ours += std::string(AreaDatPathChars - ours.size(), 'g');
  std::string theirs = ours;
  theirs.back() = 'G';
  std::filesystem::create_directories(ours);
  WriteAreaDat({{"Games", theirs}});
  MakeDir("in");
  for (const std::string& written : {ours, ours + "/"}) {
    Write("TIC.CFG", "AREA " + written + " GAMES\r\n");
    const ProgramResult r = Check({"--json", "-iin", "-bUPDATE.SH", "-f/bin/true"});
    const nlohmann::json json = nlohmann::json::parse(r.out);
    std::vector<nlohmann::json> changes;
    for (const nlohmann::json& finding : json["findings"]) {
      if (finding["code"] == "case-only-pair") changes.push_back(finding["changes"]);
    }
    ASSERT_EQ(changes.size(), 1u) << written << json.dump(2);
    nlohmann::json expected = nlohmann::json::array();
    expected.push_back({{"file", "TIC.CFG"}, {"line", 1}, {"path", theirs}});
    if (written.size() == AreaDatPathChars) {
      expected.push_back({{"file", "AREA.DAT"}, {"record", 0}, {"path", ours}});
    }
    EXPECT_EQ(changes.front(), expected) << written;
  }
}

}  // namespace
}  // namespace veldro::testing
