/*
 * Tells how VELDRO takes each argument: one entry per argument, with a row that pairs the text as
 * given with its reading. ArgumentsSection fills the row through ReadingText, then DescribeTrap
 * picks the describer for the argument's trap, which may turn the entry into a problem with
 * advice. The whole argument list is passed along where a reading depends on its neighbours or on
 * a later argument. The settings in force close the section when the run gets past its arguments.
 */
#include <algorithm>

#include "base/Text.h"
#include "check/ReportParts.h"
#include "core/Limits.h"
#include "core/Messages.h"

namespace veldro::report {

namespace {

using Trap = ArgumentReading::Trap;

// Gives the second cell of an argument's row, kept short because the explanation of a trap goes
// into the entry's details.
std::string ReadingText(const ArgumentsRead& read, const ArgumentReading& argument) {
  const std::string name = EscapedAndCut(SwitchName(argument));
  switch (argument.trap) {
    case Trap::Ignored:
      return "ignored: not a switch";
    case Trap::NotRead:
      // Two causes leave an argument unread. A --help or --version anywhere in the list means that
      // VELDRO only prints a text, so the whole list is searched, not just the part before this
      // argument.
      return std::any_of(read.arguments.begin(), read.arguments.end(),
                         [](const ArgumentReading& other) { return other.trap == Trap::TextOnly; })
                 ? "not read: VELDRO only prints a text"
                 : "not read: VELDRO has ended before it";
    case Trap::Help:
      return name + ": the usage text";
    case Trap::TextOnly:
      return EscapedAndCut(argument.text) +
             (argument.text == "--help" ? ": the usage text" : ": the version");
    case Trap::Unknown:
    case Trap::LongOption:
      return name + ": no such switch";
    case Trap::MissingValue:
    case Trap::ValueApart:
      return name + " without its value";
    case Trap::TooLong:
      return name + " with a value of " + std::to_string(argument.reading.value.size()) +
             " characters";
    // Covers plain switches and also traps such as BarePath or Replaced, where VELDRO did take a
    // value: the row shows what it made of it, and the details tell what went wrong.
    default:
      return name + ": " + EscapedAndCut(EffectOf(argument.reading));
  }
}

// Where a value went astray: a path alone, a value apart from its letter,
// none at all, or one that is too long.
void DescribeValueTrap(const ArgumentsRead& read, std::size_t i, ReportEntry& entry) {
  const ArgumentReading& argument = read.arguments[i];
  const std::string name = EscapedAndCut(SwitchName(argument));
  // Empty when this is the last argument, which keeps the index in range; the advice that joins a
  // switch to its value is built from it.
  const std::string next =
      i + 1 < read.arguments.size() ? EscapedAndCut(read.arguments[i + 1].text) : "";
  const std::string& subject = argument.text;
  // The message goes in as an argument to "%s", so a percent sign within it is not read as a
  // format.
  const std::string says = "VELDRO says \"" + MessageText("%s", argument.reading.message) + "\"";
  switch (argument.trap) {
    case Trap::BarePath: {
      // The argument before decides which switch is advised. For "-l /tmp/v.log", where -l has the
      // trap LogNameApart, the path's entry proposes -l/tmp/v.log; without such a neighbour it
      // proposes -i.
      const bool afterLog = i > 0 && read.arguments[i - 1].trap == Trap::LogNameApart;
      MakeProblem(entry, FindingCode::BarePath, subject);
      entry.details.push_back("'/' starts a switch, so this path is read as " + name +
                              " with the value " + EscapedAndCut(argument.reading.value) +
                              ". A path cannot stand alone: write it right after the letter of "
                              "its switch, as in " +
                              (afterLog ? "-l" : "-i") + EscapedAndCut(argument.text) + ".");
      return;
    }
    case Trap::LogNameApart:
      MakeProblem(entry, FindingCode::LogNameApart, subject);
      entry.details.push_back(name + " alone logs to " + std::string(DefaultLogFileName) +
                              ", and the next argument is not taken as the log's name: to log "
                              "to " +
                              next + ", write " + name + next + ".");
      return;
    case Trap::ValueApart:
      MakeProblem(entry, FindingCode::ValueApart, subject);
      entry.details.push_back(says +
                              " and ends with exit code 1: a value is written right after the "
                              "letter, so the next argument is not taken. Write " +
                              name + next + ".");
      return;
    case Trap::MissingValue:
      MakeProblem(entry, FindingCode::MissingValue, subject);
      entry.details.push_back(says + " and ends with exit code 1.");
      return;
    // DescribeTrap sends only five traps here and four have cases, so this is TooLong. Another
    // trap sent here without a case would get the text about length.
    default:  // TooLong
      MakeProblem(entry, FindingCode::ValueTooLong, subject);
      entry.details.push_back(says + " and ends with exit code 1: a value may hold at most " +
                              std::to_string(MaxValueChars) + " characters.");
      return;
  }
}

// Splits the value at its first quote to show what was meant and what was swallowed. With the
// value /in" -b/x the quote is at 3, so `before` is /in, the search from 4 skips the blank, and
// `after` is -b/x. The fix then puts the quotes around the switch and /in alone.
void DescribeSwallowed(const ArgumentReading& argument, ReportEntry& entry) {
  const std::string name = EscapedAndCut(SwitchName(argument));
  MakeProblem(entry, FindingCode::QuoteSwallowed, argument.text);
  const std::string& value = argument.reading.value;
  const std::size_t quote = value.find('"');
  const std::string before = value.substr(0, quote);
  // Needs a character other than a blank after the quote: without one the search gives npos, and
  // substr throws std::out_of_range.
  const std::string after = value.substr(value.find_first_not_of(' ', quote + 1));
  entry.details.push_back("the value holds a '\"' and, after it, " + EscapedAndCut(after) +
                          ": on the command line a backslash stood before the closing quote (\"" +
                          name + EscapedAndCut(before) +
                          "\\\"), and a backslash before a quote makes the quote part of the "
                          "value, so the switches after it became part of it too.");
  entry.fix =
      "write no backslash before the closing quote: \"" + name + EscapedAndCut(before) + "\"" +
      (FoldCase(argument.reading.letter) == 'i' ? " (VELDRO adds the separator to -i itself)."
                                                : ".");
}

// A word VELDRO does not take as a setting: an unknown letter, a long
// option, or a request for its usage text or its version.
void DescribeSwitchWord(const ArgumentReading& argument, ReportEntry& entry) {
  const std::string& subject = argument.text;
  // Written first, the same word would have been the check's own.
  const char* own =
      subject == "-q" ? " (Given before VELDRO's first argument, -q is veldro-check's own.)" : "";
  switch (argument.trap) {
    case Trap::Unknown:
      MakeProblem(entry, FindingCode::UnknownSwitch, subject);
      // A lone switch character has the letter '\0', which c_str() turns into an empty string in
      // the message; the opening words change to say what was given. The message is escaped
      // because the letter comes from the command line and may be a control byte.
      entry.details.push_back(
          (argument.reading.letter == '\0' ? "a switch character alone: VELDRO says \""
                                           : "VELDRO says \"") +
          EscapedAndCut(MessageText(message::UnknownSwitch,
                                    std::string(1, argument.reading.letter).c_str())) +
          "\" and goes on without it; a run with a switch it does not know ends with exit code "
          "1." +
          own);
      return;
    case Trap::LongOption:
      MakeProblem(entry, FindingCode::LongOption, subject);
      entry.details.push_back(
          "VELDRO's only long options are --help and --version: it reads the second '-' of any "
          "other as the letter, says \"" +
          MessageText(message::UnknownSwitch, "-") +
          "\" and goes on without it; a run with a switch it does not know ends with exit code 1. "
          "(Given before VELDRO's first argument, --help, --json and --version are "
          "veldro-check's own.)");
      return;
    case Trap::Help:
      MakeProblem(entry, FindingCode::UsageText, subject);
      entry.details.push_back(
          "VELDRO shows its usage text here and ends with exit code 1; it reads no further "
          "argument and does nothing else.");
      return;
    // Reached for --help and --version; the subject tells which of the two texts VELDRO shows.
    default:  // TextOnly
      MakeProblem(entry, FindingCode::UsageText, subject);
      entry.details.push_back(
          std::string("VELDRO looks for --help and --version before anything else, wherever they "
                      "stand: it shows ") +
          (subject == "--help" ? "its usage text" : "its version") +
          " and ends with exit code 0, reads no other argument and does nothing else. (Given "
          "before VELDRO's first argument, --help and --version are veldro-check's own.)");
      return;
  }
}

// Sends each trap to the describer that knows its wording. There is no default, so a compiler that
// checks switches over enums can point to a trap added without a case.
void DescribeTrap(const ArgumentsRead& read, std::size_t i, ReportEntry& entry) {
  const ArgumentReading& argument = read.arguments[i];
  switch (argument.trap) {
    // These leave the entry as information: the row already says all there is to tell.
    case Trap::None:
    case Trap::Ignored:
    case Trap::NotRead:
      return;
    // Being replaced adds a detail but does not make the entry a problem. The letter is folded, so
    // an earlier -I is told of a later -i.
    case Trap::Replaced:
      entry.details.push_back("a later -" + std::string(1, FoldCase(argument.reading.letter)) +
                              " replaces it");
      return;
    case Trap::BarePath:
    case Trap::LogNameApart:
    case Trap::ValueApart:
    case Trap::MissingValue:
    case Trap::TooLong:
      DescribeValueTrap(read, i, entry);
      return;
    case Trap::QuoteSwallowed:
      DescribeSwallowed(argument, entry);
      return;
    case Trap::Unknown:
    case Trap::LongOption:
    case Trap::Help:
    case Trap::TextOnly:
      DescribeSwitchWord(argument, entry);
      return;
  }
}

// Shows the values the run ends up with, whether given or default. An empty batch file name stands
// for spawn mode, and a log name that is not set for no log.
ReportEntry SettingsEntry(const RunFacts& run) {
  const RunSettings& settings = run.settings;
  ReportEntry entry = Info("VELDRO's settings, defaults included:");
  entry.columns = Columns::Setting;
  entry.rows = {
      {"TIC.CFG", EscapedAndCut(settings.ticCfgPath)},
      {"AREA.DAT", EscapedAndCut(settings.areaDatPath)},
      {"inbound", FolderName(settings.incomingDirectory)},
      {"file-base program", EscapedAndCut(settings.fileBaseProgram)},
      {"mode", settings.batchFileName.empty()
                   ? std::string("spawn: VELDRO starts the program (no -b)")
                   : "batch: VELDRO writes " + EscapedAndCut(settings.batchFileName)},
      {"log", run.logFileName ? EscapedAndCut(*run.logFileName) : std::string("none (no -l)")},
  };
  return entry;
}

}  // namespace

ReportSection ArgumentsSection(const SetupFacts& facts) {
  const ArgumentsRead& read = facts.arguments;
  ReportSection section{"arguments", "Arguments, as VELDRO reads them", {}};
  // Returns before the settings, which would mean nothing for a run that only shows its usage
  // text.
  if (read.arguments.empty()) {
    section.entries.push_back(
        Problem(FindingCode::NoArguments, "",
                "none: given no argument, VELDRO shows its usage text and does nothing else. Give "
                "veldro-check the switches VELDRO runs with (veldro-check --help tells more)."));
    return section;
  }
  for (std::size_t i = 0; i < read.arguments.size(); ++i) {
    const ArgumentReading& argument = read.arguments[i];
    ReportEntry entry;
    entry.columns = Columns::Argument;
    entry.rows = {{EscapedAndCut(argument.text), ReadingText(read, argument)}};
    // The row is set before this call, so an argument without a trap still appears in the report,
    // as information.
    DescribeTrap(read, i, entry);
    section.entries.push_back(std::move(entry));
  }
  // The same two fields make BuildReport stop after this section, so the settings appear just when
  // the report goes on to TIC.CFG.
  if (read.usageError.empty() && read.runEnds.empty()) {
    section.entries.push_back(SettingsEntry(facts.run));
  }
  return section;
}
}  // namespace veldro::report
