/*
 * Builds the messages that say why a run cannot start, and prints lines for the kit. Each refusal
 * function returns an empty string when its checks pass, otherwise one message, often with the
 * command that mends the matter; none of them stops the run, so the caller has to act on the text.
 * FolderRefusal leads through most of the helpers: it asks them in a fixed order and hands back
 * the first objection. It takes the flow as already chosen, which is what FlowRefusal tests.
 */
#include "kit/KitText.h"

#include <cstdio>

#include "base/Text.h"
#include "check/Folders.h"
#include "check/ReportParts.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace veldro::kit {

void Say(const std::string& text) {
  std::fprintf(stderr, "veldro-after-session: %s\n", text.c_str());
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : ", ") + item;
  return joined;
}

namespace {

// The value goes through DisplayText because it is for the eye; a command offered for the shell
// takes the raw path through ShellWord instead.
std::string Setting(const char* name, const KitSettings& settings) {
  return std::string(name) + "=" + DisplayText(settings.Get(name));
}

bool IsFolder(const std::string& path) {
  return InspectPath(path).kind == PathKind::Directory;
}

// Both tests are needed: a folder can be readable too, and a file can exist that this user may not
// open.
bool IsReadableFile(const std::string& path) {
  return InspectPath(path).kind == PathKind::File && MayRead(path);
}

// chown takes numbers as well as names, so a user or group without a name is given by its number
// and the advice stays usable, as in 1000:1000 when both lack one.
std::string UserAndGroup() {
  const std::string user = UserName(RunningUser());
  const std::string group = GroupName(RunningGroup());
  return (user.empty() ? std::to_string(RunningUser()) : user) + ":" +
         (group.empty() ? std::to_string(RunningGroup()) : group);
}

// Another user who may write a folder of the kit's could put a file, or a
// link, of their own among the entries it reads and removes.
std::string OpenToOthers(const char* name, const KitSettings& settings) {
  // The first folder at risk ends the search, so the operator gets one objection with one remedy
  // at a time.
  for (const FolderRisk& risk : FoldersOthersMayWrite(settings.Get(name))) {
    const std::string folder = DisplayText(risk.folder);
    std::string who;
    std::string fix;
    if (risk.others.otherOwner) {
      who = "belongs to " + report::UserText(risk.others.owner);
      // Root is never made the user of the runs: the runs become that user's.
      const std::string owner = UserName(risk.others.owner);
      // Giving a folder away takes root, so an ordinary user gets a chown to pass on, while root
      // is told to start the kit as the folder's owner, by number when no name is known.
      fix = RunningUser() == 0
                ? "runuser -u " +
                      report::ShellWord(owner.empty() ? std::to_string(risk.others.owner) : owner) +
                      " -- veldro-after-session"
                : "as root: chown " + report::ShellWord(UserAndGroup()) + " -- " +
                      report::ShellWord(risk.folder);
    } else {
      who = risk.others.everyone ? "may be written by every user"
                                 : "may be written by the members of its group, " +
                                       report::GroupText(risk.others.groupNumber);
      fix = "chmod go-w -- " + report::ShellWord(risk.folder);
    }
    std::string text = "the folder " + folder;
    text += " " + who;
    text += ", who could put a file or a link of their own among what the kit reads and removes: ";
    text += Setting(name, settings);
    text += "; " + fix;
    return text;
  }
  return {};
}

// binkd's exec line, cron, the timer and the Task Scheduler each start the
// kit in a folder of their own: a path by the current folder (or drive)
// would name another place in each. A program's bare name is looked for
// along the PATH, which is the same for all.
std::string RelativeRefusal(const KitSettings& settings) {
  std::vector<std::pair<const char*, std::string>> paths;
  for (const char* name :
       {"VELDRO_TICCFG", "VELDRO_AREADAT", "VELDRO_LOG", "VELDRO_WORK", "VELDRO_SPOOL"}) {
    paths.emplace_back(name, settings.Get(name));
  }
  for (const std::string& inbound : FolderList(settings.Get("VELDRO_INBOUND"))) {
    paths.emplace_back("VELDRO_INBOUND", inbound);
  }
  for (const char* name : {"VELDRO_FBP", "VELDRO_CHECK"}) {
    if (!DirectoryOf(settings.Get(name)).empty()) paths.emplace_back(name, settings.Get(name));
  }
  for (const auto& [name, path] : paths) {
    if (!path.empty() && PathDependsOnCurrentFolder(path)) {
      return std::string(name) + "=" + DisplayText(path) +
             " names a place by the current folder, which is another for binkd, cron and "
             "the timer: give the whole path";
    }
  }
  return {};
}

// The work folder belongs to the user of every run, so that no file of a
// run is left to another user; the advice never makes root that user.
std::string WorkFolderOwnerRefusal(const KitSettings& settings) {
  const std::string& work = settings.Get("VELDRO_WORK");
  if (!IsFolder(work))
    return "the work folder is not a folder: " + Setting("VELDRO_WORK", settings);
  // An owner that cannot be told is no ground for refusal, hence the test of known before the
  // numbers are compared.
  const OthersWrite owner = WhoElseMayWrite(work);
  if (owner.known && owner.owner != RunningUser()) {
    const std::string name = UserName(owner.owner);
    const std::string shown = name.empty() ? std::to_string(owner.owner) : name;
    if (RunningUser() == 0) {
      return "run it as " + DisplayText(shown) + ", the owner of the work folder " +
             Setting("VELDRO_WORK", settings) + ": runuser -u " + report::ShellWord(shown) +
             " -- veldro-after-session";
    }
    return "the work folder " + Setting("VELDRO_WORK", settings) + " belongs to " +
           DisplayText(shown) + ", not to " + DisplayText(UserName(RunningUser())) +
           ", the user of this run; as root: chown " + report::ShellWord(UserAndGroup()) + " -- " +
           report::ShellWord(work);
  }
  return {};
}

// Relies on WorkFolderOwnerRefusal having passed already: it does not test again that the folder
// is there, and would report a missing one as a matter of access.
std::string WorkFolderRefusal(const KitSettings& settings) {
  const std::string& work = settings.Get("VELDRO_WORK");
  if (std::string open = OpenToOthers("VELDRO_WORK", settings); !open.empty()) return open;
  if (!MayWrite(work))
    return "the work folder cannot be written: " + Setting("VELDRO_WORK", settings);
  return {};
}

}  // namespace

