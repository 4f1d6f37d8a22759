// The report as one JSON document, for a monitoring check or a provisioning
// tool: the same facts and the same findings as the text, from the same
// Report value. veldro-check(1) gives its shape; docs/veldro-check.schema.json
// is that shape as a JSON Schema.
//
// Text from the data (names, tags, paths, the predicted output) is bytes,
// not UTF-8: each byte is one character of the string, 0x80-0xFF being
// U+0080-U+00FF, so that no byte is lost and a reader gets each one back by
// encoding the string as Latin-1. The document itself is ASCII, every other
// character written as \uXXXX.
#pragma once

#include <string>

#include "check/Report.h"

namespace veldro {

// The document's version: it grows only by new members; a member that
// changes meaning or goes makes a new version.
inline constexpr int JsonFormatVersion = 1;

std::string RenderJson(const Report& report);

}  // namespace veldro
