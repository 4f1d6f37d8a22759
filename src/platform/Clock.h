// Local time, by the platform's time-zone rules.
#pragma once

#include <ctime>

namespace veldro {

std::tm LocalTimeNow();

}  // namespace veldro