std::string FlowRefusal(const KitSettings& settings) {
  const std::string& spool = settings.Get("VELDRO_SPOOL");
  if (spool.empty() && settings.Get("VELDRO_TOSS").empty()) {
    return "no flow is set: set VELDRO_SPOOL to a folder of the kit's own into which the "
           "processor copies each .TIC file it tossed (with VELDRO_TOSS, the processor's toss "
           "command, for the kit to run it first), or VELDRO_TOSS alone; the manual of "
           "veldro-after-session says how";
  }
  if (spool.empty()) return {};
  // The two are compared by what is on disk and not by spelling, so the inbound written in another
  // way is still found. When either cannot be identified the pair passes, and FolderRefusal tests
  // the folders themselves.
  const PathFacts spoolOnDisk = InspectPath(spool);
  for (const std::string& inbound : FolderList(settings.Get("VELDRO_INBOUND"))) {
    const PathFacts inboundOnDisk = InspectPath(inbound);
    if (spoolOnDisk.known && inboundOnDisk.known &&
        spoolOnDisk.identity == inboundOnDisk.identity) {
      return "the spool must be a folder of the kit's own, not the inbound: " +
             Setting("VELDRO_SPOOL", settings);
    }
  }
  return {};
}

std::string FolderRefusal(const KitSettings& settings, const std::string& flow) {
  // Relative paths come first because the later checks look the paths up from the current folder,
  // and could pass here yet fail under cron.
  if (std::string relative = RelativeRefusal(settings); !relative.empty()) return relative;
  // Who the runs are comes first: every other advice is for that user.
  if (std::string owner = WorkFolderOwnerRefusal(settings); !owner.empty()) return owner;
  // The toss flow asks only for read access to the inbounds, and each one must pass. Any other
  // value, an empty one included, is checked as the spool flow.
  if (flow == "toss") {
    const std::vector<std::string> inbounds = FolderList(settings.Get("VELDRO_INBOUND"));
    if (inbounds.empty()) return "no inbound is set: VELDRO_INBOUND=";
    for (const std::string& inbound : inbounds) {
      const std::string named = "VELDRO_INBOUND=" + DisplayText(inbound);
      if (!IsFolder(inbound)) return "the inbound is not a folder: " + named;
      if (!MayRead(inbound)) return "the inbound cannot be searched: " + named;
    }
  } else {
    const std::string& spool = settings.Get("VELDRO_SPOOL");
    if (!IsFolder(spool)) return "the spool is not a folder: " + Setting("VELDRO_SPOOL", settings);
    // Entries are moved out of the spool, and taking a name out of a folder needs write access to
    // that folder.
    if (!MayRead(spool) || !MayWrite(spool)) {
      return "the spool cannot be searched and written: " + Setting("VELDRO_SPOOL", settings);
    }
    if (std::string open = OpenToOthers("VELDRO_SPOOL", settings); !open.empty()) return open;
  }
  if (std::string work = WorkFolderRefusal(settings); !work.empty()) return work;
  if (!IsReadableFile(settings.Get("VELDRO_TICCFG"))) {
    return "TIC.CFG is not a file that can be read: " + Setting("VELDRO_TICCFG", settings);
  }
  if (!IsReadableFile(settings.Get("VELDRO_AREADAT"))) {
    return "AREA.DAT is not a file that can be read: " + Setting("VELDRO_AREADAT", settings);
  }
  return {};
}

}  // namespace veldro::kit
