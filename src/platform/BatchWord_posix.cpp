#include <string_view>

#include "platform/BatchWord.h"

namespace veldro {

namespace {

bool StaysBare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

std::string SingleQuoted(std::string_view word) {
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

constexpr std::string_view ReservedWords[] = {
    "case", "do",   "done",  "elif",  "else",     "esac",   "fi",   "for",   "if",
    "in",   "then", "until", "while", "function", "select", "time", "coproc"};

}  // namespace

std::optional<std::string> BatchProgramWord(std::string_view word) {
  for (const std::string_view reserved : ReservedWords) {
    if (word == reserved) return SingleQuoted(word);
  }
  if (word.find('=') != std::string_view::npos) return SingleQuoted(word);
  return BatchWord(word);
}

std::optional<std::string> BatchWord(std::string_view word) {
  bool bare = !word.empty();
  for (const char c : word) bare = bare && StaysBare(c);
  if (bare) return std::string(word);
  return SingleQuoted(word);
}

// sh reads the file's bytes and hands them on as they are.
std::optional<BatchCodePages> BatchCodePagesThatDiffer() {
  return std::nullopt;
}

}  // namespace veldro
