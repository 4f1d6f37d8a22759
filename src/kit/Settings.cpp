/*
 * Builds the kit's settings in layers: defaults first, then the configuration file's assignments,
 * then the environment, each replacing entries of one vector indexed like KitSettingNames.
 * ReadKitSettings drives this: ReadWhole loads the text, a character-by-character state machine
 * splits it into assignments, and IndexOf finds each name's entry. The lock wait is checked last,
 * on the value that won. ConfValue goes the other way, writing a value so that the parser reads it
 * back.
 */
#include "kit/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Text.h"
#include "platform/Files.h"
#include "platform/KitFiles.h"

namespace veldro {

static_assert(std::string_view(KitSettingNames[KitDefaultLog]) == "VELDRO_LOG" &&
                  std::string_view(KitSettingNames[KitDefaultWork]) == "VELDRO_WORK",
              "KitDefaultLog and KitDefaultWork name the kit's settings of that name");

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
// systemd ends a line at a carriage return as well as at a line feed.
bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// The parser's states, as systemd's own reader of such files has them.
enum class State {
  PreKey,
  Key,
  PreValue,
  Value,
  ValueEscape,
  SingleQuoted,
  DoubleQuoted,
  DoubleQuotedEscape,
  Comment,
};

// Serves one text only, since Parse moves the result out. An assignment is stored when Assign
// runs, at an unescaped line end outside quotes or at the end of the text.
class EnvFileParser {
 public:
  EnvFileResult Parse(std::string_view text) {
    for (const char c : text) {
      Step(c);
      if (result_.errorLine != 0) return std::move(result_);
      // Counted after the step, so a line feed belongs to the line it ends; those inside quotes
      // count too, and CR LF is one line.
      if (c == '\n') ++line_;
    }
    Finish();
    return std::move(result_);
  }

 private:
  void Step(char c) {
    switch (state_) {
      case State::PreKey:
      case State::Key:
      case State::Comment:
        return StepOutsideValue(c);
      case State::PreValue:
      case State::Value:
      case State::ValueEscape:
        return StepInValue(c);
      case State::SingleQuoted:
      case State::DoubleQuoted:
      case State::DoubleQuotedEscape:
        return StepInQuotes(c);
    }
  }

  // Before a key, in it, or in a comment.
  void StepOutsideValue(char c) {
    if (state_ == State::PreKey) {
      if (c == '#' || c == ';') {
        state_ = State::Comment;
      } else if (!IsBlank(c) && !IsLineEnd(c)) {
        // Any other character starts a name, even '=': the line =x has no second '=' and ends as
        // an error.
        state_ = State::Key;
        key_.assign(1, c);
        // Kept from here because a quoted or continued value may end lines later, while messages
        // name the line its name stands on.
        keyLine_ = line_;
      }
    } else if (state_ == State::Key) {
      if (IsLineEnd(c)) {
        result_.errorLine = keyLine_;
      } else if (c == '=') {
        state_ = State::PreValue;
        value_.clear();
        keptBlanks_ = 0;
      } else {
        key_ += c;
      }
    } else if (IsLineEnd(c)) {
      // A comment is its line, backslash or not, as systemd.exec(5) says.
      state_ = State::PreKey;
    }
  }

  // After the '=', in an unquoted value, or after a backslash there.
  void StepInValue(char c) {
    if (state_ == State::ValueEscape) {
      state_ = State::Value;
      if (!IsLineEnd(c)) value_ += c;  // a backslash at a line's end continues it
      return;
    }
    if (IsLineEnd(c)) return Assign();
    if (state_ == State::Value) {
      if (c == '\\') {
        state_ = State::ValueEscape;
        // Blanks before a backslash stay, and the character after it is added uncounted: a,
        // backslash and two spaces give a and one space.
        keptBlanks_ = 0;
      } else {
        value_ += c;
        keptBlanks_ = IsBlank(c) ? keptBlanks_ + 1 : 0;
      }
    } else if (c == '\'') {
      state_ = State::SingleQuoted;
    } else if (c == '"') {
      state_ = State::DoubleQuoted;
    } else if (c == '\\') {
      state_ = State::ValueEscape;
    } else if (!IsBlank(c)) {
      state_ = State::Value;
      value_ += c;
    }
  }

  // Inside single or double quotes, or after a backslash inside double ones.
  void StepInQuotes(char c) {
    if (state_ == State::SingleQuoted) {
      if (c == '\'') {
        // Back to PreValue, not Value: blanks after the closing quote are skipped and another part
        // may follow, so 'a' "b" gives ab.
        state_ = State::PreValue;
      } else {
        value_ += c;
      }
    } else if (state_ == State::DoubleQuoted) {
      if (c == '"') {
        state_ = State::PreValue;
      } else if (c == '\\') {
        state_ = State::DoubleQuotedEscape;
      } else {
        value_ += c;
      }
    } else {
      state_ = State::DoubleQuoted;
      if (c == '"' || c == '\\' || c == '`' || c == '$') {
        value_ += c;
      } else if (!IsLineEnd(c)) {
        // Before any other character the backslash itself stays: "\n" gives a backslash and an n.
        value_ += '\\';
        value_ += c;
      }
    }
  }

