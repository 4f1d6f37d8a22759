#include "fidoconfig/FidoConfig.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/Text.h"
#include "fidoconfig/FidoConfigLines.h"
#include "platform/Paths.h"

namespace veldro::tools {

namespace {

using fidoconfig::ConfigError;
using fidoconfig::ConfigLine;
using fidoconfig::IsBlank;
using fidoconfig::Lowered;
using fidoconfig::StartsIgnoringCase;
using fidoconfig::TrimmedStart;
using fidoconfig::Unresolved;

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

// What the keywords of the lines mean for htick's file echoes.
class Keywords {
 public:
  void Finish() {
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

  void ReadKeywordLine(const ConfigLine& line) {
    place_ = {line.file, line.line};
    commentChar_ = line.commentChar;
    fromEnvironment_ = line.environment;
    const std::string& expanded = line.expanded;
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
    if (line.commandAt != std::string::npos && (known(keyword) || line.commandAt <= wordEnd)) {
      Fail(Unresolved, fidoconfig::BackquotedCommand);
    }
    if (!known(keyword)) return;
    fidoconfig::NeedConfigDir(line);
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

 private:
  struct Place {
    std::string file;
    int line = 0;
  };

  [[noreturn]] void Fail(bool unresolved, const std::string& what) const {
    fidoconfig::FailAt(place_.file, place_.line, unresolved, what);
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

  Place place_;
  char commentChar_ = '#';  // the CommentChar of the line read
  std::vector<FileEcho> echoes_;
  std::vector<LeftOutEcho> leftOut_;  // echoes htick would misplace, each costing only itself
  bool fileDefaultPass_ = false;
  bool echoDefaultPass_ = false;
  std::optional<std::string> passDir_;
  // The variable of the environment the line read took its value from, if
  // any: what it names may differ for cron and for htick under binkd.
  std::string fromEnvironment_;
  std::vector<Group> groups_;
};

}  // namespace

EchoesRead ReadFileEchoes(const std::string& name, const std::string& text,
                          const FidoConfigSource& source) {
  EchoesRead result;
  Keywords keywords;
  fidoconfig::ConfigLines lines(
      source, [&keywords](const ConfigLine& line) { keywords.ReadKeywordLine(line); });
  try {
    lines.ReadText(name, text);
    lines.Finish();
    keywords.Finish();
  } catch (const fidoconfig::Stop& stop) {
    result.outcome = EchoesRead::Outcome::ConfigError;
    result.error = stop.text;
  }
  result.filesRead = lines.FilesRead();
  result.echoes = keywords.TakeEchoes();
  result.leftOut = keywords.TakeLeftOut();
  return result;
}

}  // namespace veldro::tools
