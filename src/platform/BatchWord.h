// One word of the batch file's command line, written for the interpreter
// that runs the file: sh on POSIX, cmd.exe on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veldro {

// `word` as the interpreter must read it to run it as this one word, the
// same the program gets in spawn mode; none when it cannot be written so.
//
// POSIX (sh): a word made only of A-Z a-z 0-9 _ @ % + = : , . / - stays
// bare; any other word, the empty one too, is single-quoted, with each '
// written as '\''.
//
//   word                    written
//   Games                   Games
//   /bbs/max/AREA.DAT       /bbs/max/AREA.DAT
//   100%_a+b=c:d,e@f        100%_a+b=c:d,e@f
//   My  Files               'My  Files'
//   Games&Fun               'Games&Fun'
//   It's | $(touch x)       'It'\''s | $(touch x)'
//   a;b>c                   'a;b>c'
//   (empty)                 ''
//
// Windows (cmd.exe): a word with a " or a control byte cannot be written
// safely (none). Every % is doubled, since a batch file expands %...% in
// and out of quotes. A word with a blank or & | < > ^ ( ) ! , ; = is
// double-quoted (cmd.exe splits a batch program's parameters at , ; =),
// and the backslashes that end it are doubled, so that the C runtime does
// not read the closing quote as part of the word.
//
//   word                    written
//   Games                   Games
//   C:\MAX\AREA.DAT         C:\MAX\AREA.DAT
//   My  Files               "My  Files"
//   Games&echo x>PWN.txt    "Games&echo x>PWN.txt"
//   100%                    100%%
//   50% off                 "50%% off"
//   C:\My BBS\              "C:\My BBS\\"
//   a^b                     "a^b"
//   Com,ma                  "Com,ma"
//   say "hi"                (none)
//   tab<TAB>here            (none)
//   (empty)                 ""
std::optional<std::string> BatchWord(std::string_view word);

// The program word, the first of the line: written as BatchWord writes it,
// and on POSIX single-quoted as well when sh would read it as something
// else than a command's name: a word that holds '=' (an assignment) or is
// one of sh's reserved words (if, then, do, ...).
//
//   word        written (POSIX)
//   ./FBP       ./FBP
//   if          'if'
//   A=B         'A=B'
std::optional<std::string> BatchProgramWord(std::string_view word);

// The code pages a batch file's words pass through on their way to the
// program, where they differ: cmd.exe reads the file in the OEM code page
// (GetOEMCP) and the program gets its words in the ANSI one (GetACP), so a
// byte above 127 arrives as another byte than spawn mode gives. None where
// the bytes arrive as written: POSIX, or a Windows whose two pages are one.
struct BatchCodePages {
  unsigned read = 0;    // cmd.exe reads the batch file in it
  unsigned passed = 0;  // the program gets its words in it
};
std::optional<BatchCodePages> BatchCodePagesThatDiffer();

}  // namespace veldro
