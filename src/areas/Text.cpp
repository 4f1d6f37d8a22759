/*
 * Compares text without regard to ASCII case, cuts words off a line and brings a directory name to
 * one spelling. Words come back as views into the caller's text, while upper-casing and
 * normalising change the caller's string in place.
 */
#include "areas/Text.h"

namespace veldro {

int CompareIgnoringCase(std::string_view left, std::string_view right) {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto l = static_cast<unsigned char>(FoldCase(left[i]));
    const auto r = static_cast<unsigned char>(FoldCase(right[i]));
    if (l != r) return l < r ? -1 : 1;
  }
  // The common part matches, so the shorter text sorts first: "ab" comes before "ABC".
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
}

std::string_view SplitWord(std::string_view& rest, const Delimiters& delimiters) {
  std::size_t start = 0;
  while (start < rest.size() && delimiters.Contains(rest[start])) ++start;
  if (start == rest.size()) {
    rest = std::string_view();
    return std::string_view();
  }
  std::size_t end = start;
  while (end < rest.size() && !delimiters.Contains(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest = end == rest.size() ? std::string_view() : rest.substr(end + 1);
  return word;
}

void NormaliseDirectory(std::string& directory) {
  // Just one separator goes: "c:\in\" becomes "C:\IN", and a lone "\" becomes empty.
  if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
    directory.pop_back();
  UpperCase(directory);
}

}  // namespace veldro
