/*
 * Turns fidoconfig text into the lines that are in force and passes each to the handler given at
 * construction. ReadText joins continued lines, ReadLine strips comments and itself consumes
 * conditions, set, include and commentchar, and Hand expands the rest and calls the handler. An
 * include calls ReadText again on the same object, so variables, open ifs and the comment
 * character carry into the included file and back out. Text that starts with tparser's banner
 * takes a shorter path on which lines are trimmed and handed on unexpanded. Errors leave by
 * throwing Stop; call Finish after the outermost ReadText to catch an if left open.
 */
#include "fidoconfig/FidoConfigLines.h"

#include <algorithm>
#include <cctype>

#include "base/Text.h"
#include "platform/HuskyBuild.h"
#include "platform/Paths.h"

namespace veldro::tools::fidoconfig {

namespace {

// How deep includes may nest.
constexpr std::size_t MaxIncludeDepth = 64;

// The characters CommentChar accepts.
constexpr std::string_view CommentChars = "!#$%;";

constexpr char UnknownConfigDir[] =
    "[configdir], the configuration's folder, which mkticcfg knows only from "
    "the configuration's absolute name";

}  // namespace

bool IsSpace(char c) {
  // Without the cast, a byte above 127 can be a negative char, for which std::isspace is
  // undefined.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), FoldCase);
  return out;
}

bool StartsIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The result is a view into the caller's buffer, not a copy; TestsModule relies on this to turn a
// trimmed line back into an offset.
std::string_view TrimmedStart(std::string_view text, bool (*space)(char)) {
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  return text;
}

// Does not return. Callers go on as if the checked condition held: Expression, for one, indexes at
// the operator right after its check.
void FailAt(const std::string& file, int line, bool unresolved, const std::string& what) {
  std::string text = file + ":" + std::to_string(line) + ": " + what;
  if (unresolved) text += "; " + std::string(ResolveAdvice) + " to have it resolved";
  throw Stop{text};
}

// For a handler: Hand marks the line instead of failing, so a [configdir] not known stops the
// reading just where the handler needs the line.
void NeedConfigDir(const ConfigLine& line) {
  if (line.unknownConfigDir) FailAt(line.file, line.line, Unresolved, UnknownConfigDir);
}

ConfigLines::ConfigLines(const FidoConfigSource& source, Handler handle)
    : source_(source), handle_(std::move(handle)) {
  SetVariable("OS", std::string(HuskyOsName));
  // Each maps to itself, so a bracketed character stands for itself: `[[]` gives `[`, and a
  // backquote in brackets does not start a command.
  for (const char* special : {"[", "`", "\"", "'", "#"}) SetVariable(special, special);
  // The configuration as htick reads it.
  SetVariable("module", "htick");
}

void ConfigLines::ReadText(const std::string& name, const std::string& text) {
  // tparser -E prints its banner, then the lines as fidoconfig handed
  // them on: comments, variables, commands, conditions and includes are
  // resolved, and reading them again would resolve a second time.
  const bool top = stack_.empty();
  // Tested for the outermost text alone; an included file that happens to start this way is still
  // read as plain configuration.
  if (top && text.starts_with("tparser/")) expanded_ = true;
  // Set once, from the outermost name: inside an include, [configdir] still means the folder of
  // the main configuration.
  if (top) SetConfigDir(name);
  files_.push_back(name);
  stack_.push_back(name);
  if (top && expanded_) RefuseAllModules(name, text);
  std::size_t at = 0;
  int lineNumber = 0;
  while (at < text.size()) {
    // LogicalLine moves lineNumber past the continuations, so the first number is kept for
    // messages: a line running over 4 and 5 is reported as 4, and the next one as 6.
    const int first = lineNumber + 1;
    const std::string line = LogicalLine(text, at, lineNumber, expanded_);
    place_ = {name, first};
    ReadLine(line);
  }
  // Leaves the stack but stays in files_: that is how ReadInclude tells a loop from a second
  // include.
  stack_.pop_back();
}

// The line that starts at `at`, with those it goes on in: a line that ends
// in a blank and a backslash goes on in the next one.
std::string ConfigLines::LogicalLine(const std::string& text, std::size_t& at, int& lineNumber,
                                     bool expanded) {
  std::string line;
  for (;;) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(at, end - at);
    // After a last line without a newline this is one past the size, which ends the caller's loop.
    at = end + 1;
    ++lineNumber;
    // Done before the backslash test, or a continued line with "\r\n" would not be seen as ending
    // in a backslash.
    piece.erase(std::remove(piece.begin(), piece.end(), '\r'), piece.end());
    piece = piece.substr(0, piece.find('\0'));
    const bool goesOn =
        !expanded && piece.size() >= 2 && piece.back() == '\\' && piece[piece.size() - 2] == ' ';
    // The space before the backslash stays and parts the joined pieces: `a \` followed by `b`
    // gives `a b`. A tab in its place does not continue the line.
    if (goesOn) piece.pop_back();
    line += piece;
    if (!goesOn || at >= text.size()) return line;
  }
}

