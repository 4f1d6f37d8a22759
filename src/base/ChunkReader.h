// Reading text in chunks of at most a given number of characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace veldro {

// Reads a file in chunks of at most a given number of characters: up to and
// including a line feed, that many characters, or the end of the file,
// whichever comes first. A chunk's text ends at a NUL byte, as a C string's
// would. A read error ends the file as its end would. `Source` has
// `long Read(char*, std::size_t)`, answering 0 at the end and -1 on error:
// a ReadOnlyFile, or bytes in memory.
template <typename Source>
class ChunkReader {
 public:
  explicit ChunkReader(Source& source) : source_(source) {}
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // False at the end of the file. The chunk stays valid until the next call.
  bool Next(std::size_t maxChars, std::string_view& chunk) {
    if (maxChars > Block) maxChars = Block;
    for (;;) {
      const std::size_t available = end_ - start_;
      const std::size_t window = available < maxChars ? available : maxChars;
      const char* begin = buffer_.data() + start_;
      const void* lineFeed = window == 0 ? nullptr : std::memchr(begin, '\n', window);
      std::size_t length = 0;
      if (lineFeed != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) + 1;
      } else if (window > 0 && (window == maxChars || atEnd_)) {
        length = window;
      } else if (atEnd_) {
        return false;
      } else {
        Refill(available);
        continue;
      }
      start_ += length;
      atLineStart_ = lineFeed != nullptr;
      const void* nul = std::memchr(begin, '\0', length);
      chunk = std::string_view(
          begin, nul == nullptr ? length
                                : static_cast<std::size_t>(static_cast<const char*>(nul) - begin));
      return true;
    }
  }

  // The next chunk that begins with `letter` in either case, with a space or
  // with a NUL; `letter` is a lower-case ASCII letter. Any other chunk's
  // first word is a word that begins with some other byte, so those chunks
  // are passed over: whole short lines at a time, where lines are short.
  bool NextThatMayStartWith(std::size_t maxChars, char letter, std::string_view& chunk) {
    for (;;) {
      PassOverLines(maxChars, letter);
      if (!Next(maxChars, chunk)) return false;
      if (chunk.empty() || MayStartWith(chunk.front(), letter)) return true;
    }
  }

 private:
  // Each block is read to buffer_[Margin], aligned to a cache line, where
  // the kernel copies fastest; the start of a chunk that the block before
  // cut moves to just before it.
  static constexpr std::size_t Margin = 128;
  static constexpr std::size_t Block = std::size_t{128} * 1024;
  // Lines are looked at this many bytes at a time.
  static constexpr std::size_t Stretch = 32;
  // A line of more non-line-feed bytes than this spans two whole stretches,
  // so a line that spans none is at most this long with its line feed.
  static constexpr std::size_t ShortLine = 3 * Stretch - 1;

  // True for `letter` in either case, a space and a NUL: with the 0x20 bit
  // set, these and only these bytes become `letter` or a space.
  static bool MayStartWith(char c, char letter) {
    const auto folded = static_cast<char>(static_cast<unsigned char>(c) | 0x20);
    return folded == letter || folded == ' ';
  }

  // What four stretches hold, as bits: bit k for a line feed in stretch k,
  // LineStartSeen for a line feed followed by a byte that may start with
  // `letter`; the byte after them is read too. One plain loop over a fixed
  // length, which the compiler does sixteen bytes at a time and gathers once.
  static constexpr std::size_t Stretches = 4;
  static constexpr unsigned LineStartSeen = 1u << Stretches;
  static unsigned Seen(const char* bytes, char letter) {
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

  // Moves the start over whole lines, each one chunk long and beginning with
  // a byte that may not start with `letter`, four stretches at a time. The
  // stretches passed over hold no such line start, and no two of them in a
  // row lack a line feed, so every line in them is at most ShortLine long:
  // each is one chunk. The start then goes back to the start of the line
  // that the last stretch passed over cut.
  void PassOverLines(std::size_t maxChars, char letter) {
    if (!atLineStart_ || maxChars < ShortLine || start_ == end_) return;
    const std::size_t lineStart = start_;
    if (MayStartWith(buffer_[lineStart], letter)) return;
    std::size_t at = lineStart;
    unsigned lastHadLineFeed = 1;
    while (at + Stretches * Stretch < end_) {
      const unsigned seen = Seen(buffer_.data() + at, letter);
      // A bit for each stretch that holds a line feed, the one before first.
      const unsigned lineFeeds = lastHadLineFeed | (seen & (LineStartSeen - 1)) << 1;
      const unsigned lacking = ~lineFeeds & ((LineStartSeen << 1) - 1);
      if ((seen & LineStartSeen) != 0 || (lacking & lacking >> 1) != 0) break;
      lastHadLineFeed = (seen >> (Stretches - 1)) & 1;
      at += Stretches * Stretch;
    }
    while (at > lineStart && buffer_[at - 1] != '\n') --at;
    start_ = at;
  }

  // Too little is buffered to tell where the chunk ends: move what is left
  // to just before the block and read on.
  void Refill(std::size_t available) {
    const std::size_t keep = available < Margin ? available : 0;
    if (keep == 0 && available > 0) {
      // A chunk longer than the margin: kept at the front, read on after it.
      std::memmove(buffer_.data(), buffer_.data() + start_, available);
      start_ = 0;
    } else {
      if (keep > 0) std::memmove(buffer_.data() + Margin - keep, buffer_.data() + start_, keep);
      start_ = Margin - keep;
    }
    end_ = start_ + available;
    const long got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
      atEnd_ = true;
    } else {
      end_ += static_cast<std::size_t>(got);
    }
  }

  alignas(64) std::array<char, Margin + Block> buffer_;
  Source& source_;
  std::size_t start_ = Margin;  // the first byte not yet delivered
  std::size_t end_ = Margin;    // one past the last byte read
  bool atEnd_ = false;
  bool atLineStart_ = true;  // start_ is the start of a line, not a long line's next chunk
};

}  // namespace veldro
