/*
 * Builds the report section on the coming run: the command it starts or the batch line it writes,
 * whether the file-base program can be started, and what stands in the way. RunSection is the
 * entry point; it reads facts gathered beforehand and starts nothing itself. The helpers append to
 * the section they are handed, so the order of the calls is the order the reader sees. An empty
 * batchFileName means spawn mode throughout, and an empty command means that there is nothing to
 * do. A failed start that is not a plain "not there" is looked up in StartFailures, whose rows are
 * tried from the top.
 */
#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/Text.h"
#include "check/Predict.h"
#include "check/ReportParts.h"
#include "core/Messages.h"
#include "platform/BatchWord.h"
#include "platform/Paths.h"
#include "platform/Spawn.h"
#include "update/DispatchUpdate.h"

namespace veldro::report {

namespace {

// A program found but not started, by the start's error and what the
// look-up found: the words after "is found as <file>", each failure's code,
// and its fix.
struct StartFailure {
  // Follows the file name directly, so each text begins with its own comma and ends without a full
  // stop: ProgramEntry adds the stop, or the system's error text in brackets and then the stop.
  const char* why = "";
  // nullptr is the value of ChmodFix, so a row that sets no fix gets the chmod advice; "" gives an
  // entry without a fix.
  const char* fix = nullptr;
  int error = 0;  // 0: any error the rows above do not take
  // A further test beside the error, for errors with more than one cause: EACCES is split by
  // whether the program is a plain file, ENOEXEC by whether it begins as an ELF program.
  enum class When { Always, NotAFile, AFile, ElfHeader } when = When::Always;
  FindingCode code = FindingCode::ProgramNotStartable;
  bool namesError = false;  // the system's text for the error follows, in brackets
};

// None here: "make it executable", which names the file.
constexpr const char* ChmodFix = nullptr;

using When = StartFailure::When;
// The order counts: FailureOf takes the first row that fits, so the row without an error, which
// fits whatever is left, must stay last. ENOENT gets here with a file found, as ProgramEntry has
// by then dealt with a missing script interpreter and a missing program.
constexpr StartFailure StartFailures[] = {
    {.why = ", but the command interpreter that runs it (COMSPEC, else cmd.exe along PATH) is not",
     .fix = "",
     .error = ENOENT,
     .code = FindingCode::InterpreterMissing},
    {.why = ", but cannot be started: it is not a plain file",
     .fix = "name the program itself with -f.",
     .error = EACCES,
     .when = When::NotAFile,
     .code = FindingCode::ProgramNotExecutable},
    {.why = ", but cannot be started: it is not a file this user may execute",
     .fix = ChmodFix,
     .error = EACCES,
     .when = When::AFile,
     .code = FindingCode::ProgramNotExecutable},
    {.why = ", which begins as an ELF program, but its header is not one this system can start "
            "(cut short, or damaged): the start fails",
     .fix = "put the program there whole again, or name another with -f.",
     .error = ENOEXEC,
     .when = When::ElfHeader},
    {.why = ", a script whose '#!' interpreter is a script in turn, and so on past the five in a "
            "row the system follows: the start fails",
     .fix = "name a program that is not a script in one of the '#!' lines on the way.",
     .error = ELOOP,
     .namesError = true},
    {.why = ", but is neither a program nor a script with a '#!' first line: the start fails",
     .fix = "begin the script with a line such as #!/bin/sh."},
};

// Both the error and the `when` test of a row must hold. ENOEXEC without an ELF header, for one,
// fails the ELF row on `when` and the other named rows on the error, and so ends at the last row,
// which advises a '#!' line.
const StartFailure& FailureOf(const RunFacts& run) {
  const ProgramLookup& lookup = run.program;
  for (const StartFailure& failure : StartFailures) {
    const bool when = failure.when == When::Always ||
                      (failure.when == When::NotAFile && !run.programIsFile) ||
                      (failure.when == When::AFile && run.programIsFile) ||
                      (failure.when == When::ElfHeader && lookup.elfHeader);
    if ((failure.error == lookup.error || failure.error == 0) && when) return failure;
  }
  return StartFailures[std::size(StartFailures) - 1];
}

// A script found whose '#!' interpreter is not there.
void InterpreterNotThere(const RunFacts& run, const std::string& what, const std::string& outcome,
                         ReportEntry& entry) {
  const ProgramLookup& lookup = run.program;
  // A script line "#!/bin/sh" with a CR LF end leaves the name /bin/sh with a carriage return as
  // its last byte, which is what is tested here. back() needs the test for an empty name before
  // it.
  const bool carriageReturn =
      !lookup.missingInterpreter.empty() && lookup.missingInterpreter.back() == '\r';
  MakeProblem(entry, FindingCode::ScriptInterpreterMissing, run.settings.fileBaseProgram);
  // Each interpreter on the way that is a script in turn, as the start meets it.
  std::string chain;
  // With one script /opt/a on the way to a missing /opt/b, the text reads: names the interpreter
  // /opt/a, itself a script whose '#!' line names /opt/b, which is not there. With none on the
  // way, `chain` stays empty and the missing name follows at once.
  for (const std::string& between : lookup.scriptInterpreters) {
    chain += EscapedAndCut(between) + ", itself a script whose '#!' line names ";
  }
  entry.text = what + " is found as " + EscapedAndCut(lookup.script) +
               ", a script whose '#!' line names the interpreter " + chain +
               EscapedAndCut(lookup.missingInterpreter) + ", which is not there" +
               (carriageReturn ? ": the line ends in a carriage return (CR LF line ends), "
                                 "and the start takes it as part of the name."
                               : ".") +
               outcome;
  entry.fix = carriageReturn
                  ? "give the script LF line ends (sed -i 's/\\r$//' -- " +
                        ShellWord(run.scriptFile.empty() ? lookup.script : run.scriptFile) + ")."
                  : "name an interpreter that is there in its first line.";
}

// A program that is not found at all.
void ProgramNotThere(const RunFacts& run, const std::string& what, const std::string& outcome,
                     ReportEntry& entry) {
  MakeProblem(entry, FindingCode::ProgramNotFound, run.settings.fileBaseProgram);
  entry.text = what + " is not found." + outcome;
  // A near name found on disk is the best advice. Failing that, a name that holds '/', '\' or ':'
  // is a path, which a folder on PATH would not help, so PATH is advised for a bare name alone.
  if (!run.nearestProgram.empty()) {
    entry.details.push_back("beside where it should be is " + EscapedAndCut(run.nearestProgram) +
                            ": a typing error in the name?");
    entry.fix = "if that is the program, give -f" + EscapedAndCut(run.nearestProgram) + ".";
  } else if (run.settings.fileBaseProgram.find_first_of("/\\:") != std::string::npos) {
    entry.fix = "give -f the path of the program as it is on disk.";
  } else {
    entry.fix = "give its full path with -f, or put its folder on PATH.";
  }
}

// Sorts the look-up into four cases. ENOENT stands for three of them, told apart in this order:
// with a script set, its interpreter is missing; with an empty path, nothing was found; with a
// path and no script, the table's first row takes it as a missing command interpreter. `found` is
// empty in the not-found case, which does not use it.
ReportEntry ProgramEntry(const RunFacts& run, bool spawn) {
  const ProgramLookup& lookup = run.program;
  const std::string program = EscapedAndCut(run.settings.fileBaseProgram);
  const std::string what = "the file-base program " + program;
  const std::string found = EscapedAndCut(lookup.path);
  // In batch mode VELDRO starts nothing: the script that runs the line does.
  const std::string outcome =
      spawn ? " VELDRO prints " + ReturnCodeMessage(lookup.error) + ", and no area is updated."
            : " In batch mode VELDRO does not start it, but the script that runs the batch "
              "file must find it, and there it fails the same way.";
  ReportEntry entry;
  if (lookup.error == 0) {
    entry.text =
        what + " is found as " + found +
        (lookup.interpreter.empty() ? "" : ", run through " + EscapedAndCut(lookup.interpreter)) +
        ", and can be started.";
  } else if (lookup.error == ENOENT && !lookup.script.empty()) {
    InterpreterNotThere(run, what, outcome, entry);
  } else if (lookup.error == ENOENT && lookup.path.empty()) {
    ProgramNotThere(run, what, outcome, entry);
  } else {
    const StartFailure& failure = FailureOf(run);
    MakeProblem(entry, failure.code, run.settings.fileBaseProgram);
    entry.text = what + " is found as " + found + failure.why +
                 (failure.namesError ? " (" + ErrorText(lookup.error) + ")." : ".") + outcome;
    // The pointers are compared, not the texts: the null ChmodFix must not reach a std::string,
    // and stands for advice that has to name the file. programFile is preferred in the command,
    // with the look-up's path where it is empty.
    entry.fix = failure.fix != ChmodFix
                    ? failure.fix
                    : "make it executable (chmod +x -- " +
                          ShellWord(run.programFile.empty() ? lookup.path : run.programFile) +
                          "), or name another with -f.";
  }
  return entry;
}

// What to rename so that each of `words` (the program, the AREA.DAT path or
// an area's name) holds none of `what`: the area by its name and record.
std::string RenameFix(const SetupFacts& facts, const std::vector<std::string>& words,
                      const char* what) {
  // The result has no full stop, since InterpreterWordEntry puts it at the end of a longer
  // sentence; the callers add the stop.
  std::vector<std::string> fixes;
  for (const std::string& word : words) {
    if (word == facts.run.settings.fileBaseProgram) {
      fixes.push_back("name the file-base program by a path without " + std::string(what) +
                      " with -f");
    } else if (word == facts.run.settings.areaDatPath) {
      fixes.push_back("name AREA.DAT by a path without " + std::string(what) + " with -a");
    } else {
      // A word that equals neither setting is taken for an area's name. The first paired record of
      // that name is cited; if none bears it, the name stands without a number.
      std::string record;
      for (const auto& [number, paired] : facts.areaDat.paired) {
        if (paired.name == word) {
          record = " (record " + std::to_string(number) + ")";
          break;
        }
      }
      fixes.push_back("rename the file area " + EscapedAndCut(word) + record +
                      " in AREA.DAT to a name "
                      "without " +
                      what);
    }
  }
  return fixes.empty() ? "rename the area in AREA.DAT" : Joined(fixes, ", and ");
}

// cmd.exe reads the batch file in one code page and hands the program its
// words in another: a byte above 127 in a word arrives as another byte, while
// spawn mode passes it as it is.
void CodePageEntry(const RunFacts& run, ReportSection& section) {
  if (!run.batchCodePages || run.command.empty()) return;
  const auto high = [](const std::string& word) {
    // char may be signed: the byte 0xE9 would then be -23 and pass for ASCII, while as unsigned
    // char it is 233 and above 127.
    return std::any_of(word.begin(), word.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 127; });
  };
  // One entry is made at most, for the first word with a high byte: the program is tried before
  // the words after it, and a command of plain ASCII leaves without an entry.
  std::string word = run.command.programPart;
  if (!high(word)) {
    const auto found = std::find_if(run.command.words.begin(), run.command.words.end(), high);
    if (found == run.command.words.end()) return;
    word = *found;
  }
  const std::string read = std::to_string(run.batchCodePages->read);
  const std::string passed = std::to_string(run.batchCodePages->passed);
  ReportEntry entry = Problem(
      FindingCode::BatchCodePage, word,
      "batch mode: \"" + EscapedAndCut(word) +
          "\" holds bytes above 127, which cmd.exe reads in the " +
          "OEM code page (GetOEMCP: " + read + ") and hands on to the file-base program in the " +
          "ANSI code page (GetACP: " + passed + "): the program gets other bytes than VELDRO " +
          "wrote, and other bytes than spawn mode gives it.");
  entry.fix =
      "run VELDRO in spawn mode (without -b), which passes the bytes unchanged, or give "
      "the file areas names of ASCII characters only in AREA.DAT.";
  section.entries.push_back(std::move(entry));
}

}  // namespace

