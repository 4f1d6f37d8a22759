#include <windows.h>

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

// A console's own code page (chcp) can differ from the OEM one, but the
// Task Scheduler's and a mailer's runs start cmd.exe with the OEM one.
std::optional<BatchCodePages> BatchCodePagesThatDiffer() {
  const BatchCodePages pages{::GetOEMCP(), ::GetACP()};
  if (pages.read == pages.passed) return std::nullopt;
  return pages;
}

}  // namespace veldro
