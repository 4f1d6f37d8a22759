#include <string_view>

#include "platform/BatchWord.h"
#include "platform/ProgramSearch_win32.h"

namespace veldro {

std::optional<std::string> BatchWord(std::string_view word) {
  for (const char c : word) {
    // cmd.exe's quotes cannot hold a quote, and a control byte may end the line.
    if (c == '"' || IsControlByte(c)) return std::nullopt;
  }
  std::string written;
  for (const char c : word) {
    written += c;
    if (c == '%') written += '%';
  }
  const bool bare = !word.empty() && word.find(' ') == std::string_view::npos &&
                    word.find_first_of(CommandInterpreterSyntax) == std::string_view::npos &&
                    word.find_first_of(ParameterSeparators) == std::string_view::npos;
  if (bare) return written;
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
