// How the Husky programs, fidoconfig and htick, are built for this
// platform: what their reading of a configuration does differently here.
#pragma once

#include <string_view>

namespace veldro {

// The value fidoconfig gives [OS]: "UNIX" on POSIX, "WIN" on Windows.
extern const std::string_view HuskyOsName;

// Whether fidoconfig runs the command between backquotes on a line and
// reads its output in its place: it runs none on Windows, where a
// backquote is a character like any other.
extern const bool HuskyRunsCommands;

// The configuration htick reads when neither its command line nor
// FIDOCONFIG names one: the file config in the folder fidoconfig is built
// with. Empty on Windows, where the builds share no such folder.
extern const std::string_view HuskyDefaultConfig;

}  // namespace veldro
