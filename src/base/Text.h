// The text rules every stage shares: ASCII case folding and word splitting.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace veldro {

// The one folding table: ASCII A-Z to a-z, every other byte unchanged.
extern const std::array<unsigned char, 256> FoldedByte;

inline char FoldCase(char c) {
  return static_cast<char>(FoldedByte[static_cast<unsigned char>(c)]);
}

// Byte by byte after folding ASCII A-Z to a-z; bytes compare unsigned.
int CompareIgnoringCase(std::string_view left, std::string_view right);
inline bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && CompareIgnoringCase(left, right) == 0;
}

// Hashing and equality ignoring case, for look-ups by tag or directory.
struct FoldedHash {
  std::size_t operator()(std::string_view text) const noexcept;
};
struct FoldedEqual {
  bool operator()(std::string_view left, std::string_view right) const noexcept {
    return EqualsIgnoringCase(left, right);
  }
};

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);

// ASCII a-z to A-Z; every other byte unchanged.
void UpperCase(std::string& text);

// A set of delimiter bytes, looked up in one step per byte.
class Delimiters {
 public:
  // Implicit, so a call reads as the set it is: SplitWord(rest, " \t").
  constexpr Delimiters(const char* set) {
    for (; *set != '\0'; ++set) member_[static_cast<unsigned char>(*set)] = true;
  }
  constexpr bool Contains(char c) const { return member_[static_cast<unsigned char>(c)]; }

 private:
  bool member_[256] = {};
};

inline constexpr Delimiters SpaceOnly{" "};
inline constexpr Delimiters Blanks{" \t"};
inline constexpr Delimiters BlanksAndLineEnds{" \r\n\t"};

// Splits the next word off `rest`: leading delimiters are skipped, the word
// ends at the next delimiter, and `rest` continues after that delimiter.
// Returns an empty view when no word is left.
std::string_view SplitWord(std::string_view& rest, const Delimiters& delimiters);

// Every word of `text`, in order; empty words are never made.
std::vector<std::string> SplitWords(std::string_view text, const Delimiters& delimiters);

// Removes one trailing '\' or '/', the two ways a directory is written with
// its separator.
void StripTrailingSeparator(std::string& directory);
std::string_view WithoutTrailingSeparator(std::string_view directory);

}  // namespace veldro
