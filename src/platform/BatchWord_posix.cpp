#include <string_view>

#include "platform/BatchWord.h"

namespace veldro {

namespace {

bool StaysBare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> BatchWord(std::string_view word) {
  bool bare = !word.empty();
  for (const char c : word) bare = bare && StaysBare(c);
  if (bare) return std::string(word);
  // Inside single quotes sh gives no character a meaning, so only the quote
  // itself needs care: close, an escaped quote, open again.
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace veldro
