#include "fidoconfig/FidoConfig.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "base/Text.h"
#include "platform/HuskyBuild.h"
#include "platform/Paths.h"

namespace veldro::tools {

namespace {

// How deep includes may nest.
constexpr std::size_t MaxIncludeDepth = 64;

// The characters CommentChar accepts.
constexpr std::string_view CommentChars = "!#$%;";

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Case folded with the one table VELDRO reads tags and keywords by.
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

std::string_view TrimmedStart(std::string_view text, bool (*space)(char) = IsSpace) {
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  return text;
}

// The words of a line, split at blanks as fidoconfig splits its lines.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A pattern of AreaGroup against a tag, ignoring case: '*' any run, '?' any
// one character. False in `known` for a pattern with more than those.
bool Matches(std::string_view tag, std::string_view pattern, bool& known) {
  if (pattern.find_first_of("#[\\") != std::string_view::npos) {
    known = false;
    return false;
  }
  if (pattern.empty()) return tag.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= tag.size(); ++skip) {
      if (Matches(tag.substr(skip), pattern.substr(1), known)) return true;
    }
    return false;
  }
  if (tag.empty()) return false;
  if (pattern.front() != '?' && FoldCase(pattern.front()) != FoldCase(tag.front())) return false;
  return Matches(tag.substr(1), pattern.substr(1), known);
}

// Options of an area that take the next word.
bool TakesAWord(const std::string& option) {
  static const char* const options[] = {
      "b", "p", "$m", "a", "lr", "lw", "tooold", "toonew", "dupecheck", "dupehistory", "scan", "g"};
  return std::any_of(std::begin(options), std::end(options),
                     [&option](const char* o) { return option == o; });
}

// Whether the options and links from `first` on hold the option `wanted`
// (lower case) anywhere an option stands, not inside a description or as
// the word of another option.
bool HasOption(const std::vector<std::string>& words, std::size_t first, std::string_view wanted) {
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') continue;
    const std::string option = Lowered(word.substr(1));
    if (option == wanted) return true;
    if (option == "d") {
      // A description: one word, or quoted words up to the one that ends the quote.
      if (i + 1 < words.size() && words[i + 1][0] == '"') {
        std::size_t j = i + 1;
        const bool alone = words[j].size() == 1;
        if (alone || words[j].back() != '"') {
          ++j;
          while (j < words.size() && words[j].back() != '"') ++j;
        }
        i = j;
      } else {
        ++i;
      }
    } else if (TakesAWord(option)) {
      ++i;
    }
  }
  return false;
}

bool HasPassOption(const std::vector<std::string>& words, std::size_t first) {
  return HasOption(words, first, "pass");
}

struct Group {
  std::string name;
  std::vector<std::string> patterns;
  bool passThrough = false;
  bool sendOrig = false;  // -sendorig among its defaults
};

struct IfState {
  bool state = false;
  bool wasTrue = false;
  bool inElse = false;
};

// A line that mkticcfg cannot read as htick would: stops the reading.
struct Stop {
  std::string text;
};

class Reader {
 public:
  explicit Reader(const FidoConfigSource& source) : source_(source) {
    SetVariable("OS", std::string(HuskyOsName));
    for (const char* special : {"[", "`", "\"", "'", "#"}) SetVariable(special, special);
    // The configuration as htick reads it.
    SetVariable("module", "htick");
  }

