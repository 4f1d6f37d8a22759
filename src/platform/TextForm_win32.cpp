#include "platform/TextForm.h"

namespace veldro {

std::string InTextForm(std::string_view text) {
  // Windows text files end their lines in "\r\n".
  std::string stored;
  stored.reserve(text.size() + 16);
  for (const char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

}  // namespace veldro
