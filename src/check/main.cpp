// veldro-check: reads what VELDRO would read with the same switches and
// says what a run would do, and why. It writes, creates and starts nothing.
#include <cstdio>
#include <new>
#include <string>

#include "check/Arguments.h"
#include "check/Facts.h"
#include "check/Json.h"
#include "check/Render.h"
#include "check/Report.h"
#include "core/Version.h"

namespace {

// Written with fputs, not as a printf format, so a percent sign could stand in it as it is. The
// exit codes it lists have to agree with Finish and main.
constexpr const char* HelpText =
    "Usage: veldro-check [-q | --json] [--] VELDRO's switches\n"
    "       veldro-check --help | --version\n"
    "\n"
    "Reads what VELDRO reads with the same switches (TIC.CFG, AREA.DAT and the\n"
    ".TIC files of the inbound), with VELDRO's own code, and tells what a run\n"
    "would do, and why: how each argument is read, the pairing of echoes and\n"
    "file areas with a fix for an echo that pairs with nothing, what becomes of\n"
    "each tag in the inbound, and the command VELDRO would start or write.\n"
    "It writes, creates and starts nothing.\n"
    "\n"
    "  -q         only the problems, and their count\n"
    "  --json     the report as one JSON document (see veldro-check(1))\n"
    "  --help     this text; so do -h, -? and /?, which VELDRO takes for its\n"
    "             usage text\n"
    "  --version  the version\n"
    "  --         the end of these options, should VELDRO's first argument\n"
    "             look like one of them\n"
    "\n"
    "These options are veldro-check's own only before VELDRO's first argument,\n"
    "as env and nice read theirs: from there on every argument is VELDRO's,\n"
    "and is read as VELDRO reads it. VELDRO's switches (-a -b -f -i -l -t) are\n"
    "read as VELDRO reads them, an unknown one too: VELDRO reports it and makes\n"
    "its run, and so does the prediction. So -q or --json after a switch of\n"
    "VELDRO's is the unknown switch VELDRO takes it for, and --help or\n"
    "--version there is VELDRO's, which prints only a text. Before VELDRO's\n"
    "arguments, --help and --version print plain text with --json too.\n"
    "\n"
    "Lines that begin with '!' are problems: VELDRO would fail, refuse or lose\n"
    "something, or the setup is almost certainly not what was meant. Lines that\n"
    "begin with '*' are notes: worth knowing, but normal, such as a hub's\n"
    "pass-through echo. The rest is information.\n"
    "\n"
    "Exit status: 0 no problem, 1 problems, 2 no prediction to the end (no\n"
    "argument, or a TIC.CFG or AREA.DAT that cannot be read), or a report that\n"
    "cannot be written.\n";

// The report is what the user relies on: one that was not written whole
// must not end as if it had been.
int Finish(int code) {
  // Output may sit in stdout's buffer, so a full disk may show only when fflush pushes it out;
  // ferror also catches an earlier write that failed. That is why main's returns after writing to
  // stdout go through here. A report with exit code 1 ends with 2 when it could not be written.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("veldro-check: the report could not be written\n", stderr);
    return 2;
  }
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  const veldro::CheckRequest request = veldro::ReadCheckRequest(argc, argv);
  // Help wins over version when both are set, and both return before anything is gathered.
  if (request.help) {
    std::fputs(HelpText, stdout);
    return Finish(0);
  }
  if (request.version) {
    std::printf("veldro-check %s\n", veldro::VersionText);
    return Finish(0);
  }
  try {
    const veldro::SetupFacts facts = veldro::GatherFacts(request.veldroArguments);
    const veldro::Report report = veldro::BuildReport(facts);
    // The whole text is built before main writes any of it, so when memory runs out up to here,
    // main has put no half report on stdout. `quiet` shapes only the plain report, not the JSON
    // one.
    const std::string text =
        request.json ? veldro::RenderJson(report) : veldro::RenderReport(report, request.quiet);
    // The size is passed, so a zero byte in the text does not cut it short. The count returned is
    // not looked at, because a failed write sets the error flag that Finish tests.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Finish(report.exitCode);
  } catch (const std::bad_alloc&) {
    std::fputs("veldro-check: out of memory\n", stderr);
    return 2;
  }
}
