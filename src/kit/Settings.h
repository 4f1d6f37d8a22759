// The post-session kit's settings: their names and defaults, the
// configuration file read as systemd reads an EnvironmentFile=, and the
// environment, which wins over the file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldro {

// Every setting, in the order --settings lists them; their defaults are the
// platform's (KitDefaultValues), since the layouts differ. VELDRO is still
// read, so that an older file works, but VELDRO's run is the kit's own.
// MAXIMUS, when set, is handed on to the programs a run starts: Maximus's
// fb, and veldro-fb-maximus, take the PRM file's name from it.
inline constexpr const char* KitSettingNames[] = {
    "VELDRO",       "VELDRO_CHECK", "VELDRO_TICCFG", "VELDRO_AREADAT",   "VELDRO_INBOUND",
    "VELDRO_FBP",   "VELDRO_LOG",   "VELDRO_WORK",   "VELDRO_LOCK_WAIT", "VELDRO_TOSS",
    "VELDRO_SPOOL", "VELDRO_PATH",  "MAXIMUS",
};
inline constexpr std::size_t KitSettingCount = std::size(KitSettingNames);

// The longest wait for the lock that a setting may ask: a day.
inline constexpr unsigned long MaxLockWait = 86400;

// One NAME=value of a file, with the line its name stands on.
struct EnvAssignment {
  std::string name;
  std::string value;
  int line = 0;
};

struct EnvFileResult {
  std::vector<EnvAssignment> assignments;  // in the file's order
  int errorLine = 0;                       // a line that is not NAME=value; 0: none
};

// Reads `text` by the rules of systemd.exec(5)'s EnvironmentFile=: lines
// that begin with '#' or ';' and blank lines are comments; NAME=value, with
// the blanks (space, tab, CR) around the name and the value dropped; a value
// in single quotes taken as it stands, one in double quotes with \" \\ \`
// \$ and backslash-newline as escapes, an unquoted one with a backslash
// keeping the character after it; a backslash at a line's end continues it.
// A line holding text but no '=' is an error here, where systemd would
// pass over it unseen.
EnvFileResult ParseEnvironmentFile(std::string_view text);

struct KitSetting {
  std::string value;
  enum class From { Default, Environment, File } from = From::Default;
  int line = 0;  // From::File: the line of the assignment that won
};

struct KitSettings {
  std::string conf;                // the configuration file read, or looked for
  std::vector<KitSetting> values;  // one per KitSettingNames entry, in its order
  unsigned long lockWait = 0;
  const std::string& Get(std::string_view name) const;
};

// The settings from `environment` (a name's value, or none), then the
// configuration file, then the defaults. An error names the setting or the
// file's line, in the words it is shown in.
struct KitSettingsResult {
  std::optional<KitSettings> settings;
  std::string error;
};
KitSettingsResult ReadKitSettings(
    const std::function<std::optional<std::string>(const char*)>& environment);

// `value` as the configuration file reads it back: bare when it holds only
// letters, digits and / . _ - : + , @ =, else in double quotes with \ " $ `
// escaped.
std::string ConfValue(std::string_view value);

// The folders of a list setting such as VELDRO_INBOUND, split at the
// platform's list separator; empty parts are left out.
std::vector<std::string> FolderList(const std::string& value);

}  // namespace veldro
