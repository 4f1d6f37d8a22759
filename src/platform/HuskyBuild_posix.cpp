/*
 * Sets the POSIX values, under which a configuration's backquoted commands are run.
 */
#include "platform/HuskyBuild.h"

namespace veldro {

const std::string_view HuskyOsName = "UNIX";
const bool HuskyRunsCommands = true;
const std::string_view HuskyDefaultConfig = "/etc/ftn/config";

}  // namespace veldro
