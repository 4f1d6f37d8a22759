#include "fbmaximus/FbMaximus.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/Version.h"
#include "platform/Paths.h"

namespace veldro::tools {

namespace {

constexpr char Name[] = "veldro-fb-maximus";

constexpr char Usage[] = "usage: veldro-fb-maximus AREA.DAT [AREA...]\n";

constexpr char HelpText[] =
    "usage: veldro-fb-maximus AREA.DAT [AREA...]\n"
    "       veldro-fb-maximus --help | --version\n"
    "VELDRO's file-base program for Maximus 3 (VELDRO -f/usr/bin/veldro-fb-maximus):\n"
    "starts Maximus's fb as\n"
    "  fb -pPRM AREA...\n"
    "in the system folder, the folder that holds AREA.DAT, which is named by an\n"
    "absolute path. PRM is $MAXIMUS, else etc/max.prm, else max.prm of the system\n"
    "folder; fb is bin/fb of the system folder, else fb along PATH. An area that\n"
    "fb would read as a switch or a wildcard is refused.\n"
    "Exit codes: fb's own; 0 no area given; 2 a usage error or a refusal, nothing\n"
    "started; 126 fb cannot be started; 127 fb is not found.\n";

std::string Line(const std::string& text) {
  return std::string(Name) + ": " + text + "\n";
}

FbDecision Printed(std::string out, int exitCode) {
  FbDecision decision;
  decision.action = FbDecision::Action::Print;
  decision.out = std::move(out);
  decision.exitCode = exitCode;
  return decision;
}

FbDecision Refused(std::string err, int exitCode) {
  FbDecision decision;
  decision.action = FbDecision::Action::Refuse;
  decision.err = std::move(err);
  decision.exitCode = exitCode;
  return decision;
}

std::string Within(std::string folder, const std::string& name) {
  AppendDirSeparator(folder);
  return folder + name;
}

// A name that the change into the system folder would move elsewhere is
// taken from the folder the program started in.
std::string Absolute(const std::string& path, const std::string& currentFolder) {
  return PathDependsOnCurrentFolder(path) ? Within(currentFolder, path) : path;
}

// Why fb would not take `word` as the name of one area, or "" when it would.
// fb reads a word that begins with '-' or '/' as a switch, and widens a
// '*' (and a '?') to every area it matches.
std::string WhyNotAnArea(const std::string& word, std::size_t place) {
  if (word.empty()) {
    return "area " + std::to_string(place) + " is an empty name: fb takes no area by it";
  }
  if (word.front() == '-' || word.front() == '/') {
    return "the area " + word + " begins with '" + word.front() + "': fb would read it as a switch";
  }
  if (word.find_first_of("*?") != std::string::npos) {
    return "the area " + word + " holds a wildcard ('*' or '?'): fb would update every area" +
           " it matches";
  }
  return {};
}

// The PRM fb gets. A PRM belongs to the system folder that holds AREA.DAT:
// SILT, run there, compiles etc/max.ctl into etc/max.prm (an older layout
// keeps max.prm in the folder itself), so those two are the ones looked
// for, and no PRM of another folder is. The PRM that MAXIMUS names, which
// fb itself would read, is taken as the sysop's own, whatever folder it
// lies in: it is handed on as it is (fb may add the extension itself, so
// it is not looked for), a relative name made absolute from the start folder.
std::optional<std::string> FindPrm(const std::string& system, const FbSurroundings& around,
                                   std::string& why) {
  if (const std::optional<std::string> named = around.getEnv("MAXIMUS"); named && !named->empty()) {
    return Absolute(*named, around.currentFolder);
  }
  const std::string inEtc = Within(system, "etc/max.prm");
  const std::string beside = Within(system, "max.prm");
  for (const std::string& candidate : {inEtc, beside}) {
    if (around.exists(candidate)) return candidate;
  }
  why = Line("no PRM file: neither " + inEtc + " nor " + beside +
             " is there, and MAXIMUS is not set");
  return std::nullopt;
}

}  // namespace

FbDecision DecideFb(const std::vector<std::string>& arguments, const FbSurroundings& around) {
  if (arguments.empty()) return Refused(Usage, FbRefused);
  const std::string& areaDat = arguments.front();
  if (areaDat.size() > 1 && areaDat.front() == '-') {
    const bool known = areaDat == "--help" || areaDat == "-h" || areaDat == "--version";
    if (!known) return Refused(Line("unknown option " + areaDat) + Usage, FbRefused);
    if (arguments.size() > 1) {
      return Refused(Line(areaDat + " takes nothing after it") + Usage, FbRefused);
    }
    if (areaDat == "--version") return Printed(std::string(Name) + " " + VersionText + "\n", 0);
    return Printed(HelpText, 0);
  }
  // VELDRO starts its file-base program in its own folder, which is not the
  // system folder fb must run in: only a path from the root tells that folder.
  if (PathDependsOnCurrentFolder(areaDat)) {
    return Refused(
        Line(areaDat.empty() ? "AREA.DAT is an empty name" : areaDat + " is a relative path") +
            Line("name AREA.DAT with its folder from the root (VELDRO "
                 "-a/bbs/max/area.dat): fb runs in the system folder that "
                 "holds it, not where VELDRO started"),
        FbRefused);
  }
  if (FileNameOf(areaDat).empty()) {
    return Refused(Line(areaDat + " names a folder, not AREA.DAT"), FbRefused);
  }
  std::string refusals;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string why = WhyNotAnArea(arguments[i], i);
    if (!why.empty()) refusals += Line(why);
  }
  if (!refusals.empty()) return Refused(refusals + Line("nothing is started"), FbRefused);
  if (arguments.size() == 1) return Printed(Line("no area to update: fb is not started"), 0);

  // Where SILT wrote AREA.DAT: the system folder, where fb finds its help files.
  const std::string system = DirectoryOf(areaDat);
  std::string why;
  const std::optional<std::string> prm = FindPrm(system, around, why);
  if (!prm) return Refused(why, FbRefused);

  FbDecision start;
  start.action = FbDecision::Action::Start;
  start.folder = system;
  const std::string own = Within(system, "bin/fb");
  if (around.exists(own)) {
    start.program = own;
  } else {
    const ProgramLookup found = around.lookUp("fb");
    if (found.path.empty()) {
      return Refused(Line("cannot start fb: " + own +
                          " is not there, nor is fb along PATH: " + std::strerror(ENOENT)),
                     FbNotFound);
    }
    // A start that fails (a file that may not be run) says so with its path.
    start.program = Absolute(found.path, around.currentFolder);
  }
  start.arguments.push_back(start.program);
  start.arguments.push_back("-p" + *prm);
  start.arguments.insert(start.arguments.end(), arguments.begin() + 1, arguments.end());
  return start;
}

FbDecision FailedStart(const std::string& program, int error) {
  return Refused(Line("cannot start " + program + ": " + std::strerror(error)),
                 error == ENOENT ? FbNotFound : FbCannotStart);
}

FbDecision FailedChange(const std::string& folder, int error) {
  return Refused(Line("cannot change to the system folder " + folder + ": " + std::strerror(error)),
                 FbCannotStart);
}

}  // namespace veldro::tools