// Checked once for the whole configuration, not per file, because ifs_ is shared and an if opened
// in one file may be closed in another.
void ConfigLines::Finish() const {
  if (!ifs_.empty()) Fail(ConfigError, "an if without its endif at the end of the configuration");
}

void ConfigLines::Fail(bool unresolved, const std::string& what) const {
  FailAt(place_.file, place_.line, unresolved, what);
}

// tparser made for all modules leaves out the echoes of an `if [module]`
// for htick, and keeps those of its else: stopped when the configuration
// its banner names tests [module].
void ConfigLines::RefuseAllModules(const std::string& name, const std::string& text) {
  const std::size_t start = text.find('\n');
  if (start == std::string::npos) return;
  std::string_view banner = std::string_view(text).substr(start + 1);
  banner = TrimmedEnd(banner.substr(0, banner.find('\n')));
  constexpr std::string_view test = "Test ";
  constexpr std::string_view all = " for all modules";
  if (!banner.starts_with(test) || !banner.ends_with(all)) return;
  // The name between the fixed parts: "Test /etc/ftn/config for all modules" gives
  // "/etc/ftn/config".
  const std::string config(banner.substr(test.size(), banner.size() - test.size() - all.size()));
  if (TestsModule(config, 0)) {
    // No line has been read yet, so the place is set by hand to the banner's second line.
    place_ = {name, 2};
    Fail(Unresolved, "tparser's output for all modules, of " + config + ", which tests [module]");
  }
}

// Whether `file`, or a file it includes by a plain absolute name, has
// [module] anywhere: a sign enough to send the sysop back to tparser.
bool ConfigLines::TestsModule(const std::string& file, std::size_t depth) const {
  // The depth limit ends loops of includes. A file that is too deep or cannot be read counts as
  // not testing [module].
  const std::optional<std::string> text =
      source_.readFile && depth < MaxIncludeDepth ? source_.readFile(file) : std::nullopt;
  if (!text) return false;
  const std::string lowered = Lowered(*text);
  if (lowered.find("[module]") != std::string::npos) return true;
  std::size_t at = 0;
  while (at < lowered.size()) {
    std::size_t end = lowered.find('\n', at);
    if (end == std::string::npos) end = lowered.size();
    const std::string_view line = TrimmedStart(std::string_view(lowered).substr(at, end - at));
    if (line.starts_with("include") && line.size() > 7 && IsBlank(line[7])) {
      // Lowering keeps the length, so an offset in the lowered copy fits the original text too.
      // The name is taken from the original, since case may matter in paths.
      const std::size_t from = static_cast<std::size_t>(line.data() - lowered.data()) + 8;
      const std::string name(
          TrimmedEnd(TrimmedStart(std::string_view(*text).substr(from, end - from), IsBlank)));
      if (!PathDependsOnCurrentFolder(name) && TestsModule(name, depth + 1)) return true;
    }
    at = end + 1;
  }
  return false;
}

// fidoconfig's [configdir]: the folder of the configuration, ending in its
// separator. Known only from an absolute name: htick never reads standard
// input, and the folder of a relative name depends on where htick runs.
void ConfigLines::SetConfigDir(const std::string& name) {
  const auto cut = std::find_if(name.rbegin(), name.rend(), IsDirSeparator);
  if (name != "-" && !PathDependsOnCurrentFolder(name) && cut != name.rend()) {
    // The base of the reverse iterator is just past the last separator, so the separator is kept:
    // "/etc/ftn/config" gives "/etc/ftn/".
    configDir_ = std::string(name.begin(), cut.base());
  }
}

