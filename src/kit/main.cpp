// veldro-after-session: has the BBS file base updated for the file areas that
// received files through the TIC processor, with a queue of its own, so
// that no update is forgotten. See veldro-after-session(1).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "core/Version.h"
#include "kit/KitRun.h"
#include "kit/KitText.h"
#include "platform/KitFiles.h"
#include "platform/Process.h"

namespace {

constexpr char Usage[] = "usage: veldro-after-session [--check | --settings]\n";

// Also a printf format: it takes one argument, the default path, so a percent sign added to the
// text must be doubled.
constexpr char HelpText[] =
    "Usage: veldro-after-session [--check | --settings]\n"
    "       veldro-after-session --help | --version\n"
    "\n"
    "After a mail session: takes the TIC processor's .TIC files into a queue of\n"
    "its own (from its spool, or linked from the inbounds around the toss), has\n"
    "VELDRO update the file base once for every area that received files, and\n"
    "keeps each entry until the file base was updated for it.\n"
    "\n"
    "  --check     what the next run would do, and veldro-check's report on what\n"
    "              it would read; changes nothing\n"
    "  --settings  every setting as a run sees it, and where it comes from\n"
    "\n"
    "Settings come from the environment, then from the file VELDRO_CONF names\n"
    "(by default %s), then the defaults; see the manual.\n";

// A variable that is set but empty gives an empty string, not none, so it still overrides the
// configuration file.
std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  veldro::PrepareProcess();
  const std::string_view request = argc == 2 ? argv[1] : "";
  // No argument leaves request empty and means a run, whereas an empty argument given as such
  // matches none of the four names and gets the usage text and status 2.
  if (argc > 2 || (argc == 2 && request != "--check" && request != "--settings" &&
                   request != "--help" && request != "--version")) {
    std::fputs(Usage, stderr);
    return 2;
  }
  // Help and version are answered before the settings are read, so a configuration file with
  // errors cannot stop them.
  if (request == "--help") {
    std::printf(HelpText, veldro::KitDefaultConf);
    return 0;
  }
  if (request == "--version") {
    std::printf("veldro-after-session %s\n", veldro::VersionText);
    return 0;
  }
  try {
    // Read before the modes part, so --settings and --check too end with status 1 on a bad
    // configuration file.
    const veldro::KitSettingsResult read = veldro::ReadKitSettings(FromEnvironment);
    if (!read.settings) {
      veldro::kit::Say(read.error);
      return 1;
    }
    if (request == "--settings") {
      std::fputs(veldro::SettingsText(*read.settings).c_str(), stdout);
      return 0;
    }
    if (request == "--check") return veldro::CheckKit(*read.settings);
    // Reached only without an argument; RunKit has returned before EndProcess gets its result.
    veldro::EndProcess(veldro::RunKit(*read.settings));
  } catch (const std::bad_alloc&) {
    veldro::kit::Say("out of memory");
    return 1;
  }
}
