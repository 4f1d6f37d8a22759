#include <optional>

#include "check/ReportParts.h"
#include "core/Messages.h"
#include "platform/KitFiles.h"
#include "platform/Paths.h"

namespace veldro::report {

namespace {

// The kit's own folders, as veldro-after-session(1) lays them out: one for
// the batch file and its other work, one for the log.
std::string KitWorkFolder() {
  return KitDefaultValues[KitDefaultWork];
}

std::string KitLogFolder() {
  return DirectoryOf(KitDefaultValues[KitDefaultLog]);
}

// The batch file or the log, as the report tells of it: its facts, and the
// words and codes that differ between the two.
struct WrittenFile {
  const std::string& path;
  const WrittenFileFacts& facts;
  const char* what;           // "the batch file"
  const char* folderWhat;     // "the batch folder"
  std::string shown;          // the file as its own failures begin
  char option;                // its switch
  const char* notADirectory;  // what a folder that is not a directory is told
  std::string ownFolder;      // a folder of VELDRO's own for it, as the kit lays them out
  FindingCode unwritable;     // the run cannot write it
  FindingCode folderOpen;     // a folder on the way that others may write
  std::string fails;          // what VELDRO says and does when it cannot
  std::string harm;           // what another user can do through an open folder
};

// Whether the run writes the file, as the run decides it: why not, the fix,
// and the code where it is not the file's `unwritable`; or what is told
// where it does.
struct Verdict {
  std::string why;
  std::string fix;
  std::optional<FindingCode> code;
  std::string fine;
};

// A folder another user may write, as a problem: such a user can put a
// file of their own where VELDRO's is, or change it.
ReportEntry RiskEntry(const FolderRisk& risk, const WrittenFile& file) {
  const std::string kind = file.what;
  const std::string folder = EscapedAndCut(risk.folder);
  std::string who;
  std::string fix;
  const std::string command = ShellWord(risk.real.empty() ? risk.folder : risk.real);
  if (risk.others.otherOwner) {
    who = "belongs to another user, " + UserText(risk.others.owner) + ", who may change it at will";
    fix = "run VELDRO and this check as " + UserText(risk.others.owner) +
          ", who owns the folder, or keep " + kind + " in a folder of VELDRO's user's own.";
  } else if (risk.others.everyone && risk.others.sticky) {
    who =
        "may be written by every user (a shared folder, as /tmp is: its sticky bit keeps "
        "others from replacing a file, not from making it first)";
    fix = "keep " + kind + " in a folder of its own that only VELDRO's user may write, such as " +
          KitWorkFolder() + " for the batch file and " + KitLogFolder() +
          " for the log (see veldro-after-session(1)); leave " + folder + " as it is.";
  } else if (risk.others.everyone) {
    who = "may be written by every user";
    fix = "chmod o-w -- " + command + ", or keep " + kind +
          " in a folder only VELDRO's user may write.";
  } else {
    who = "may be written by the members of its group, " + GroupText(risk.others.groupNumber);
    fix = "chmod g-w -- " + command + ", or keep " + kind +
          " in a folder only VELDRO's user may write.";
  }
  ReportEntry entry =
      Problem(file.folderOpen, risk.folder,
              "the folder " + folder + " on the way to " + kind + " " + who + ": " +
                  (risk.others.otherOwner ? "that user" : "another user") + file.harm);
  entry.fix = std::move(fix);
  return entry;
}

// VELDRO's user and group as chown takes them.
std::string OwnerWord() {
  // A user or group without a name is given by its number, which chown takes as well: user veldro
  // with the unnamed group 990 gives veldro:990. The pair is quoted as one word.
  const std::string user = UserName(RunningUser());
  const std::string group = GroupName(RunningGroup());
  return ShellWord((user.empty() ? std::to_string(RunningUser()) : user) + ":" +
                   (group.empty() ? std::to_string(RunningGroup()) : group));
}

// The commands that let VELDRO's user write the file `path` that is there:
// its own made writable, another's given to it.
std::string FileWriteFix(const std::string& path, const OthersWrite& owner, char option) {
  if (ReadOnlyAttributeBarsWrites) return AttributeWriteFix(path, option);
  const std::string word = ShellWord(path);
  const std::string other =
      std::string(", or give -") + option + " a file VELDRO's user may write.";
  if (owner.known && owner.owner == RunningUser()) return "chmod u+w -- " + word + other;
  return "chown " + OwnerWord() + " -- " + word + " && chmod u+w -- " + word + " (as root)" + other;
}

// The same for a folder that takes no new file: a folder of VELDRO's own,
// as the kit lays them out, rather than a change to a shared one.
std::string FolderWriteFix(const std::string& own, char option) {
  return std::string("give -") + option + " a path in a folder VELDRO's user may write, such as " +
         own + " (as root: mkdir -p -- " + own + " && chown " + OwnerWord() + " -- " + own + ").";
}

// Why the batch file that is there cannot be replaced, and the command that
// lets it be.
std::string BarText(const RunFacts& run, std::string& fix) {
  const std::string shown = EscapedAndCut(run.settings.batchFileName);
  const std::string folder = FolderName(run.batchFile.folder);
  const std::string quoted = ShellWord(run.settings.batchFileName);
  switch (run.batchBar) {
    case ReplaceBar::Immutable:
      fix = "chattr -i -- " + quoted + " (as root), or name another batch file with -b.";
      return shown + " is immutable (chattr +i): no user, root included, may replace it";
    case ReplaceBar::AppendOnly:
      fix = "chattr -a -- " + quoted + " (as root), or name another batch file with -b.";
      return shown + " is append-only (chattr +a): it may only grow, not be replaced";
    case ReplaceBar::FolderAppendOnly:
      fix = "chattr -a -- " + ShellWord(FolderOrCurrent(run.batchFile.folder)) +
            " (as root), or keep the batch file in a folder of VELDRO's user's own.";
      return "the batch folder " + folder +
             " is append-only (chattr +a): no file in it may be "
             "replaced";
    case ReplaceBar::StickyFolder:
    case ReplaceBar::None:
      break;
  }
  const std::string fileOwner = UserText(run.batchFile.others.owner);
  fix = "have " + fileOwner + " remove " + quoted + " (rm -- " + quoted +
        "), so that VELDRO makes its own, or keep the batch file in a folder "
        "of VELDRO's user's own.";
  return "the batch folder " + folder + " has its sticky bit, and it and " + shown +
         " belong to other users (" + UserText(run.batchFile.folderOthers.owner) + ", " +
         fileOwner + "): only they or root may replace the file";
}

// Why the file cannot be written where the run's own decision leaves it
// to the file and its folder, and the fix; empty when they let it be.
std::string WhyUnwritable(const WrittenFile& file, std::string& fix) {
  const WrittenFileFacts& facts = file.facts;
  const std::string folder = file.folderWhat + (" " + FolderName(facts.folder));
  if (facts.onDisk.kind != PathKind::Missing) {
    if (facts.writable) return std::string();
    fix = FileWriteFix(file.path, facts.others, file.option);
    return file.shown + " cannot be written by this user";
  }
  if (facts.folderOnDisk.kind == PathKind::Missing) return folder + " does not exist";
  if (facts.folderOnDisk.kind != PathKind::Directory) return folder + file.notADirectory;
  if (facts.folderWritable) return std::string();
  fix = FolderWriteFix(file.ownFolder, file.option);
  return folder + " cannot be written by this user";
}

// The batch file as the run's own replacement decides; the folder and the
// file say why.
Verdict BatchVerdict(const RunFacts& run, const WrittenFile& file) {
  const bool missing = run.batchFile.onDisk.kind == PathKind::Missing;
  Verdict verdict;
  switch (run.batchOutcome.kind) {
    case ReplaceOutcome::Kind::Replaced:
    case ReplaceOutcome::Kind::RewrittenInPlace:
      verdict.fine = "the batch file " + file.shown + " can be written (VELDRO " +
                     (missing ? "creates it)." : "replaces it).");
      break;
    case ReplaceOutcome::Kind::NotRegular:
      verdict.why = run.batchFile.onDisk.kind == PathKind::Directory
                        ? file.shown + " is a directory"
                        : file.shown +
                              " is not a plain file of its own (a link, FIFO or device), which "
                              "VELDRO leaves alone";
      break;
    case ReplaceOutcome::Kind::IsAnInput:
      verdict.why = file.shown + " is " + run.batchIsInput + ", which VELDRO never overwrites";
      break;
    case ReplaceOutcome::Kind::Failed:
      if (run.batchBar != ReplaceBar::None && run.batchOutcome.error == EPERM) {
        verdict.why = BarText(run, verdict.fix);
      } else {
        verdict.why = WhyUnwritable(file, verdict.fix);
        if (verdict.why.empty()) {
          verdict.why = file.shown + " cannot be written: " + ErrorText(run.batchOutcome.error);
        }
      }
      break;
  }
  return verdict;
}

// The log as the run's own refusals decide, then as its folder and the
// file let it be opened.
Verdict LogVerdict(const RunFacts& run, const WrittenFile& file) {
  const PathFacts& onDisk = run.logFile.onDisk;
  Verdict verdict;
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
  if (refused != nullptr || (onDisk.kind == PathKind::Other && onDisk.other == OtherKind::Fifo)) {
    verdict.code = FindingCode::LogRefused;
    if (refused != nullptr) {
      verdict.why = file.shown + refused;
    } else {
      verdict.why = file.shown +
                    " is a FIFO: VELDRO opens its log without waiting, so a FIFO that no program "
                    "reads fails the open";
      verdict.fix = "give -l a file.";
    }
  } else if (onDisk.kind == PathKind::Other && run.logOpens) {
    verdict.fine = file.shown + " is a device, which takes the lines.";
  } else if (onDisk.kind != PathKind::Missing && onDisk.kind != PathKind::File) {
    verdict.why = file.shown + " is not a file";
  } else {
    verdict.why = WhyUnwritable(file, verdict.fix);
    verdict.fine =
        file.shown + (onDisk.kind == PathKind::File ? " can be appended to." : " can be created.");
  }
  return verdict;
}

// The one entry of the file, a problem or not, then the folders on the way
// to it that others may write.
void WrittenFileEntries(const WrittenFile& file, Verdict verdict, ReportSection& section) {
  if (!verdict.why.empty()) {
    ReportEntry entry =
        Problem(verdict.code.value_or(file.unwritable), file.path, verdict.why + file.fails);
    entry.fix = std::move(verdict.fix);
    section.entries.push_back(std::move(entry));
  } else {
    section.entries.push_back(Info(std::move(verdict.fine)));
  }
  for (const FolderRisk& risk : file.facts.risks) section.entries.push_back(RiskEntry(risk, file));
}

}  // namespace

void BatchEntries(const RunFacts& run, ReportSection& section) {
  const std::string& batch = run.settings.batchFileName;
  const std::string shown = EscapedAndCut(batch);
  const WrittenFile file{
      batch,
      run.batchFile,
      "the batch file",
      "the batch folder",
      shown,
      'b',
      " is not a directory",
      KitWorkFolder(),
      FindingCode::BatchUnwritable,
      FindingCode::BatchFolderOpen,
      ": VELDRO says \"" + EscapedAndCut(MessageText(message::BatchUnwritable, batch.c_str())) +
          "\" and ends with exit code 1.",
      " can put a command of their own into " + shown + " before the script runs it."};
  WrittenFileEntries(file, BatchVerdict(run, file), section);
  // Only a plain file is the batch file: VELDRO leaves anything else alone.
  const OthersWrite& others = run.batchFile.others;
  if (run.batchFile.onDisk.kind == PathKind::File && (others.everyone || others.group)) {
    ReportEntry entry = Problem(
        FindingCode::BatchFileOpen, batch,
        shown + " may be written by " +
            (others.everyone ? "every user" : "the members of its group") +
            ": another user can put a line of their own into it before the script runs it.");
    entry.fix = std::string("chmod ") + (others.everyone ? "o-w -- " : "g-w -- ") +
                ShellWord(batch) +
                ", or keep the batch file in a folder only VELDRO's user may write.";
    section.entries.push_back(std::move(entry));
  }
}

void LogEntry(const SetupFacts& facts, ReportSection& section) {
  const std::string& log = *facts.run.logFileName;
  const WrittenFile file{log,
                         facts.run.logFile,
                         "the log",
                         "the log's folder",
                         "the log " + EscapedAndCut(log),
                         'l',
                         " does not exist",
                         KitLogFolder(),
                         FindingCode::LogUnwritable,
                         FindingCode::LogFolderOpen,
                         ": VELDRO says \"" +
                             EscapedAndCut(MessageText(message::LogOpenFailed, log.c_str())) +
                             "\" and ends with exit code 1 before it reads anything.",
                         " can put another file, or a link, in the log's place."};
  WrittenFileEntries(file, LogVerdict(facts.run, file), section);
}
}  // namespace veldro::report