// [configdir] as fidoconfig sets it, unless a set has replaced it.
bool ConfigLines::IsConfigDir(const std::string& name) const {
  return EqualsIgnoringCase(name, "configdir") &&
         std::none_of(variables_.begin(), variables_.end(),
                      [](const auto& v) { return EqualsIgnoringCase(v.first, "configdir"); });
}

// For a line whose meaning counts: a stop at a [configdir] not known.
void ConfigLines::NeedConfigDir() const {
  // The flag is the one the latest Expand left, so this must run before another line is expanded.
  if (unknownConfigDir_) Fail(Unresolved, UnknownConfigDir);
}

// Looks in [configdir] first, then the variables set, then the environment. A hit in the
// environment is noted in fromEnvironment_; with several on one line, the last is kept.
std::optional<std::string> ConfigLines::Variable(const std::string& name) const {
  if (IsConfigDir(name)) return configDir_;
  for (const auto& [n, value] : variables_) {
    if (EqualsIgnoringCase(n, name)) return value;
  }
  std::optional<std::string> value = source_.getEnv ? source_.getEnv(name) : std::nullopt;
  if (value) fromEnvironment_ = name;
  return value;
}

// An empty value removes the variable, and the environment shows through.
void ConfigLines::SetVariable(const std::string& name, const std::string& value) {
  // Erasing first keeps one entry per name whatever its case, so a later set replaces an earlier
  // one.
  std::erase_if(variables_, [&name](const auto& v) { return EqualsIgnoringCase(v.first, name); });
  if (!value.empty()) variables_.emplace_back(name, value);
}

