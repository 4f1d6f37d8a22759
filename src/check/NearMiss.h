// The AREA.DAT path nearest to an echo's directory that pairs with nothing,
// ranked: the same directory spelled otherwise, then the same one on disk,
// then a parent or child, then a sibling a few edits away.
#pragma once

#include <vector>

#include "check/Setup.h"
#include "check/Spelling.h"

namespace veldro {

struct NearMiss {
  const RecordFacts* record = nullptr;  // none when no path is near
  Closeness closeness;
  bool sameOnDisk = false;
};

NearMiss FindNearMiss(const EchoFacts& echo, const std::vector<RecordFacts>& records);

}  // namespace veldro
