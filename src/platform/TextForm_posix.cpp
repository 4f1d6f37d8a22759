/*
 * Copies the text byte for byte; the result outlives the viewed buffer.
 */
#include "platform/TextForm.h"

namespace veldro {

std::string InTextForm(std::string_view text) {
  return std::string(text);
}

}  // namespace veldro
