/*
 * Words that sh reads as they stand stay bare and the others are quoted; the program word first
 * passes two tests of its own, then goes the way of any other.
 */
#include <string_view>

#include "base/Text.h"
#include "platform/BatchWord.h"

namespace veldro {

namespace {

bool StaysBare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

constexpr std::string_view ReservedWords[] = {
    "case", "do",   "done",  "elif",  "else",     "esac",   "fi",   "for",   "if",
    "in",   "then", "until", "while", "function", "select", "time", "coproc"};

}  // namespace

std::optional<std::string> BatchProgramWord(std::string_view word) {
  for (const std::string_view reserved : ReservedWords) {
    if (word == reserved) return ShSingleQuoted(word);
  }
  // StaysBare accepts '=', so BatchWord alone would leave A=B bare and sh would assign to A
  // instead of running a command.
  if (word.find('=') != std::string_view::npos) return ShSingleQuoted(word);
  return BatchWord(word);
}

std::optional<std::string> BatchWord(std::string_view word) {
  // The loop finds nothing against an empty word, which written bare would vanish from the line.
  bool bare = !word.empty();
  for (const char c : word) bare = bare && StaysBare(c);
  if (bare) return std::string(word);
  return ShSingleQuoted(word);
}

// sh reads the file's bytes and hands them on as they are.
std::optional<BatchCodePages> BatchCodePagesThatDiffer() {
  return std::nullopt;
}

}  // namespace veldro
