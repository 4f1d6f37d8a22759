/*
 * Holds the byte-level text rules: folding and comparing without case, splitting into words, and
 * rewriting text for display or for a shell. Comparison goes through one folding table, and word
 * splitting through a delimiter set, so both cost one look-up per byte. SplitWord advances the
 * caller's view and SplitWords repeats it until no word is left.
 */
#include "base/Text.h"

namespace veldro {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
  }
  return table;
}

}  // namespace

// Built from a constexpr function, so the table is ready before any dynamic initialiser runs.
const std::array<unsigned char, 256> FoldedByte = MakeFoldTable();

int CompareIgnoringCase(std::string_view left, std::string_view right) {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto l = static_cast<unsigned char>(FoldCase(left[i]));
    const auto r = static_cast<unsigned char>(FoldCase(right[i]));
    // Folding to lower case decides the order of the bytes between 'Z' and 'a': '_' (0x5F) sorts
    // before "B", which compares as 'b' (0x62).
    if (l != r) return l < r ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  // The size test must come first, as the subtraction would wrap around for a text shorter than
  // its ending.
  return text.size() >= ending.size() &&
         EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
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
  // One delimiter is dropped with the word: "  ab  cd" yields "ab" and leaves " cd", whose leading
  // blank the next call skips.
  rest = end == rest.size() ? std::string_view() : rest.substr(end + 1);
  return word;
}

std::vector<std::string> SplitWords(std::string_view text, const Delimiters& delimiters) {
  std::vector<std::string> words;
  // An empty word can only mean the end, since SplitWord skips runs of delimiters. `text` is a
  // by-value view, so the caller's own view stays put.
  for (std::string_view word = SplitWord(text, delimiters); !word.empty();
       word = SplitWord(text, delimiters)) {
    words.emplace_back(word);
  }
  return words;
}

void StripTrailingSeparator(std::string& directory) {
  directory.resize(WithoutTrailingSeparator(directory).size());
}

std::string DisplayText(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](unsigned char byte) {
    shown += "\\x";
    shown += Hex[byte >> 4];
    shown += Hex[byte & 0x0f];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Zero after the last byte is outside 0x80-0x9F, so a final lone 0xC2 is kept as it is.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7f) {
      escape(byte);
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // A C1 control written in UTF-8, which a UTF-8 terminal obeys: CSI
      // (0x9B) alone moves the cursor and clears the screen.
      escape(byte);
      escape(next);
      // The second byte is already written, so it is stepped over; 0xC3 0xA4 would pass through
      // unchanged.
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

std::string ShSingleQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // For example, it's becomes 'it'\''s', and an empty word becomes '', still one argument.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace veldro
