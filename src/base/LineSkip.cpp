#include "base/LineSkip.h"

namespace veldro {
namespace {

// Lines are looked at in stretches of this many bytes, four at a time.
constexpr std::size_t Stretch = 32;
constexpr std::size_t Stretches = 4;
// A line of more non-line-feed bytes than this spans two whole stretches,
// so a line that spans none is at most this long with its line feed.
static_assert(ShortLineChars == 3 * Stretch - 1);

// What four stretches hold, as bits: bit k for a line feed in stretch k,
// LineStartSeen for a line feed followed by a byte that may start with
// `letter`; the byte after them is read too. One plain loop over a fixed
// length, which the compiler does a whole vector at a time and gathers
// once.
constexpr unsigned LineStartSeen = 1u << Stretches;

[[gnu::always_inline]] inline unsigned Seen(const char* bytes, char letter) {
  const auto folded = static_cast<unsigned char>(letter);
  const auto lineFeedAt = [bytes](std::size_t i) {
    return static_cast<unsigned char>(bytes[i] == '\n');
  };
  const auto lineStartAt = [bytes, folded](std::size_t i) {
    const auto next = static_cast<unsigned char>(static_cast<unsigned char>(bytes[i + 1]) | 0x20);
    return static_cast<unsigned char>((bytes[i] == '\n') & ((next == folded) | (next == ' ')));
  };
  unsigned char seen = 0;
  for (std::size_t i = 0; i < Stretch; ++i) {
    const auto lineStart =
        static_cast<unsigned char>(lineStartAt(i) | lineStartAt(i + Stretch) |
                                   lineStartAt(i + 2 * Stretch) | lineStartAt(i + 3 * Stretch));
    seen |= static_cast<unsigned char>(lineFeedAt(i) | lineFeedAt(i + Stretch) << 1 |
                                       lineFeedAt(i + 2 * Stretch) << 2 |
                                       lineFeedAt(i + 3 * Stretch) << 3 | lineStart << Stretches);
  }
  return seen;
}

// Four stretches at a time: the stretches passed over hold no line start
// that may begin with `letter`, and no two of them in a row lack a line
// feed, so every line in them is at most ShortLineChars long. The result
// then goes back to the start of the line that the last stretch cut.
[[gnu::always_inline]] inline std::size_t PassOver(const char* bytes, std::size_t lineStart,
                                                   std::size_t end, char letter) {
  if (lineStart >= end || MayStartWith(bytes[lineStart], letter)) return lineStart;
  std::size_t at = lineStart;
  unsigned lastHadLineFeed = 1;
  while (at + Stretches * Stretch < end) {
    const unsigned seen = Seen(bytes + at, letter);
    // A bit for each stretch that holds a line feed, the one before first.
    const unsigned lineFeeds = lastHadLineFeed | (seen & (LineStartSeen - 1)) << 1;
    const unsigned lacking = ~lineFeeds & ((LineStartSeen << 1) - 1);
    if ((seen & LineStartSeen) != 0 || (lacking & lacking >> 1) != 0) break;
    lastHadLineFeed = (seen >> (Stretches - 1)) & 1;
    at += Stretches * Stretch;
  }
  while (at > lineStart && bytes[at - 1] != '\n') --at;
  return at;
}

std::size_t PassOverPlain(const char* bytes, std::size_t lineStart, std::size_t end, char letter) {
  return PassOver(bytes, lineStart, end, letter);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELDRO_WIDE_VECTORS 1
// The same loop, which the compiler does thirty-two bytes at a time here.
// It keeps every vector in a register: a 64-bit Windows stack is aligned
// for sixteen bytes only, and one spilled there would be misaligned.
[[gnu::target("avx2")]] std::size_t PassOverWide(const char* bytes, std::size_t lineStart,
                                                 std::size_t end, char letter) {
  return PassOver(bytes, lineStart, end, letter);
}
#endif

}  // namespace

Vectors BestVectors() {
#ifdef VELDRO_WIDE_VECTORS
  static const Vectors best = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? Vectors::Wide : Vectors::Plain;
  }();
  return best;
#else
  return Vectors::Plain;
#endif
}

std::size_t PassOverShortLines(const char* bytes, std::size_t lineStart, std::size_t end,
                               char letter, Vectors vectors) {
#ifdef VELDRO_WIDE_VECTORS
  // Wide only where the processor has them, whatever the caller asks.
  if (vectors == Vectors::Wide && BestVectors() == Vectors::Wide) {
    return PassOverWide(bytes, lineStart, end, letter);
  }
#else
  static_cast<void>(vectors);
#endif
  return PassOverPlain(bytes, lineStart, end, letter);
}

std::size_t PassOverShortLines(const char* bytes, std::size_t lineStart, std::size_t end,
                               char letter) {
  return PassOverShortLines(bytes, lineStart, end, letter, BestVectors());
}

}  // namespace veldro
