// The loading stage: TIC.CFG and AREA.DAT read, echoes paired with file areas.
#pragma once

#include "core/RunSettings.h"

namespace veldro {

// Reads TIC.CFG into TicInfo and AREA.DAT into MaxInfo, pairs them into
// AreaInfo, and releases the load tables. Reports every failure; the fatal
// ones end the run. False when it reported a TIC.CFG line in error and went
// on without areas.
[[nodiscard]] bool LoadConfiguration(const RunSettings& settings);

}  // namespace veldro
