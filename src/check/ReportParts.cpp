/*
 * Supplies the wording and the entry builders that the report's sections share. Info, Problem and
 * MakeProblem create or upgrade entries, and the other functions return pieces of text for them.
 * Names from outside pass through an escaping or quoting step suited to where they will stand:
 * report text, a Unix shell or cmd.
 */
#include "check/ReportParts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Formatted.h"
#include "base/Text.h"
#include "core/Messages.h"

namespace veldro::report {

// The arguments must match the format as with printf, since nothing checks them here. Leading
// newlines and the line end are taken off so that the message can be quoted inside a sentence; a
// text of newlines alone gives an empty string.
std::string MessageText(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list values;
  va_start(values, format);
  const FormattedText made({}, format, values);
  va_end(values);
  // The view points into `made`, so the result has to be copied into a string before this function
  // returns.
  const std::string_view text = made.Text();
  const std::size_t start = text.find_first_not_of('\n');
  return start == std::string::npos ? std::string()
                                    : std::string(WithoutLineEnd(text.substr(start)));
}

std::string ReturnCodeMessage(int error) {
  std::string lines = MessageText(message::SpawnReturn, -1, error);
  const std::size_t lineEnd = lines.find('\n');
  // Turns a two-line message into two quoted ones: A, newline, B comes out as "A" and "B" once the
  // outer quotes are added. Just the first newline is replaced.
  if (lineEnd != std::string::npos) lines.replace(lineEnd, 1, "\" and \"");
  return "\"" + lines + "\"";
}

std::string Ordinal(int n) {
  return std::to_string(n) + "th";
}

std::string ErrorText(int error) {
  // Copied into a string at once, as a later strerror call may overwrite the buffer.
  return std::strerror(error);
}

std::string FolderName(const std::string& folder) {
  return folder.empty() ? std::string("the current directory") : EscapedAndCut(folder);
}

ReportEntry Info(std::string text) {
  ReportEntry entry;
  entry.text = std::move(text);
  return entry;
}

namespace {

ReportEntry Finding(Level level, FindingCode code, std::string subject, std::string text) {
  ReportEntry entry;
  entry.level = level;
  entry.code = code;
  entry.subject = std::move(subject);
  entry.text = std::move(text);
  return entry;
}

}  // namespace

ReportEntry Problem(FindingCode code, std::string subject, std::string text) {
  return Finding(Level::Problem, code, std::move(subject), std::move(text));
}

// Text, rows, details and fix stay as they are, so a table entry can be turned into a problem
// after its rows were added.
void MakeProblem(ReportEntry& entry, FindingCode code, std::string subject) {
  entry.level = Level::Problem;
  entry.code = code;
  entry.subject = std::move(subject);
}

std::string ShellWord(const std::string& word) {
  // A leading '-' reads as an option and a leading '=' as a command's path
  // to zsh: quoted too. Never cut, as EscapedAndCut cuts: the rest would be words.
  const bool plain = !word.empty() && word.front() != '-' && word.front() != '=' &&
                     word.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789_./-+:,@%=") == std::string::npos;
  // An empty word is quoted too, so that it still counts as an argument.
  return plain ? word : ShSingleQuoted(DisplayText(word));
}

// Returns an empty string when the path cannot be given as one quoted word: cmd may expand % and !
// even inside quotes, and a final backslash could swallow the closing quote. Callers must handle
// that case, as AttributeWriteFix does.
std::string CmdWord(const std::string& path) {
  if (path.empty() || path.find_first_of("%!\"") != std::string::npos || path.back() == '\\' ||
      DisplayText(path) != path) {
    return std::string();
  }
  if (path.front() == '/') return "\"\\" + path.substr(1) + "\"";
  const bool option = path.front() == '-' || path.front() == '+';
  return "\"" + std::string(option ? ".\\" : "") + path + "\"";
}

std::string AttributeWriteFix(const std::string& path, char option) {
  const std::string word = CmdWord(path);
  // Starting from a std::string makes + append the option letter; on a bare literal it would move
  // the pointer.
  const std::string other =
      std::string(", or give -") + option + " a file VELDRO's user may write.";
  return (word.empty() ? std::string("clear its read-only attribute") : "attrib -r " + word) +
         other;
}

bool TicCfgMayHoldTag(const std::string& tag) {
  // A tag that DisplayText would alter holds bytes that cannot be shown as they are, and so is not
  // proposed for TIC.CFG.
  return DisplayText(tag) == tag;
}

std::string RemoteTagText() {
  return "the tag holds control bytes: a remote node wrote it, and veldro-check proposes no "
         "change to TIC.CFG for it.";
}

std::string UserText(unsigned long user) {
  const std::string name = UserName(user);
  return name.empty() ? "user " + std::to_string(user)
                      : "user " + EscapedAndCut(name) + " (" + std::to_string(user) + ")";
}

std::string GroupText(unsigned long group) {
  const std::string name = GroupName(group);
  return name.empty() ? "group " + std::to_string(group)
                      : "group " + EscapedAndCut(name) + " (" + std::to_string(group) + ")";
}

std::string LineOf(const EchoFacts& echo) {
  return "TIC.CFG line " + std::to_string(echo.place.line);
}

std::string More(std::size_t count, std::size_t listed, const char* what) {
  // `count` must not be below `listed`, as the unsigned difference would wrap; callers compare the
  // two first.
  return "and " + std::to_string(count - listed) + " more " + what +
         " (veldro-check names at most " + std::to_string(MaxListed) + ")";
}

// What a read of a FIFO or device would do, in VELDRO's run.
std::string StallText(OtherKind kind, const char* what) {
  if (kind == OtherKind::Fifo) {
    return std::string("is a FIFO: VELDRO opens it to read ") + what +
           " and waits there until a program writes into it; with none, it waits for good. "
           "veldro-check does not open it.";
  }
  // Compared as a string_view, so that the characters count and not the pointer's address.
  if (std::string_view(what) == "AREA.DAT") {
    return "is a device: VELDRO reads it as AREA.DAT, and what comes of that is the device's "
           "bytes': from /dev/zero a record length of 0, which VELDRO refuses (\"" +
           MessageText(message::AreaDatUnreadable) +
           "\", exit code 1); from a device that gives other bytes, a read that may never end. "
           "veldro-check does not read it.";
  }
  return std::string("is a device: VELDRO reads it as ") + what +
         " for as long as it gives bytes, which for a device such as /dev/zero is without end. "
         "veldro-check does not read it.";
}

// Empty in three cases: the echo has no record, the record is not among the paired ones, or its
// name is empty.
std::string AreaName(const SetupFacts& facts, const EchoFacts& echo) {
  if (!echo.record) return std::string();
  const RecordFacts* record = facts.areaDat.Paired(*echo.record);
  return record != nullptr ? record->name : std::string();
}
}  // namespace veldro::report
