// What the kit says, and the refusals that a run and --check share, so that
// the check names exactly what the run would refuse.
#pragma once

#include <string>
#include <vector>

#include "kit/Settings.h"

namespace veldro::kit {

// One line on stderr, after the program's name.
void Say(const std::string& text);

std::string Joined(const std::vector<std::string>& items);

// Why the settings choose no flow, or a spool that is the inbound; empty
// when they choose one.
std::string FlowRefusal(const KitSettings& settings);

// Why the folders and files a run of `flow` needs do not serve: the
// inbounds, the spool, the work folder (its owner, who else may write it),
// TIC.CFG and AREA.DAT. Empty when they serve. Advice is quoted for sh.
std::string FolderRefusal(const KitSettings& settings, const std::string& flow);

}  // namespace veldro::kit