// Maximus's own fb reads every word that begins with '-' or '/' as a
// switch: the AREA.DAT path that VELDRO hands it first, written in full on
// Linux, makes it print its usage and end with 1, so no area is updated.
void FbSwitchEntry(const RunFacts& run, ReportSection& section) {
  const std::string name = FileNameOf(run.settings.fileBaseProgram);
  const bool fb = EqualsIgnoringCase(name, "fb") || EqualsIgnoringCase(name, "fb.exe");
  const std::string& areaDat = run.settings.areaDatPath;
  // The entry needs all three: fb as the program, a command to run, and a path fb would read as a
  // switch. /max/area.dat makes one; area.dat or C:\MAX\AREA.DAT does not.
  if (!fb || run.command.empty() || (areaDat.front() != '-' && areaDat.front() != '/')) return;
  ReportEntry entry = Problem(
      FindingCode::FbReadsSwitch, run.settings.fileBaseProgram,
      "the file-base program " + EscapedAndCut(run.settings.fileBaseProgram) +
          " is Maximus's fb, which reads a word that begins with '-' or '/' as a switch: "
          "the AREA.DAT path " +
          EscapedAndCut(areaDat) +
          ", the first word VELDRO gives it, makes fb print its usage and end with 1, and no "
          "area is updated.");
  // Where a full path may begin with a drive, fb takes it as a path and
  // needs no go-between.
  entry.fix =
      FullPathsTakeADrive
          ? "give -a the AREA.DAT path with its drive letter (C:\\MAX\\AREA.DAT, say), which fb "
            "takes as a path."
          : "give -f the path of veldro-fb-maximus (/usr/bin/veldro-fb-maximus from the .deb), "
            "which starts fb in Maximus's system folder with the area names alone (see "
            "veldro-fb-maximus(1)).";
  section.entries.push_back(std::move(entry));
}

