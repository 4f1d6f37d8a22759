/*
 * Sets the Windows values, under which a configuration's backquotes run nothing.
 */
#include "platform/HuskyBuild.h"

namespace veldro {

const std::string_view HuskyOsName = "WIN";
const bool HuskyRunsCommands = false;
const std::string_view HuskyDefaultConfig{};

}  // namespace veldro
