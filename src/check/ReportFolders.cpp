#include "check/Render.h"
#include "check/ReportParts.h"
#include "core/Messages.h"
#include "platform/Paths.h"

namespace veldro::report {

namespace {

// A folder another user may write, as a problem: such a user can put a
// file of their own where VELDRO's is, or change it.
ReportEntry RiskEntry(const FolderRisk& risk, const std::string& file, bool batch) {
  const std::string kind = batch ? "the batch file" : "the log";
  const std::string folder = Shown(risk.folder);
  std::string who;
  std::string fix;
  const std::string command = ShellWord(risk.folder);
  if (risk.others.otherOwner) {
    who = "belongs to another user, " + UserText(risk.others.owner) + ", who may change it at will";
    fix = "run VELDRO and this check as " + UserText(risk.others.owner) +
          ", who owns the folder, or keep " + kind + " in a folder of VELDRO's user's own.";
  } else if (risk.others.everyone && risk.others.sticky) {
    who =
        "may be written by every user (a shared folder, as /tmp is: its sticky bit keeps "
        "others from replacing a file, not from making it first)";
    fix = "keep " + kind +
          " in a folder of its own that only VELDRO's user may write, such as /var/lib/veldro "
          "for the batch file and /var/log/veldro for the log (see the README's layout); leave " +
          folder + " as it is.";
  } else if (risk.others.everyone) {
    who = "may be written by every user";
    fix =
        "chmod o-w " + command + ", or keep " + kind + " in a folder only VELDRO's user may write.";
  } else {
    who = "may be written by the members of its group, " + GroupText(risk.others.groupNumber);
    fix =
        "chmod g-w " + command + ", or keep " + kind + " in a folder only VELDRO's user may write.";
  }
  const std::string harm =
      batch ? " can put a command of their own into " + Shown(file) + " before the script runs it."
            : " can put another file, or a link, in the log's place.";
  ReportEntry entry =
      Problem(batch ? FindingCode::BatchFolderOpen : FindingCode::LogFolderOpen, risk.folder,
              "the folder " + folder + " on the way to " + kind + " " + who + ": " +
                  (risk.others.otherOwner ? "that user" : "another user") + harm);
  entry.fix = std::move(fix);
  return entry;
}

// VELDRO's user and group as chown takes them.
std::string OwnerWord() {
  const std::string user = UserName(RunningUser());
  const std::string group = GroupName(RunningGroup());
  return ShellWord((user.empty() ? std::to_string(RunningUser()) : user) + ":" +
                   (group.empty() ? std::to_string(RunningGroup()) : group));
}

// The commands that let VELDRO's user write the file `path` that is there:
// its own made writable, another's given to it.
std::string FileWriteFix(const std::string& path, const OthersWrite& owner, char option) {
  const std::string word = ShellWord(path);
  const std::string other =
      std::string(", or give -") + option + " a file VELDRO's user may write.";
  if (owner.known && owner.owner == RunningUser()) return "chmod u+w " + word + other;
  return "chown " + OwnerWord() + " " + word + " && chmod u+w " + word + " (as root)" + other;
}

// The same for a folder that takes no new file: a folder of VELDRO's own,
// as the README lays them out, rather than a change to a shared one.
std::string FolderWriteFix(const char* own, char option) {
  return std::string("give -") + option + " a path in a folder VELDRO's user may write, such as " +
         own + " (as root: mkdir -p " + own + " && chown " + OwnerWord() + " " + own + ").";
}

// Why the batch file that is there cannot be replaced, and the command that
// lets it be.
std::string BarText(const RunFacts& run, std::string& fix) {
  const std::string shown = Shown(run.settings.batchFileName);
  const std::string folder = FolderName(run.batchFolder);
  const std::string quoted = ShellWord(run.settings.batchFileName);
  switch (run.batchBar) {
    case ReplaceBar::Immutable:
      fix = "chattr -i " + quoted + " (as root), or name another batch file with -b.";
      return shown + " is immutable (chattr +i): no user, root included, may replace it";
    case ReplaceBar::AppendOnly:
      fix = "chattr -a " + quoted + " (as root), or name another batch file with -b.";
      return shown + " is append-only (chattr +a): it may only grow, not be replaced";
    case ReplaceBar::FolderAppendOnly:
      fix = "chattr -a " + ShellWord(FolderOrCurrent(run.batchFolder)) +
            " (as root), or keep the batch file in a folder of VELDRO's user's own.";
      return "the batch folder " + folder +
             " is append-only (chattr +a): no file in it may be "
             "replaced";
    case ReplaceBar::StickyFolder:
    case ReplaceBar::None:
      break;
  }
  const std::string fileOwner = UserText(run.batchFileOthers.owner);
  fix = "have " + fileOwner + " remove " + quoted + " (rm " + quoted +
        "), so that VELDRO makes its own, or keep the batch file in a folder "
        "of VELDRO's user's own.";
  return "the batch folder " + folder + " has its sticky bit, and it and " + shown +
         " belong to other users (" + UserText(run.batchFolderOthers.owner) + ", " + fileOwner +
         "): only they or root may replace the file";
}

void FolderRisks(const std::vector<FolderRisk>& risks, const std::string& file, bool batch,
                 ReportSection& section) {
  for (const FolderRisk& risk : risks) section.entries.push_back(RiskEntry(risk, file, batch));
}

}  // namespace

void BatchEntries(const RunFacts& run, ReportSection& section) {
  const std::string& batch = run.settings.batchFileName;
  const std::string shown = Shown(batch);
  const std::string folder = FolderName(run.batchFolder);
  const std::string fails = ": VELDRO says \"" +
                            Shown(Said(message::BatchUnwritable, batch.c_str())) +
                            "\" and ends with exit code 1.";
  // The run's own replacement decides; the folder and the file say why.
  std::string why;
  std::string fix;
  switch (run.batchOutcome.kind) {
    case ReplaceOutcome::Kind::Replaced:
    case ReplaceOutcome::Kind::RewrittenInPlace:
      break;
    case ReplaceOutcome::Kind::NotRegular:
      why = run.batchFileOnDisk.kind == PathKind::Directory
                ? shown + " is a directory"
                : shown +
                      " is not a plain file of its own (a link, FIFO or device), which VELDRO "
                      "leaves alone";
      break;
    case ReplaceOutcome::Kind::IsAnInput:
      why = shown + " is " + run.batchIsInput + ", which VELDRO never overwrites";
      break;
    case ReplaceOutcome::Kind::Failed:
      if (run.batchBar != ReplaceBar::None && run.batchOutcome.error == EPERM) {
        why = BarText(run, fix);
      } else if (run.batchFolderOnDisk.kind == PathKind::Missing) {
        why = "the batch folder " + folder + " does not exist";
      } else if (run.batchFolderOnDisk.kind != PathKind::Directory) {
        why = "the batch folder " + folder + " is not a directory";
      } else if (run.batchFileOnDisk.kind != PathKind::Missing && !run.batchFileWritable) {
        why = shown + " cannot be written by this user";
        fix = FileWriteFix(batch, run.batchFileOthers, 'b');
      } else if (run.batchFileOnDisk.kind == PathKind::Missing && !run.batchFolderWritable) {
        why = "the batch folder " + folder + " cannot be written by this user";
        fix = FolderWriteFix("/var/lib/veldro", 'b');
      } else {
        why = shown + " cannot be written: " + ErrorText(run.batchOutcome.error);
      }
      break;
  }
  if (!why.empty()) {
    ReportEntry entry = Problem(FindingCode::BatchUnwritable, batch, why + fails);
    entry.fix = std::move(fix);
    section.entries.push_back(std::move(entry));
  } else {
    section.entries.push_back(
        Info("the batch file " + shown + " can be written (VELDRO " +
             (run.batchFileOnDisk.kind == PathKind::Missing ? "creates it)." : "replaces it).")));
  }
  FolderRisks(run.batchRisks, batch, true, section);
  // Only a plain file is the batch file: VELDRO leaves anything else alone.
  if (run.batchFileOnDisk.kind == PathKind::File &&
      (run.batchFileOthers.everyone || run.batchFileOthers.group)) {
    ReportEntry entry = Problem(
        FindingCode::BatchFileOpen, batch,
        shown + " may be written by " +
            (run.batchFileOthers.everyone ? "every user" : "the members of its group") +
            ": another user can put a line of their own into it before the script runs it.");
    entry.fix = std::string("chmod ") + (run.batchFileOthers.everyone ? "o-w " : "g-w ") + shown +
                ", or keep the batch file in a folder only VELDRO's user may write.";
    section.entries.push_back(std::move(entry));
  }
}

void LogEntry(const SetupFacts& facts, ReportSection& section) {
  const RunFacts& run = facts.run;
  const std::string& log = *run.logFileName;
  const std::string shown = Shown(log);
  const std::string fails = ": VELDRO says \"" + Shown(Said(message::LogOpenFailed, log.c_str())) +
                            "\" and ends with exit code 1 before it reads anything.";
  const char* refused = nullptr;
  switch (run.logRefusal) {
    case LogRefusal::None:
      break;
    case LogRefusal::Link:
      refused = " is a symbolic link, which VELDRO never follows for its log";
      break;
    case LogRefusal::TicCfg:
      refused = " is TIC.CFG, which VELDRO only reads";
      break;
    case LogRefusal::AreaDat:
      refused = " is AREA.DAT, which VELDRO only reads";
      break;
    case LogRefusal::TicFile:
      refused = " is in the inbound and named like a .TIC file, which VELDRO only reads";
      break;
    case LogRefusal::Program:
      refused = " is the file-base program, which appending to it would change";
      break;
  }
  if (refused != nullptr) {
    section.entries.push_back(
        Problem(FindingCode::LogRefused, log, "the log " + shown + refused + fails));
  } else if (run.logOnDisk.kind == PathKind::Other && run.logOnDisk.other == OtherKind::Fifo) {
    ReportEntry entry =
        Problem(FindingCode::LogRefused, log,
                "the log " + shown +
                    " is a FIFO: VELDRO opens its log without waiting, so a FIFO that no program "
                    "reads fails the open" +
                    fails);
    entry.fix = "give -l a file.";
    section.entries.push_back(std::move(entry));
  } else if (run.logOnDisk.kind == PathKind::File) {
    if (run.logWritable) {
      section.entries.push_back(Info("the log " + shown + " can be appended to."));
    } else {
      ReportEntry entry = Problem(FindingCode::LogUnwritable, log,
                                  "the log " + shown + " cannot be written by this user" + fails);
      entry.fix = FileWriteFix(log, run.logFileOthers, 'l');
      section.entries.push_back(std::move(entry));
    }
  } else if (run.logOnDisk.kind == PathKind::Other && run.logOpens) {
    section.entries.push_back(Info("the log " + shown + " is a device, which takes the lines."));
  } else if (run.logOnDisk.kind != PathKind::Missing) {
    section.entries.push_back(
        Problem(FindingCode::LogUnwritable, log, "the log " + shown + " is not a file" + fails));
  } else if (run.logFolderOnDisk.kind != PathKind::Directory) {
    section.entries.push_back(
        Problem(FindingCode::LogUnwritable, log,
                "the log's folder " + FolderName(run.logFolder) + " does not exist" + fails));
  } else if (!run.logFolderWritable) {
    ReportEntry entry = Problem(FindingCode::LogUnwritable, log,
                                "the log's folder " + FolderName(run.logFolder) +
                                    " cannot be written by this user" + fails);
    entry.fix = FolderWriteFix("/var/log/veldro", 'l');
    section.entries.push_back(std::move(entry));
  } else {
    section.entries.push_back(Info("the log " + shown + " can be created."));
  }
  FolderRisks(run.logRisks, log, false, section);
}
}  // namespace veldro::report