namespace {

// Batch mode's line, or why VELDRO cannot write it.
void BatchLineEntries(const SetupFacts& facts, ReportSection& section) {
  const RunFacts& run = facts.run;
  // BatchLine gives no value when a word cannot be written. The code page entry speaks of a line
  // that is written, so it belongs to this branch alone.
  const std::optional<std::string> written = BatchLine(run.command);
  if (written) {
    ReportEntry entry = Info("batch mode: VELDRO writes this line to " +
                             EscapedAndCut(run.settings.batchFileName) + ":");
    entry.rows.push_back({DisplayText(*written)});
    section.entries.push_back(std::move(entry));
    CodePageEntry(run, section);
    return;
  }
  const std::string line = run.command.programPart + " " + run.command.argumentPart;
  ReportEntry entry = Problem(
      FindingCode::BatchLineUnsafe, run.settings.batchFileName,
      "batch mode: a word of the command cannot be written safely for the command "
      "interpreter (a \" or a control character), so VELDRO says \"" +
          EscapedAndCut(MessageText(message::BatchUnwritable, run.settings.batchFileName.c_str())) +
          "\", leaves the file as it is and ends with exit code 1:");
  entry.rows.push_back({DisplayText(line)});
  // The failing words are sought one by one so that the fix can name each of them. The program has
  // a test of its own, apart from the one for the words after it.
  std::vector<std::string> bad;
  if (!BatchProgramWord(run.command.programPart)) bad.push_back(run.command.programPart);
  for (const std::string& word : run.command.words) {
    if (!BatchWord(word)) bad.push_back(word);
  }
  entry.fix = RenameFix(facts, bad, "a \" or a control character") + ".";
  section.entries.push_back(std::move(entry));
}

// What the run does with the command: the line it prints and starts, or
// writes to the batch file.
void CommandEntries(const SetupFacts& facts, ReportSection& section) {
  const RunFacts& run = facts.run;
  const bool spawn = run.settings.batchFileName.empty();
  // Tested before the command is looked at: such a run ends in TIC.CFG, and the cases below would
  // report a command, or nothing to do, that the run does not come to.
  if (facts.ticCfg.result.outcome == Outcome::TooManyAreas) {
    section.entries.push_back(Info("none: VELDRO ends at TIC.CFG line " +
                                   std::to_string(facts.ticCfg.result.stopPlace.line) +
                                   " with exit code 1, before the inbound."));
  } else if (spawn && !run.command.empty()) {
    ReportEntry entry =
        Info("spawn mode: VELDRO prints this line, then starts " +
             EscapedAndCut(run.command.programPart) + " with the words after it and waits:");
    entry.rows.push_back(
        {DisplayText(MessageText(message::SpawnCommand, run.command.programPart.c_str(),
                                 run.command.argumentPart.c_str()))});
    section.entries.push_back(std::move(entry));
  } else if (spawn) {
    section.entries.push_back(Info("spawn mode, nothing to do: VELDRO says \"" +
                                   MessageText(message::NothingToDo) + "\" and starts nothing."));
  } else if (!run.command.empty()) {
    BatchLineEntries(facts, section);
  } else {
    section.entries.push_back(Info("batch mode, nothing to do: VELDRO writes " +
                                   EscapedAndCut(run.settings.batchFileName) + " empty."));
  }
}

// A batch file run as the program reaches it through the command
// interpreter, which cannot be given every word whole: the first such word.
void InterpreterWordEntry(const SetupFacts& facts, ReportSection& section) {
  const RunFacts& run = facts.run;
  // In batch mode VELDRO does not start the program, and without an interpreter no word passes
  // through one, so neither case has an entry.
  if (!run.settings.batchFileName.empty() || run.program.interpreter.empty()) return;
  for (const std::string& word : run.command.words) {
    if (InterpreterTakesWord(word)) continue;
    ReportEntry entry =
        Problem(FindingCode::InterpreterWord, word,
                "the file-base program runs through " + EscapedAndCut(run.program.interpreter) +
                    ", which cannot be given the word \"" + EscapedAndCut(word) +
                    "\" whole: VELDRO starts nothing, prints " + ReturnCodeMessage(EINVAL) +
                    ", and ends with exit code 1.");
    entry.fix = "name a program that is not a .bat or .cmd file with -f, or " +
                RenameFix(facts, {word}, "any of & | < > ^ % ! \" ( ) or a control character") +
                ".";
    section.entries.push_back(std::move(entry));
    return;
  }
}

}  // namespace

