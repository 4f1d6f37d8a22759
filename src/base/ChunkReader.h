// Reading text in chunks of at most a given number of characters.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/LineSkip.h"

namespace veldro {

// Whether the line `chunk` belongs to goes on in the next chunk: the chunk
// is a full one of `maxChars` without its line feed. A shorter one ends its
// line, at the end of the file or at a NUL that cut it short.
inline bool ContinuesItsLine(std::string_view chunk, std::size_t maxChars) {
  return maxChars > 0 && chunk.size() == maxChars && chunk.back() != '\n';
}

// Reads a file in chunks of at most a given number of characters: up to and
// including a line feed, that many characters, or the end of the file,
// whichever comes first. A chunk's text ends at a NUL byte, as a C string's
// would. `Source` has `long Read(char*, std::size_t)`, answering 0 at the
// end and -1 with errno set on error: a ByteSource, or a ReadOnlyFile. A
// read error is no end: Next answers false, Failed() tells it from the end,
// and the chunk the error cut short is not delivered.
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
      } else if (window > 0 && (window == maxChars || (atEnd_ && error_ == 0))) {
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

  // Whether reading ended at a read error, and which (an errno value).
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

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

  // Moves the start over whole lines, each one chunk long and beginning with
  // a byte that may not start with `letter`.
  void PassOverLines(std::size_t maxChars, char letter) {
    if (!atLineStart_ || maxChars < ShortLineChars) return;
    start_ = PassOverShortLines(buffer_.data(), start_, end_, letter);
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
    if (got < 0) {
      atEnd_ = true;
      error_ = errno != 0 ? errno : EIO;
    } else if (got == 0) {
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
  int error_ = 0;            // the read error that ended reading, else 0
  bool atLineStart_ = true;  // start_ is the start of a line, not a long line's next chunk
};

}  // namespace veldro
