// veldro-after-session --check: what the next run would do with these
// settings, from the same refusals and folders the run uses; then
// veldro-check's report on each folder the run would read. Nothing is
// moved, linked, locked, tossed or started but veldro-check.
#include <cstdio>

#include "base/Text.h"
#include "kit/KitRun.h"
#include "kit/KitText.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace veldro {

namespace {

void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
}

std::size_t CountIn(const std::string& folder) {
  int error = 0;
  return ListTicFiles(folder, error).size();
}

// veldro-check with the switches a run of the flow gives VELDRO's run.
int RunCheck(const KitSettings& settings, const std::string& folder) {
  std::vector<std::string> words = {"-t" + settings.Get("VELDRO_TICCFG"),
                                    "-a" + settings.Get("VELDRO_AREADAT"), "-i" + folder,
                                    "-f" + settings.Get("VELDRO_FBP")};
  if (!settings.Get("VELDRO_LOG").empty()) words.push_back("-l" + settings.Get("VELDRO_LOG"));
  std::fflush(nullptr);
  const SpawnResult result = SpawnAndWait(settings.Get("VELDRO_CHECK"), words);
  if (!result.Ran()) {
    kit::Say("veldro-check cannot be started: VELDRO_CHECK=" +
             DisplayText(settings.Get("VELDRO_CHECK")) +
             ", looked for along VELDRO_PATH=" + DisplayText(settings.Get("VELDRO_PATH")));
    return 2;
  }
  return result.rc;
}

// The flow and what it reads, as the next run would take it.
void DescribeFlow(const KitSettings& settings, const std::string& flow) {
  const std::string& toss = settings.Get("VELDRO_TOSS");
  if (flow == "spool") {
    Line("the spool flow" + (toss.empty()
                                 ? std::string(": the processor runs outside the kit")
                                 : ": the kit runs the toss first (" + DisplayText(toss) + ")"));
    std::string spool = settings.Get("VELDRO_SPOOL");
    AppendDirSeparator(spool);
    const std::size_t copies = CountIn(spool);
    Line("the spool: " + DisplayText(settings.Get("VELDRO_SPOOL")) + " holds " +
         std::to_string(copies) + (copies == 1 ? " copy" : " copies") +
         "; one still being written is kept in the queue for the next run");
  } else {
    std::vector<std::string> shown;
    for (const std::string& inbound : FolderList(settings.Get("VELDRO_INBOUND"))) {
      shown.push_back(DisplayText(inbound));
    }
    Line(
        "the toss flow: the kit links each .TIC file of the inbounds into its queue, runs the "
        "toss (" +
        DisplayText(toss) + ") and watches the inbounds while it runs");
    Line("the inbounds read: " + kit::Joined(shown));
    Line(
        "* a .TIC file delivered while the toss runs can be tossed before the kit sees it; the "
        "summary line counts those it saw go; the spool flow with the kit's toss "
        "(VELDRO_SPOOL and VELDRO_TOSS) has no such window");
  }
  Line(
      "* the kit reads only these inbounds: one that the processor tosses too (binkd's "
      "inbound-nonsecure, htick's ProtInbound or LocalInbound) belongs in VELDRO_INBOUND "
      "(toss flow) or in the processor's SaveTic (spool flow)");
}

// The folders the next run takes .TIC files from, each ending in its separator.
std::vector<std::string> FoldersRead(const KitSettings& settings, const std::string& flow) {
  std::vector<std::string> read;
  if (flow == "spool") {
    read.push_back(settings.Get("VELDRO_SPOOL"));
  } else {
    read = FolderList(settings.Get("VELDRO_INBOUND"));
  }
  for (std::string& folder : read) AppendDirSeparator(folder);
  return read;
}

}  // namespace

int CheckKit(const KitSettings& settings) {
  PrepareStarts(settings);
  const std::string flow = FlowOf(settings);
  const KitFolders folders = FoldersOf(settings.Get("VELDRO_WORK"));
  std::string refusal = kit::FlowRefusal(settings);
  if (refusal.empty()) refusal = kit::FolderRefusal(settings, flow);
  if (!refusal.empty()) {
    Line("! the next run would refuse to start: " + refusal);
    return 1;
  }
  DescribeFlow(settings, flow);
  const std::size_t owed = CountIn(folders.queue);
  Line("the work folder: " + DisplayText(folders.work) + "; the queue holds " +
       std::to_string(owed) + (owed == 1 ? " entry" : " entries") +
       " owed from earlier runs, which the next run updates with the new ones");
  if (const std::size_t kept = CountIn(folders.unpaired); kept != 0) {
    Line("* " + DisplayText(folders.unpaired) + " keeps " + std::to_string(kept) +
         " copies whose tag is no echo of TIC.CFG (at most " + std::to_string(MaxUnpairedKept) +
         ")");
  }
  Line("");
  // veldro-check on each folder the next run takes .TIC files from, and on
  // the queue when it owes some.
  std::vector<std::string> read = FoldersRead(settings, flow);
  if (owed != 0) read.push_back(folders.queue);
  int code = 0;
  for (const std::string& folder : read) {
    Line("--- veldro-check on " + DisplayText(folder) + " ---");
    const int checked = RunCheck(settings, folder);
    if (checked > code) code = checked;
  }
  return code;
}

}  // namespace veldro
