// Passing over runs of short lines that cannot begin with a given letter,
// many bytes at a time.
#pragma once

#include <cstddef>

namespace veldro {

// How the bytes are looked at: sixteen at a time, as every processor the
// programs run on can; or thirty-two at a time, where the processor has
// the wider vectors (tested once, when the programs start to read).
enum class Vectors { Plain, Wide };

// True for `letter` (a lower-case ASCII letter) in either case, a space
// and a NUL: with the 0x20 bit set, these and only these bytes become
// `letter` or a space. A chunk that begins otherwise can begin no keyword
// that starts with `letter`.
inline bool MayStartWith(char c, char letter) {
  const auto folded = static_cast<char>(static_cast<unsigned char>(c) | 0x20);
  return folded == letter || folded == ' ';
}

// Wide where this processor has them, else Plain.
Vectors BestVectors();

// Every line that ends before the result is at most ShortLineChars long
// with its line feed.
inline constexpr std::size_t ShortLineChars = 95;

// From `lineStart`, the start of a line in bytes[0, end), the start of the
// first line not passed over: every line in between ends with a line feed,
// is at most ShortLineChars long, and begins with a byte other than
// `letter` (a lower-case ASCII letter) in either case, a space or a NUL.
// Not every such line is passed over: the bytes are looked at 128 at a
// time, and the result may stop short of a line that qualifies.
std::size_t PassOverShortLines(const char* bytes, std::size_t lineStart, std::size_t end,
                               char letter);
std::size_t PassOverShortLines(const char* bytes, std::size_t lineStart, std::size_t end,
                               char letter, Vectors vectors);

}  // namespace veldro
