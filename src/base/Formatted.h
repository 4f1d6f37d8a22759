// Text that a printf format makes of its values, made whole before it is
// written or shown: the one place a format is filled in.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#if defined(__GNUC__)
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue) \
  __attribute__((format(printf, formatIndex, firstValue)))
#else
#define VELDRO_PRINTF_FORMAT(formatIndex, firstValue)
#endif

namespace veldro {

// `prefix` as it is, then what `format` makes of `values`. Most texts fit
// the buffer inside; a longer one (a long Spawn Cmd line) takes one
// allocation. A format the C library cannot fill in gives no text.
class FormattedText {
 public:
  FormattedText(std::string_view prefix, const char* format, std::va_list values);
  FormattedText(const FormattedText&) = delete;
  FormattedText& operator=(const FormattedText&) = delete;
  std::string_view Text() const { return text_; }

 private:
  char small_[512];
  std::string large_;
  std::string_view text_;
};

}  // namespace veldro
