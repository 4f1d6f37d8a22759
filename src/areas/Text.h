// Case rules, word splitting and chunked line reading shared by the readers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace veldro {

inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Byte by byte after folding ASCII A-Z to a-z; bytes compare unsigned.
int CompareIgnoringCase(std::string_view left, std::string_view right);
inline bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && CompareIgnoringCase(left, right) == 0;
}

// ASCII a-z to A-Z; every other byte unchanged.
void UpperCase(std::string& text);

// Splits the next word off `rest`: leading delimiters are skipped, the word
// ends at the next delimiter, and `rest` continues after that delimiter.
// Returns an empty view when no word is left.
std::string_view SplitWord(std::string_view& rest, std::string_view delimiters);

// Removes one trailing '\' or '/', the two ways a directory is written with
// its separator, and upper-cases the rest: the form in which directories pair.
void NormaliseDirectory(std::string& directory);

// Reads the next chunk of at most `maxChars` characters: up to and including
// a line feed, `maxChars` characters, or the end of the file, whichever comes
// first. The chunk's text ends at a NUL byte. False at the end of the file or
// on a read error.
bool ReadNextChunk(std::FILE* stream, char* buffer, int maxChars, std::string_view& chunk);

}  // namespace veldro
