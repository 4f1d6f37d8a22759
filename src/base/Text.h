// The text rules every stage shares: ASCII case folding and word splitting.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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
  // Eight bytes at a time, each with its 0x20 bit set: that folds A-Z to
  // a-z, and leaves only a few other pairs ('@' and '`', '\\' and '|' ...)
  // sharing a hash. A large AREA.DAT has each of its paths hashed, so this
  // stays cheap and inline.
  std::size_t operator()(std::string_view text) const noexcept {
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t CaseBits = 0x2020202020202020ull;
    std::uint64_t hash = text.size();
    for (; text.size() >= 8; text.remove_prefix(8)) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data(), 8);
      hash = (hash ^ (word | CaseBits)) * Multiplier;
    }
    if (!text.empty()) {
      std::uint64_t word = 0;
      for (const char c : text) word = word << 8 | static_cast<unsigned char>(c);
      hash = (hash ^ (word | CaseBits)) * Multiplier;
    }
    return static_cast<std::size_t>(hash ^ hash >> 32);
  }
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
inline std::string_view WithoutTrailingSeparator(std::string_view directory) {
  if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
    directory.remove_suffix(1);
  return directory;
}

// `text` as it may be shown on a console or written to the log: each byte
// 0x00-0x1F and 0x7F written as \xHH, two upper-case hex digits, and so is
// each byte of a C1 control written in UTF-8 (0xC2 then 0x80-0x9F, shown
// \xC2\xHH), so that a name, tag or path from outside cannot move the
// cursor, retitle the terminal or start a line of its own. Every other
// byte stays as it is: a single byte above 0x7F is a letter of an 8-bit
// code page, as in many names.
std::string DisplayText(std::string_view text);

// `word` in single quotes for sh: inside them sh gives no character a
// meaning, so only the quote itself needs care (close, an escaped quote,
// open again).
std::string ShSingleQuoted(std::string_view word);

// `text` without the carriage returns and line feeds at its end.
inline std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace veldro