// The order is for the reader: what the run does, then the program's state and what hinders it,
// then the assumptions, and last the files the run writes. `spawn` is worked out as in
// CommandEntries, and the two must agree.
ReportSection RunSection(const SetupFacts& facts) {
  const RunFacts& run = facts.run;
  ReportSection section{"run", "The run VELDRO would make", {}};
  const bool spawn = run.settings.batchFileName.empty();
  // Of the stalls, this section announces the log's alone; the command is then reported as what
  // follows once the log opens.
  const bool logWaits = facts.predicted.stall && facts.predicted.stall->where == Stall::Where::Log;
  if (logWaits) {
    section.entries.push_back(
        Info("none for now: VELDRO waits at opening its log (see below). Once it opens, it goes on "
             "as follows."));
  }
  CommandEntries(facts, section);
  section.entries.push_back(ProgramEntry(run, spawn));
  FbSwitchEntry(run, section);
  InterpreterWordEntry(facts, section);
  // What the prediction cannot know without acting, and takes for granted.
  std::vector<std::string> assumed;
  for (const Assumption assumption : facts.predicted.assumptions) {
    assumed.emplace_back(AssumptionText(assumption));
  }
  // Two assumptions A and B read "assumes that A; that B."
  if (!assumed.empty()) {
    section.entries.push_back(
        Info("this prediction assumes that " + Joined(assumed, "; that ") + "."));
  }
  if (!spawn) BatchEntries(run, section);
  if (run.logFileName) LogEntry(facts, section);
  return section;
}
}  // namespace veldro::report
