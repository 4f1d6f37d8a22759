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
    if (maxChars > buffer_.size()) maxChars = buffer_.size();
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
      // Most files hold no NUL at all: look for one only where the read found one.
      const void* nul = start_ > firstNul_ ? std::memchr(begin, '\0', length) : nullptr;
      chunk = std::string_view(
          begin, nul == nullptr ? length
                                : static_cast<std::size_t>(static_cast<const char*>(nul) - begin));
      return true;
    }
  }

 private:
  // Too little is buffered to tell where the chunk ends: move what is left
  // to the front and read on.
  void Refill(std::size_t available) {
    if (available > 0) std::memmove(buffer_.data(), buffer_.data() + start_, available);
    start_ = 0;
    end_ = available;
    const long got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
      atEnd_ = true;
    } else {
      end_ += static_cast<std::size_t>(got);
    }
    const void* nul = std::memchr(buffer_.data(), '\0', end_);
    firstNul_ = nul == nullptr
                    ? end_
                    : static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
  }

  Source& source_;
  std::array<char, 16384> buffer_;
  std::size_t start_ = 0;     // the first byte not yet delivered
  std::size_t end_ = 0;       // one past the last byte read
  std::size_t firstNul_ = 0;  // the first NUL in the buffer, or end_ when none
  bool atEnd_ = false;
};

}  // namespace veldro
