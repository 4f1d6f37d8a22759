// veldro-check: reads what VELDRO would read with the same switches and
// says what a run would do, and why. It writes, creates and starts nothing.
#include <cstdio>
#include <new>
#include <string>

#include "check/Arguments.h"
#include "check/Render.h"
#include "check/Report.h"
#include "check/Setup.h"
#include "core/Version.h"

namespace {

constexpr const char* HelpText =
    "Usage: veldro-check [-q] [VELDRO's switches]\n"
    "       veldro-check --help | --version\n"
    "\n"
    "Reads what VELDRO reads with the same switches (TIC.CFG, AREA.DAT and the\n"
    ".TIC files of the inbound), with VELDRO's own code, and tells what a run\n"
    "would do, and why: how each argument is read, the pairing of echoes and\n"
    "file areas with hints for an echo that pairs with nothing, what becomes of\n"
    "each tag in the inbound, and the command VELDRO would start or write.\n"
    "It writes, creates and starts nothing.\n"
    "\n"
    "  -q         only the problems, and the last line\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "VELDRO's switches (-a -b -f -i -l -t) are read as VELDRO reads them; an\n"
    "unknown switch is a usage error here. VELDRO --help and VELDRO --version\n"
    "only print a text; given here, --help and --version are veldro-check's own.\n"
    "\n"
    "Lines that begin with '!' are problems. Exit status: 0 no problem,\n"
    "1 problems, 2 a usage error or a TIC.CFG or AREA.DAT that cannot be read.\n";

// The report is what the user relies on: one that was not written whole
// must not end as if it had been.
int Finish(int code) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("veldro-check: the report could not be written\n", stderr);
    return 2;
  }
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  const veldro::CheckRequest request = veldro::ReadCheckRequest(argc, argv);
  if (request.help) {
    std::fputs(HelpText, stdout);
    return Finish(0);
  }
  if (request.version) {
    std::printf("veldro-check %s\n", veldro::VersionText);
    return Finish(0);
  }
  try {
    const veldro::SetupFacts facts = veldro::GatherSetup(request.veldroArguments);
    const veldro::Report report = veldro::BuildReport(facts);
    const std::string text = veldro::RenderReport(report, request.quiet);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Finish(report.exitCode);
  } catch (const std::bad_alloc&) {
    std::fputs("veldro-check: out of memory\n", stderr);
    return 2;
  }
}
