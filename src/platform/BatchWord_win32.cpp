#include <string_view>

#include "platform/BatchWord.h"

namespace veldro {

std::optional<std::string> BatchWord(std::string_view word) {
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    // cmd.exe's quotes cannot hold a quote, and a control byte may end the line.
    if (c == '"' || byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  std::string written;
  for (const char c : word) {
    written += c;
    if (c == '%') written += '%';
  }
  // cmd.exe also splits a batch program's parameters at , ; and =.
  if (!word.empty() && word.find_first_of(" &|<>^()!,;=") == std::string_view::npos) return written;
  std::size_t backslashes = 0;
  while (backslashes < written.size() && written[written.size() - 1 - backslashes] == '\\') {
    ++backslashes;
  }
  written.append(backslashes, '\\');
  return "\"" + written + "\"";
}

std::optional<std::string> BatchProgramWord(std::string_view word) {
  return BatchWord(word);
}

}  // namespace veldro
