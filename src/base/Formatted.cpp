/*
 * Formats into the fixed buffer first and falls back to a string sized from the length that
 * attempt reported. The resulting view points into the object itself.
 */
#include "base/Formatted.h"

#include <cstdio>
#include <cstring>

namespace veldro {

FormattedText::FormattedText(std::string_view prefix, const char* format, std::va_list values) {
  std::va_list again;
  // The first vsnprintf uses up `values`, so a second pass needs its own copy, ended on every
  // path.
  va_copy(again, values);
  const bool prefixFits = prefix.size() < sizeof small_;
  const std::size_t room = prefixFits ? sizeof small_ - prefix.size() : 0;
  // An empty prefix may have no bytes at all to copy from.
  if (prefixFits && !prefix.empty()) std::memcpy(small_, prefix.data(), prefix.size());
  const int made =
      std::vsnprintf(prefixFits ? small_ + prefix.size() : nullptr, room, format, values);
  if (made < 0) {
    va_end(again);
    return;
  }
  const auto length = static_cast<std::size_t>(made);
  // Strictly less, to leave room for the NUL: a 12-byte prefix leaves 500, so 499 characters fit.
  if (length < room) {
    va_end(again);
    text_ = std::string_view(small_, prefix.size() + length);
    return;
  }
  large_.assign(prefix.size() + length, '\0');
  if (!prefix.empty()) std::memcpy(large_.data(), prefix.data(), prefix.size());
  std::vsnprintf(large_.data() + prefix.size(), length + 1, format, again);
  va_end(again);
  text_ = large_;
}

}  // namespace veldro
