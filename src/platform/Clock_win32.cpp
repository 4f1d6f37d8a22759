/*
 * Reads the system clock and breaks the time down into local calendar fields.
 */
#include "platform/Clock.h"

namespace veldro {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_s(&local, &now);
  return local;
}

}  // namespace veldro
