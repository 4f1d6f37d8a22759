// How a text file holds its lines on this platform: what WriteAll, and so
// AppendFile and ReplaceWhole, store for each "\n" of the text they write.
#pragma once

#include <string>
#include <string_view>

namespace veldro {

// `text` as the file holds it once written: each "\n" stays "\n" on POSIX
// and becomes "\r\n" on Windows.
std::string InTextForm(std::string_view text);

}  // namespace veldro
