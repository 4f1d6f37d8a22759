// Reading a fidoconfig file as fidoconfig does before any keyword means
// anything: continued lines, comments, includes, set and [variables],
// conditions, backquoted commands, and tparser's output read as it stands.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fidoconfig/FidoConfig.h"

namespace veldro::tools::fidoconfig {

bool IsSpace(char c);
bool IsBlank(char c);
// Case folded with the one table VELDRO reads tags and keywords by.
std::string Lowered(std::string_view text);
bool StartsIgnoringCase(std::string_view text, std::string_view start);
std::string_view TrimmedEnd(std::string_view text);
std::string_view TrimmedStart(std::string_view text, bool (*space)(char) = IsSpace);

// A line that mkticcfg cannot read as htick would: stops the reading.
struct Stop {
  std::string text;
};

inline constexpr bool ConfigError = false;
inline constexpr bool Unresolved = true;

inline constexpr char BackquotedCommand[] = "a backquoted command, which mkticcfg does not run";

// The stop at line `line` of `file`; an unresolved one with the advice.
[[noreturn]] void FailAt(const std::string& file, int line, bool unresolved,
                         const std::string& what);

// A line left for the keywords, once comments, conditions, set and include
// have had their say.
struct ConfigLine {
  std::string expanded;  // trimmed, its comment cut off, its [variables] replaced
  // Where in `expanded` the first backquoted command stands, if any.
  std::size_t commandAt = std::string::npos;
  bool unknownConfigDir = false;  // it has a [configdir] that is not known
  // A variable of the environment it took its value from, if any: what it
  // names may differ for cron and for htick under binkd.
  std::string environment;
  std::string file;
  int line = 0;
  char commentChar = '#';  // the CommentChar that stands for it
};

// For a line whose meaning counts: a stop at a [configdir] not known.
void NeedConfigDir(const ConfigLine& line);

// Reads a configuration and the files it includes, and hands each line
// left for the keywords to `handle`, in the configuration's order.
class ConfigLines {
 public:
  using Handler = std::function<void(const ConfigLine&)>;

  ConfigLines(const FidoConfigSource& source, Handler handle);

  void ReadText(const std::string& name, const std::string& text);
  // The stop at an if still open when the configuration ends.
  void Finish() const;
  std::vector<std::string> FilesRead() const { return files_; }

 private:
  struct IfState {
    bool state = false;
    bool wasTrue = false;
    bool inElse = false;
  };
  struct Place {
    std::string file;
    int line = 0;
  };

  [[noreturn]] void Fail(bool unresolved, const std::string& what) const;
  static std::string LogicalLine(const std::string& text, std::size_t& at, int& lineNumber,
                                 bool expanded);
  void RefuseAllModules(const std::string& name, const std::string& text);
  bool TestsModule(const std::string& file, std::size_t depth) const;
  void SetConfigDir(const std::string& name);
  bool IsConfigDir(const std::string& name) const;
  void NeedConfigDir() const;
  std::optional<std::string> Variable(const std::string& name) const;
  void SetVariable(const std::string& name, const std::string& value);
  std::string Expand(std::string_view text, std::size_t& commandAt) const;
  std::string ExpandFully(std::string_view text) const;
  std::string StripComment(std::string_view text) const;
  bool Enclosing() const;
  bool Condition() const;
  bool Expression(std::string_view text) const;
  void ReadLine(const std::string& whole);
  bool ReadCondition(const std::string& line);
  bool EvaluateIf(const std::string& line) const;
  void ReadSet(const std::string& line);
  void ReadInclude(const std::string& line);
  void ReadCommentChar(const std::string& line);
  void Hand(const std::string& line);

  const FidoConfigSource& source_;
  Handler handle_;
  std::vector<std::pair<std::string, std::string>> variables_;
  char commentChar_ = '#';
  std::vector<IfState> ifs_;
  std::vector<std::string> stack_;
  std::vector<std::string> files_;
  Place place_;
  bool expanded_ = false;
  std::optional<std::string> configDir_;
  mutable bool unknownConfigDir_ = false;
  // The variable of the environment the line last expanded took, if any.
  mutable std::string fromEnvironment_;
};

}  // namespace veldro::tools::fidoconfig