  // The end of the text ends its last line: a value whose quote or
  // backslash is still open is what was read of it, as systemd has it.
  void Finish() {
    switch (state_) {
      case State::Key:
        result_.errorLine = keyLine_;
        return;
      case State::PreValue:
      case State::Value:
      case State::ValueEscape:
      case State::SingleQuoted:
      case State::DoubleQuoted:
      case State::DoubleQuotedEscape:
        if (state_ != State::Value) keptBlanks_ = 0;
        return Assign();
      case State::PreKey:
      case State::Comment:
        return;
    }
  }

  // Blanks after an unquoted value are not part of it; those a quote or
  // a backslash kept are.
  void Assign() {
    // With "a b  " value_ holds five characters and keptBlanks_ is 2, so "a b" is left; the b had
    // reset the count.
    if (keptBlanks_ > 0) value_.resize(value_.size() - keptBlanks_);
    std::size_t end = key_.size();
    while (end > 0 && IsBlank(key_[end - 1])) --end;
    key_.resize(end);
    result_.assignments.push_back({key_, value_, keyLine_});
    state_ = State::PreKey;
  }

  EnvFileResult result_;
  State state_ = State::PreKey;
  std::string key_;
  std::string value_;
  std::size_t keptBlanks_ = 0;
  int line_ = 1;
  int keyLine_ = 1;
};

std::optional<std::size_t> IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    if (name == KitSettingNames[i]) return i;
  }
  return std::nullopt;
}

// The whole file; none (errno set) when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path) {
  ReadOnlyFile file;
  bool regular = true;
  if (!file.OpenRegular(path, regular)) return std::nullopt;
  if (!regular) {
    // Set by hand so that the caller cannot take a directory, say, for a missing file, which it
    // would pass over.
    errno = EINVAL;
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (long got; (got = file.Read(buffer, sizeof buffer)) != 0;) {
    // A failure midway drops the text read so far, so half a file is never parsed.
    if (got < 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

EnvFileResult ParseEnvironmentFile(std::string_view text) {
  return EnvFileParser().Parse(text);
}

// The name must be in KitSettingNames: IndexOf's answer is used untested.
const std::string& KitSettings::Get(std::string_view name) const {
  return values[*IndexOf(name)].value;
}

KitSettingsResult ReadKitSettings(
    const std::function<std::optional<std::string>(const char*)>& environment) {
  KitSettingsResult result;
  KitSettings settings;
  settings.conf = environment("VELDRO_CONF").value_or(KitDefaultConf);
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    // Entry i belongs to KitSettingNames[i]; the later layers replace entries and add none.
    settings.values.push_back({KitDefaultValues[i], KitSetting::From::Default, 0});
  }
  const std::string conf = DisplayText(settings.conf);
  std::optional<std::string> text = ReadWhole(settings.conf);
  // Only a file that does not exist is passed over, as empty text; errno is tested before another
  // call can change it.
  if (!text && errno != ENOENT) {
    result.error = "the configuration file cannot be read: VELDRO_CONF=" + conf;
    return result;
  }
  const EnvFileResult file = ParseEnvironmentFile(text.value_or(""));
  if (file.errorLine != 0) {
    result.error = conf + " line " + std::to_string(file.errorLine) + ": not NAME=value";
    return result;
  }
  for (const EnvAssignment& assignment : file.assignments) {
    const std::optional<std::size_t> index = IndexOf(assignment.name);
    // One unknown name refuses the whole file, even if the environment sets everything.
    if (!index) {
      result.error = conf + " line " + std::to_string(assignment.line) + ": " +
                     DisplayText(assignment.name) + " is not a setting of veldro-after-session";
      return result;
    }
    // The later line wins, as it does for systemd.
    settings.values[*index] = {assignment.value, KitSetting::From::File, assignment.line};
  }
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    if (std::optional<std::string> given = environment(KitSettingNames[i])) {
      settings.values[i] = {std::move(*given), KitSetting::From::Environment, 0};
    }
  }
  const KitSetting& wait = settings.values[*IndexOf("VELDRO_LOCK_WAIT")];
  const std::string& number = wait.value;
  // Leading zeros are cut before the length is judged: 0030 gives 30, and 000 gives 0.
  const std::size_t first = number.find_first_not_of('0');
  const std::string_view significant =
      first == std::string::npos ? std::string_view("0") : std::string_view(number).substr(first);
  // Six digits hold the limit of 86400 and cannot overflow the conversion. An empty value, a sign
  // or a blank fails here.
  const bool digits = !number.empty() && significant.size() <= 6 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
  // One past the limit stands for text that is no number, so one test below refuses it along with
  // 90000.
  settings.lockWait =
      digits ? std::strtoul(std::string(significant).c_str(), nullptr, 10) : MaxLockWait + 1;
  if (settings.lockWait > MaxLockWait) {
    const std::string where = wait.from == KitSetting::From::File
                                  ? conf + " line " + std::to_string(wait.line) + ": "
                                  : std::string();
    result.error = where + "VELDRO_LOCK_WAIT is not a number of seconds from 0 to " +
                   std::to_string(MaxLockWait) + ": VELDRO_LOCK_WAIT=" + DisplayText(number);
    return result;
  }
  result.settings = std::move(settings);
  return result;
}

std::string ConfValue(std::string_view value) {
  const bool bare = !value.empty() && value.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-:+,@=") == std::string_view::npos;
  if (bare) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    // The parser unescapes these same four inside double quotes, so both sets must agree: a b$c is
    // written "a b\$c" and reads back unchanged. Line ends need no escape there.
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> FolderList(const std::string& value) {
  const char separators[2] = {FolderListSeparator, '\0'};
  return SplitWords(value, Delimiters(separators));
}

}  // namespace veldro