  void ReadText(const std::string& name, const std::string& text) {
    // tparser -E prints its banner, then the lines as fidoconfig handed
    // them on: comments, variables, commands, conditions and includes are
    // resolved, and reading them again would resolve a second time.
    const bool top = stack_.empty();
    if (top && text.starts_with("tparser/")) expanded_ = true;
    if (top) SetConfigDir(name);
    files_.push_back(name);
    stack_.push_back(name);
    if (top && expanded_) RefuseAllModules(name, text);
    std::size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
      const int first = lineNumber + 1;
      std::string line;
      // A line that ends in a blank and a backslash goes on in the next one.
      for (;;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        piece.erase(std::remove(piece.begin(), piece.end(), '\r'), piece.end());
        piece = piece.substr(0, piece.find('\0'));
        const bool goesOn = !expanded_ && piece.size() >= 2 && piece.back() == '\\' &&
                            piece[piece.size() - 2] == ' ';
        if (goesOn) piece.pop_back();
        line += piece;
        if (!goesOn || at >= text.size()) break;
      }
      place_ = {name, first};
      ReadLine(line);
    }
    stack_.pop_back();
  }

  void Finish() {
    if (!ifs_.empty()) Fail(ConfigError, "an if without its endif at the end of the configuration");
    for (FileEcho& echo : echoes_) {
      if (!echo.passThrough) continue;
      if (!passDir_) {
        place_ = {echo.file, echo.line};
        Fail(ConfigError, "the pass-through echo " + echo.tag +
                              " needs PassFileAreaDir, the directory where htick puts its files");
      }
      echo.dir = *passDir_;
    }
  }

  std::vector<FileEcho> TakeEchoes() { return std::move(echoes_); }
  std::vector<LeftOutEcho> TakeLeftOut() { return std::move(leftOut_); }
  std::vector<std::string> FilesRead() const { return files_; }

  static constexpr bool ConfigError = false;
  static constexpr bool Unresolved = true;

  [[noreturn]] void Fail(bool unresolved, const std::string& what) const {
    std::string text = place_.file + ":" + std::to_string(place_.line) + ": " + what;
    if (unresolved) text += "; " + std::string(ResolveAdvice) + " to have it resolved";
    throw Stop{text};
  }

 private:
  struct Place {
    std::string file;
    int line = 0;
  };

  // tparser made for all modules leaves out the echoes of an `if [module]`
  // for htick, and keeps those of its else: stopped when the configuration
  // its banner names tests [module].
  void RefuseAllModules(const std::string& name, const std::string& text) {
    const std::size_t start = text.find('\n');
    if (start == std::string::npos) return;
    std::string_view banner = std::string_view(text).substr(start + 1);
    banner = TrimmedEnd(banner.substr(0, banner.find('\n')));
    constexpr std::string_view test = "Test ";
    constexpr std::string_view all = " for all modules";
    if (!banner.starts_with(test) || !banner.ends_with(all)) return;
    const std::string config(banner.substr(test.size(), banner.size() - test.size() - all.size()));
    if (TestsModule(config, 0)) {
      place_ = {name, 2};
      Fail(Unresolved, "tparser's output for all modules, of " + config + ", which tests [module]");
    }
  }

  // Whether `file`, or a file it includes by a plain absolute name, has
  // [module] anywhere: a sign enough to send the sysop back to tparser.
  bool TestsModule(const std::string& file, std::size_t depth) const {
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
  void SetConfigDir(const std::string& name) {
    const auto cut = std::find_if(name.rbegin(), name.rend(), IsDirSeparator);
    if (name != "-" && !PathDependsOnCurrentFolder(name) && cut != name.rend()) {
      configDir_ = std::string(name.begin(), cut.base());
    }
  }

  // [configdir] as fidoconfig sets it, unless a set has replaced it.
  bool IsConfigDir(const std::string& name) const {
    return EqualsIgnoringCase(name, "configdir") &&
           std::none_of(variables_.begin(), variables_.end(),
                        [](const auto& v) { return EqualsIgnoringCase(v.first, "configdir"); });
  }

  // For a line whose meaning counts: a stop at a [configdir] not known.
  void NeedConfigDir() const {
    if (unknownConfigDir_) {
      Fail(Unresolved,
           "[configdir], the configuration's folder, which mkticcfg knows only from "
           "the configuration's absolute name");
    }
  }

  std::optional<std::string> Variable(const std::string& name) const {
    if (IsConfigDir(name)) return configDir_;
    for (const auto& [n, value] : variables_) {
      if (EqualsIgnoringCase(n, name)) return value;
    }
    std::optional<std::string> value = source_.getEnv ? source_.getEnv(name) : std::nullopt;
    if (value) fromEnvironment_ = name;
    return value;
  }

  // An empty value removes the variable, and the environment shows through.
  void SetVariable(const std::string& name, const std::string& value) {
    std::erase_if(variables_, [&name](const auto& v) { return EqualsIgnoringCase(v.first, name); });
    if (!value.empty()) variables_.emplace_back(name, value);
  }

  // [VAR] replaced by its value (nothing when it has none); a backquoted
  // command is kept as it stands and noted, never run.
  std::string Expand(std::string_view text, std::size_t& commandAt) const {
    commandAt = std::string::npos;
    unknownConfigDir_ = false;
    fromEnvironment_.clear();
    if (expanded_) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (HuskyRunsCommands && text[i] == '`') {
        const std::size_t close = text.find('`', i + 1);
        if (close != std::string_view::npos) {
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
  std::string ExpandFully(std::string_view text) const {
    std::size_t commandAt = 0;
    std::string out = Expand(text, commandAt);
    if (commandAt != std::string::npos) {
      Fail(Unresolved, "a backquoted command, which mkticcfg does not run");
    }
    NeedConfigDir();
    return out;
  }

  std::string StripComment(std::string_view text) const {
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

  bool Enclosing() const {
    return std::all_of(ifs_.begin(), ifs_.empty() ? ifs_.begin() : ifs_.end() - 1,
                       [](const IfState& s) { return s.state; });
  }
  bool Condition() const {
    return std::all_of(ifs_.begin(), ifs_.end(), [](const IfState& s) { return s.state; });
  }

  bool Expression(std::string_view text) const {
    text = TrimmedStart(text);
    bool result = true;
    if (StartsIgnoringCase(text, "not ")) {
      result = false;
      text = TrimmedStart(text.substr(4));
    }
    bool quoted = false;
    std::size_t op = 0;
    for (; op < text.size(); ++op) {
      if (text[op] == '\\' && op + 1 < text.size() &&
          (text[op + 1] == '\\' || text[op + 1] == '"')) {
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

  void ReadLine(const std::string& whole) {
    if (expanded_) return ReadKeywordLine(std::string(TrimmedEnd(TrimmedStart(whole))));
    const std::string line = StripComment(TrimmedStart(whole));
    if (StartsIgnoringCase(line, "if ")) {
      const bool value = Condition() ? EvaluateIf(line) : false;
      ifs_.push_back({value, value, false});
      return;
    }
    if (StartsIgnoringCase(line, "ifdef ") || StartsIgnoringCase(line, "ifndef ")) {
      bool value = false;
      if (Condition()) {
        const std::string expanded(TrimmedEnd(ExpandFully(line)));
        // A name that expands to nothing leaves the keyword alone.
        const std::string_view name =
            expanded.size() > 6 ? TrimmedStart(std::string_view(expanded).substr(6)) : "";
        if (name.empty()) Fail(ConfigError, "an ifdef without a name");
        value = Variable(std::string(name)).has_value() != (FoldCase(expanded[2]) == 'n');
      }
      ifs_.push_back({value, value, false});
      return;
    }
    if (StartsIgnoringCase(line, "elseif ") || StartsIgnoringCase(line, "elif ")) {
      if (ifs_.empty() || ifs_.back().inElse) Fail(ConfigError, "an elseif without its if");
      IfState& top = ifs_.back();
      if (top.wasTrue) {
        top.state = false;
      } else if (Enclosing()) {
        const std::string expanded = ExpandFully(line);
        top.state = top.wasTrue = Expression(expanded.substr(expanded.find(' ')));
      }
      return;
    }
    if (StartsIgnoringCase(line, "else")) {
      if (ifs_.empty() || ifs_.back().inElse) Fail(ConfigError, "an else without its if");
      ifs_.back().inElse = true;
      ifs_.back().state = !ifs_.back().wasTrue;
      return;
    }
    if (StartsIgnoringCase(line, "endif")) {
      if (ifs_.empty()) Fail(ConfigError, "an endif without its if");
      ifs_.pop_back();
      return;
    }
    if (!Condition()) return;
    if (StartsIgnoringCase(line, "set ")) return ReadSet(ExpandFully(line));
    if (StartsIgnoringCase(line, "include")) return ReadInclude(ExpandFully(line));
    if (StartsIgnoringCase(line, "commentchar") && line.size() > 11 && IsSpace(line[11])) {
      const std::string_view rest = TrimmedStart(std::string_view(line).substr(11));
      if (!rest.empty() && CommentChars.find(rest[0]) != std::string_view::npos) {
        SetVariable(std::string(1, commentChar_), "");
        commentChar_ = rest[0];
        SetVariable(std::string(1, commentChar_), std::string(1, commentChar_));
      }
      return;
    }
    ReadKeywordLine(line);
  }

  bool EvaluateIf(const std::string& line) const {
    const std::string expanded = ExpandFully(line);
    return Expression(std::string_view(expanded).substr(3));
  }

  void ReadSet(const std::string& line) {
    const std::size_t equals = line.find('=', 4);
    if (equals == std::string::npos) Fail(ConfigError, "a set without '='");
    const std::string name(TrimmedStart(TrimmedEnd(std::string_view(line).substr(4, equals - 4))));
    std::string_view value = TrimmedStart(std::string_view(line).substr(equals + 1));
    if (!value.empty() && value[0] == '"') {
      // Up to the first quote that no backslash stands before.
      std::size_t close = 1;
      while ((close = value.find('"', close)) != std::string_view::npos &&
             value[close - 1] == '\\') {
        ++close;
      }
      value = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    SetVariable(name, std::string(value));
  }

  void ReadInclude(const std::string& line) {
    const std::string path(TrimmedEnd(TrimmedStart(std::string_view(line).substr(7), IsBlank)));
    if (path.empty()) Fail(ConfigError, "an include without a file");
    if (PathDependsOnCurrentFolder(path)) {
      Fail(Unresolved, "the include of " + path +
                           ", a relative name that htick reads from the directory it runs in");
    }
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
    place_ = here;
  }

  void ReadKeywordLine(const std::string& line) {
    std::size_t commandAt = 0;
    const std::string expanded = Expand(line, commandAt);
    const std::vector<std::string> words = Words(expanded);
    if (words.empty()) return;
    std::string keyword = Lowered(words[0]);
    static const char* const ours[] = {"filearea",  "fileareadefaults",  "passfileareadir",
                                       "areagroup", "areagroupdefaults", "echoareadefaults"};
    const auto known = [](const std::string& k) {
      return std::any_of(std::begin(ours), std::end(ours), [&k](const char* o) { return k == o; });
    };
    if (!known(keyword) && (keyword.starts_with("areafix") || keyword.starts_with("filefix"))) {
      keyword.erase(0, 7);
    }
    const std::size_t wordEnd = expanded.find_first_of(" \t", expanded.find_first_not_of(" \t"));
    if (commandAt != std::string::npos && (known(keyword) || commandAt <= wordEnd)) {
      Fail(Unresolved, "a backquoted command, which mkticcfg does not run");
    }
    if (!known(keyword)) return;
    NeedConfigDir();
    // The rest of the line, as fidoconfig hands it to the keyword.
    const std::size_t restAt = expanded.find(words[0]) + words[0].size();
    const std::string rest(TrimmedStart(std::string_view(expanded).substr(restAt), IsBlank));
    if (keyword == "filearea") return ReadFileArea(words);
    if (keyword == "fileareadefaults") return ReadDefaults(rest, fileDefaultPass_, true);
    if (keyword == "echoareadefaults") return ReadDefaults(rest, echoDefaultPass_, true);
    if (keyword == "passfileareadir") return ReadPassDir(rest);
    if (keyword == "areagroup") return ReadGroup(rest);
    ReadGroupDefaults(rest);
  }

  static std::pair<std::string, std::string> NameAndRest(const std::string& rest) {
    std::size_t cut = rest.find(' ');
    if (cut == std::string::npos) cut = rest.find('\t');
    if (cut == std::string::npos) return {rest, ""};
    return {rest.substr(0, cut),
            std::string(TrimmedStart(std::string_view(rest).substr(cut), IsBlank))};
  }

  void ReadDefaults(const std::string& rest, bool& passThrough, bool anew) {
    if (anew) passThrough = false;
    if (rest.empty() || StartsIgnoringCase(rest, "off")) return;
    const std::vector<std::string> words = Words(rest);
    if (std::any_of(words.begin(), words.end(),
                    [](const std::string& w) { return EqualsIgnoringCase(w, "passthrough"); }) ||
        HasPassOption(words, 0)) {
      passThrough = true;
    }
  }

  void ReadPassDir(const std::string& rest) {
    if (passDir_) Fail(ConfigError, "a second PassFileAreaDir");
    if (rest.empty()) Fail(ConfigError, "a PassFileAreaDir without a directory");
    if (PathDependsOnCurrentFolder(rest)) {
      Fail(ConfigError, "the relative PassFileAreaDir " + rest +
                            ", a directory htick reads relative to the folder it runs in");
    }
    passDir_ = rest;
  }

  void ReadGroup(const std::string& rest) {
    const auto split = NameAndRest(rest);
    const std::string& name = split.first;
    const std::string& patterns = split.second;
    if (patterns.empty()) Fail(ConfigError, "an AreaGroup without patterns");
    auto group = std::find_if(groups_.begin(), groups_.end(),
                              [&name](const Group& g) { return EqualsIgnoringCase(g.name, name); });
    if (group == groups_.end()) {
      groups_.push_back({name, {}, false, false});
      group = groups_.end() - 1;
    }
    std::string list = patterns;
    std::replace(list.begin(), list.end(), ',', ' ');
    for (std::string& p : Words(list)) group->patterns.push_back(std::move(p));
  }

  void ReadGroupDefaults(const std::string& rest) {
    const auto split = NameAndRest(rest);
    const std::string& name = split.first;
    const std::string& options = split.second;
    if (options.empty()) Fail(ConfigError, "an AreaGroupDefaults without options");
    auto group = std::find_if(groups_.begin(), groups_.end(),
                              [&name](const Group& g) { return EqualsIgnoringCase(g.name, name); });
    if (group == groups_.end())
      Fail(ConfigError, "AreaGroupDefaults for " + name + ", which no AreaGroup defines");
    // A group's defaults start from EchoAreaDefaults as they stand now.
    group->passThrough = echoDefaultPass_;
    ReadDefaults(options, group->passThrough, false);
    group->sendOrig = HasOption(Words(options), 0, "sendorig");
  }

  // Whether an area starts pass-through: the defaults of its group when its
  // tag is in one, else FileAreaDefaults.
  // `written` is the tag as the line has it, quotes included, as htick
  // matches the patterns against it.
  bool StartsPassThrough(const std::string& tag, const std::string& written,
                         const Group*& inGroup) const {
    const Group* found = nullptr;
    for (const Group& group : groups_) {
      bool known = true;
      const bool in = std::any_of(group.patterns.begin(), group.patterns.end(),
                                  [&](const std::string& p) { return Matches(written, p, known); });
      if (!known) {
        Fail(ConfigError, "the echo " + tag + ": the patterns of AreaGroup " + group.name +
                              " use '#', '[' or '\\', which mkticcfg does not match");
      }
      if (!in) continue;
      // htick takes the first group defined that holds the tag.
      found = &group;
      break;
    }
    inGroup = found;
    return found ? found->passThrough : fileDefaultPass_;
  }

  // What htick stops at in a FileArea line, from its options and links on.
  void RefuseWhatHtickRefuses(const std::vector<std::string>& words, std::size_t first,
                              const Group* group) const {
    const std::string& tag = words[1];
    if (HasOption(words, first, "dosfile")) {
      Fail(ConfigError, "the FileArea " + tag +
                            " has -dosfile, an option of EchoArea that htick "
                            "refuses on a FileArea");
    }
    if (group && (group->sendOrig || HasOption(words, first, "sendorig"))) {
      Fail(ConfigError, "the echo " + tag + " is in the AreaGroup " + group->name +
                            " and has -sendorig, which htick refuses there");
    }
    if (commentChar_ != '#') {
      for (std::size_t i = first; i < words.size(); ++i) {
        if (words[i][0] == '#') {
          Fail(ConfigError, "the FileArea " + tag + " has the word " + words[i] +
                                ", no comment since CommentChar " + std::string(1, commentChar_) +
                                ", and neither an option nor a link, which htick refuses");
        }
      }
    }
  }

  void ReadFileArea(const std::vector<std::string>& words) {
    if (words.size() < 2) Fail(ConfigError, "a FileArea without a tag");
    std::string tag = words[1];
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"')
      tag = tag.substr(1, tag.size() - 2);
    const Group* inGroup = nullptr;
    FileEcho echo{tag,         "",          StartsPassThrough(tag, words[1], inGroup),
                  place_.file, place_.line, fromEnvironment_};
    std::size_t options = 3;
    if (words.size() < 3) {
      if (!echo.passThrough) Fail(ConfigError, "the FileArea " + tag + " has no directory");
    } else if (EqualsIgnoringCase(words[2], "passthrough")) {
      echo.passThrough = true;
    } else if (std::any_of(words[2].begin(), words[2].end(), IsDirSeparator)) {
      // A directory, as a word with a separator: on Windows Husky's own
      // builds write '\\', one built with MinGW's defaults '/'.
      echo.dir = words[2];
    } else if (!echo.passThrough) {
      Fail(ConfigError, "the FileArea " + tag + " has no directory");
    } else {
      options = 2;
    }
    RefuseWhatHtickRefuses(words, std::min(options, words.size()), inGroup);
    if (HasPassOption(words, options)) echo.passThrough = true;
    if (echo.passThrough) {
      // Its directory is PassFileAreaDir, wherever that stands.
      echo.dir.clear();
    } else if (inGroup && !IsDirSeparator(echo.dir.back())) {
      // Measured: htick then writes each file beside the directory, as the
      // path with the file name glued to it. Such an echo (htick's own
      // autocreate writes them) costs only itself: the others are written.
      const std::string why =
          "it is in an AreaGroup, and for such an echo htick puts its "
          "files beside " +
          echo.dir + ", not into it: end the path with '" + std::string(1, DirSeparator) + "'";
      leftOut_.push_back({std::move(echo), why});
      return;
    } else if (PathDependsOnCurrentFolder(echo.dir)) {
      const std::string why = "its directory " + echo.dir +
                              " is relative, a directory htick reads relative to the folder it "
                              "runs in";
      leftOut_.push_back({std::move(echo), why});
      return;
    }
    echoes_.push_back(std::move(echo));
  }

  const FidoConfigSource& source_;
  std::vector<std::pair<std::string, std::string>> variables_;
  char commentChar_ = '#';
  std::vector<IfState> ifs_;
  std::vector<std::string> stack_;
  std::vector<std::string> files_;
  Place place_;
  std::vector<FileEcho> echoes_;
  std::vector<LeftOutEcho> leftOut_;  // echoes htick would misplace, each costing only itself
  bool fileDefaultPass_ = false;
  bool echoDefaultPass_ = false;
  bool expanded_ = false;
  std::optional<std::string> passDir_;
  std::optional<std::string> configDir_;
  mutable bool unknownConfigDir_ = false;
  // The variable of the environment the line last expanded took, if any:
  // what it names may differ for cron and for htick under binkd.
  mutable std::string fromEnvironment_;
  std::vector<Group> groups_;
};

}  // namespace

EchoesRead ReadFileEchoes(const std::string& name, const std::string& text,
                          const FidoConfigSource& source) {
  EchoesRead result;
  Reader reader(source);
  try {
    reader.ReadText(name, text);
    reader.Finish();
  } catch (const Stop& stop) {
    result.outcome = EchoesRead::Outcome::ConfigError;
    result.error = stop.text;
  }
  result.filesRead = reader.FilesRead();
  result.echoes = reader.TakeEchoes();
  result.leftOut = reader.TakeLeftOut();
  return result;
}

}  // namespace veldro::tools