// [VAR] replaced by its value (nothing when it has none); a backquoted
// command is kept as it stands and noted, never run.
std::string ConfigLines::Expand(std::string_view text, std::size_t& commandAt) const {
  // The command offset and both notes are reset here so that they describe this text alone, even
  // when it is returned unexpanded.
  commandAt = std::string::npos;
  unknownConfigDir_ = false;
  fromEnvironment_.clear();
  if (expanded_) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (HuskyRunsCommands && text[i] == '`') {
      const std::size_t close = text.find('`', i + 1);
      if (close != std::string_view::npos) {
        // An offset into the expanded output, not into `text`: with x set to "ab", a command after
        // `[x] ` is at 3, not 4. The first command counts.
        if (commandAt == std::string::npos) commandAt = out.size();
        out.append(text.substr(i, close - i + 1));
        i = close;
        continue;
      }
    } else if (text[i] == '[') {
      const std::size_t close = text.find(']', i);
      if (close != std::string_view::npos) {
        const std::string name(text.substr(i + 1, close - i - 1));
        if (IsConfigDir(name) && !configDir_) unknownConfigDir_ = true;
        // The value goes straight to the output and is not scanned again, so brackets inside it
        // stay as they are.
        if (auto value = Variable(name)) out += *value;
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// For a line whose meaning counts: expanded, or a stop at a command.
std::string ConfigLines::ExpandFully(std::string_view text) const {
  std::size_t commandAt = 0;
  std::string out = Expand(text, commandAt);
  if (commandAt != std::string::npos) {
    Fail(Unresolved, BackquotedCommand);
  }
  NeedConfigDir();
  return out;
}

// Expects leading space already trimmed, so that an indented comment starts at 0. Further on, the
// character needs a blank before it and a space or the end after it: `File #1 # note` becomes
// `File #1`.
std::string ConfigLines::StripComment(std::string_view text) const {
  if (text.empty()) return {};
  if (text[0] == commentChar_) return {};
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == commentChar_ && IsBlank(text[at - 1]) &&
        (at + 1 == text.size() || IsSpace(text[at + 1]))) {
      text = text.substr(0, at - 1);
      break;
    }
  }
  return std::string(TrimmedEnd(text));
}

// Whether the ifs around the innermost one all hold. The empty case is split off because end() - 1
// is not valid on an empty vector.
bool ConfigLines::Enclosing() const {
  return std::all_of(ifs_.begin(), ifs_.empty() ? ifs_.begin() : ifs_.end() - 1,
                     [](const IfState& s) { return s.state; });
}

bool ConfigLines::Condition() const {
  return std::all_of(ifs_.begin(), ifs_.end(), [](const IfState& s) { return s.state; });
}

// Each negation flips `result`, and so do unequal sides: `not OS2 != os2` goes false, then true,
// and stays true as the sides match. Quotes hide an operator from the search but remain part of
// the compared text.
bool ConfigLines::Expression(std::string_view text) const {
  text = TrimmedStart(text);
  bool result = true;
  if (StartsIgnoringCase(text, "not ")) {
    result = false;
    text = TrimmedStart(text.substr(4));
  }
  bool quoted = false;
  std::size_t op = 0;
  for (; op < text.size(); ++op) {
    if (text[op] == '\\' && op + 1 < text.size() && (text[op + 1] == '\\' || text[op + 1] == '"')) {
      ++op;
      continue;
    }
    if (text[op] == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (text[op] == '=' || text[op] == '!') && op + 1 < text.size() &&
        (text[op + 1] == '=' || text[op + 1] == '~')) {
      break;
    }
  }
  if (op >= text.size()) Fail(ConfigError, "an if without ==, !=, =~ or !~");
  if (text[op + 1] == '~') {
    Fail(Unresolved, "a comparison with a pattern (=~, !~), which mkticcfg does not evaluate");
  }
  if (text[op] == '!') result = !result;
  const std::string_view left = TrimmedEnd(text.substr(0, op));
  const std::string_view right = TrimmedEnd(TrimmedStart(text.substr(op + 2)));
  if (!EqualsIgnoringCase(left, right)) result = !result;
  return result;
}

void ConfigLines::ReadLine(const std::string& whole) {
  if (expanded_) return Hand(std::string(TrimmedEnd(TrimmedStart(whole))));
  const std::string line = StripComment(TrimmedStart(whole));
  // Conditions are read even in a skipped part, or a nested endif would close the wrong if.
  // Everything after the next check is dropped there unexpanded, so an unresolvable line in a
  // skipped part stops nothing.
  if (ReadCondition(line)) return;
  if (!Condition()) return;
  if (StartsIgnoringCase(line, "set ")) return ReadSet(ExpandFully(line));
  if (StartsIgnoringCase(line, "include")) return ReadInclude(ExpandFully(line));
  if (StartsIgnoringCase(line, "commentchar") && line.size() > 11 && IsSpace(line[11])) {
    return ReadCommentChar(line);
  }
  Hand(line);
}

// An if, ifdef, ifndef, elseif, else or endif: read into the conditions.
bool ConfigLines::ReadCondition(const std::string& line) {
  if (StartsIgnoringCase(line, "if ")) {
    // Inside a skipped part the expression is not evaluated; the entry is pushed merely to pair
    // with its endif.
    const bool value = Condition() ? EvaluateIf(line) : false;
    ifs_.push_back({value, value, false});
    return true;
  }
  if (StartsIgnoringCase(line, "ifdef ") || StartsIgnoringCase(line, "ifndef ")) {
    bool value = false;
    if (Condition()) {
      const std::string expanded(TrimmedEnd(ExpandFully(line)));
      // A name that expands to nothing leaves the keyword alone.
      const std::string_view name =
          expanded.size() > 6 ? TrimmedStart(std::string_view(expanded).substr(6)) : "";
      if (name.empty()) Fail(ConfigError, "an ifdef without a name");
      // The third letter tells ifndef from ifdef, and comparing with it inverts the answer: for
      // ifndef with an unset name, false != true gives true.
      value = Variable(std::string(name)).has_value() != (FoldCase(expanded[2]) == 'n');
    }
    ifs_.push_back({value, value, false});
    return true;
  }
  if (StartsIgnoringCase(line, "elseif ") || StartsIgnoringCase(line, "elif ")) {
    if (ifs_.empty() || ifs_.back().inElse) Fail(ConfigError, "an elseif without its if");
    IfState& top = ifs_.back();
    if (top.wasTrue) {
      // A branch has already been taken, so this expression is not even expanded.
      top.state = false;
    } else if (Enclosing()) {
      const std::string expanded = ExpandFully(line);
      // Enclosing is asked instead of Condition, because this if is itself false here and would
      // make Condition false.
      top.state = top.wasTrue = Expression(expanded.substr(expanded.find(' ')));
    }
    return true;
  }
  // Must follow the elseif test, since this prefix matches those lines too.
  if (StartsIgnoringCase(line, "else")) {
    if (ifs_.empty() || ifs_.back().inElse) Fail(ConfigError, "an else without its if");
    ifs_.back().inElse = true;
    // In a skipped part this may become true, but Condition still fails on the enclosing if.
    ifs_.back().state = !ifs_.back().wasTrue;
    return true;
  }
  if (StartsIgnoringCase(line, "endif")) {
    if (ifs_.empty()) Fail(ConfigError, "an endif without its if");
    ifs_.pop_back();
    return true;
  }
  return false;
}

void ConfigLines::ReadCommentChar(const std::string& line) {
  const std::string_view rest = TrimmedStart(std::string_view(line).substr(11));
  if (!rest.empty() && CommentChars.find(rest[0]) != std::string_view::npos) {
    // Removed before the new one is added, so naming the current character again keeps its
    // bracketed form. A character not accepted leaves everything unchanged.
    SetVariable(std::string(1, commentChar_), "");
    commentChar_ = rest[0];
    SetVariable(std::string(1, commentChar_), std::string(1, commentChar_));
  }
}

bool ConfigLines::EvaluateIf(const std::string& line) const {
  const std::string expanded = ExpandFully(line);
  return Expression(std::string_view(expanded).substr(3));
}

void ConfigLines::ReadSet(const std::string& line) {
  // The first `=` splits the line; later ones belong to the value. The line comes in expanded, so
  // the value is fixed now and later changes to the variables it used do not reach it.
  const std::size_t equals = line.find('=', 4);
  if (equals == std::string::npos) Fail(ConfigError, "a set without '='");
  const std::string name(TrimmedStart(TrimmedEnd(std::string_view(line).substr(4, equals - 4))));
  std::string_view value = TrimmedStart(std::string_view(line).substr(equals + 1));
  if (!value.empty() && value[0] == '"') {
    // Up to the first quote that no backslash stands before.
    std::size_t close = 1;
    while ((close = value.find('"', close)) != std::string_view::npos && value[close - 1] == '\\') {
      ++close;
    }
    // `"a\"b"` gives `a\"b`, with the backslash kept; without a closing quote the rest of the line
    // is the value. `""` gives an empty value and so removes the variable.
    value = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  SetVariable(name, std::string(value));
}

void ConfigLines::ReadInclude(const std::string& line) {
  const std::string path(TrimmedEnd(TrimmedStart(std::string_view(line).substr(7), IsBlank)));
  if (path.empty()) Fail(ConfigError, "an include without a file");
  if (PathDependsOnCurrentFolder(path)) {
    Fail(Unresolved, "the include of " + path +
                         ", a relative name that htick reads from the directory it runs in");
  }
  // Must come before the next check: names on the stack are in files_ too, and a loop would be
  // reported as a mere repeat.
  if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
    Fail(ConfigError, "the include of " + path + ", which includes itself");
  }
  if (std::find(files_.begin(), files_.end(), path) != files_.end()) {
    Fail(ConfigError, "the include of " + path + ", which is included more than once");
  }
  // Names that differ for one file could make a loop that no name shows.
  if (stack_.size() >= MaxIncludeDepth) {
    Fail(ConfigError, "the include of " + path + ", " + std::to_string(MaxIncludeDepth) +
                          " files deep: a file that includes itself by another name?");
  }
  const std::optional<std::string> text = source_.readFile(path);
  if (!text) Fail(ConfigError, "the include file " + path + " cannot be read");
  const Place here = place_;
  ReadText(path, *text);
  // ReadText moved the place into the included file. Without this, an open if found by Finish
  // after a final include would be reported there.
  place_ = here;
}

// The line, expanded, to the keywords.
void ConfigLines::Hand(const std::string& line) {
  ConfigLine out;
  // Expand leaves its notes in members, so they are copied before another expansion overwrites
  // them. Commands and an unknown [configdir] are passed on as marks for the handler to judge;
  // empty lines reach it too.
  out.expanded = Expand(line, out.commandAt);
  out.unknownConfigDir = unknownConfigDir_;
  out.environment = fromEnvironment_;
  out.file = place_.file;
  out.line = place_.line;
  out.commentChar = commentChar_;
  handle_(out);
}

}  // namespace veldro::tools::fidoconfig
