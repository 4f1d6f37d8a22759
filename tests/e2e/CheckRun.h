// The end-to-end fixture of veldro-check: the real program run in a scratch
// directory that the test fills, as VeldroRun does for VELDRO.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "VeldroRun.h"
#include "check/Report.h"

namespace veldro::testing {

class CheckRun : public VeldroRun {
 protected:
  // With the scratch directory first on PATH, or `searchPath` first.
  ProgramResult Check(const std::vector<std::string>& arguments,
                      const std::string& searchPath = "") {
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    options.environment["PATH"] =
        SearchPathWith(searchPath.empty() ? dir.path().string() : searchPath);
    return RunProgram(VELDRO_CHECK_BINARY, arguments, options);
  }

  // One echo GAMES hatched into `echoDir`, one file area Games at
  // `areaPath`, one .TIC file for GAMES in in/, and the file-base program
  // FBP that a batch file's script finds on PATH.
  void OneEcho(const std::string& echoDir, const std::string& areaPath) {
    Write("TIC.CFG", "AREA " + echoDir + " GAMES Games and patches\r\n");
    WriteAreaDat({{"Games", areaPath}});
    MakeDir("in");
    Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
    WriteStandIn("FBP");
  }

  // The setups name directories under /bbs and /srv, and the report tells
  // which of them are on disk. OffHost spells each as a folder of the
  // scratch directory with as many characters ("/bbs/" as "_bbs/"), so the
  // report never reads the host's, and wraps as it does for the spelling
  // shown; OnHost turns such a report back into that spelling.
  static std::string OffHost(const std::string& text) { return Respelled(text, true); }
  static std::string OnHost(const std::string& text) { return Respelled(text, false); }

  // The demo setup with its AREA.DAT, off the host as above.
  void CopyDemo() {
    std::filesystem::copy(BuildPath(VELDRO_SOURCE_DIR "/examples/demo"), dir.path(),
                          std::filesystem::copy_options::recursive);
    Write("TIC.CFG", OffHost(Read("TIC.CFG")));
    Write("areas.txt", OffHost(Read("areas.txt")));
    ASSERT_EQ(
        RunProgram(MKAREADAT_BINARY, {"areas.txt", "AREA.DAT"}, InDirectory(dir.path().string()))
            .exitCode,
        0);
  }

  // One part of the report: its title line up to the empty line after it,
  // or "<no part ...>" when the report has none.
  static std::string Part(const std::string& report, const std::string& title) {
    const std::size_t start =
        report.compare(0, title.size(), title) == 0 ? 0 : report.find("\n" + title);
    if (start == std::string::npos) return "<no part " + title + ">";
    const std::size_t from = start == 0 ? 0 : start + 1;
    const std::size_t end = report.find("\n\n", from);
    return report.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
  }

  // The report wraps its lines at blanks, so where a line that holds a
  // scratch path breaks depends on the path's length. The full path of this
  // folder of the scratch directory has FixedLength characters on every
  // machine, so that an expected text holding it is written out once. Its
  // name, made on the first call.
  static constexpr std::size_t FixedLength = 56;
  std::string FixedFolder() {
    const std::size_t base = dir.path().string().size() + 1;
    if (base >= FixedLength) {
      ADD_FAILURE() << "the scratch directory's path is too long for a folder of " << FixedLength
                    << " characters: " << dir.path().string();
      return "f";
    }
    std::string name(FixedLength - base, 'f');
    MakeDir(name);
    return name;
  }

  // The report's text with its line breaks and indents as single blanks.
  static std::string Words(const std::string& text) {
    std::string words;
    for (const char c : text) {
      const char blank = c == '\n' ? ' ' : c;
      if (blank != ' ' || words.empty() || words.back() != ' ') words += blank;
    }
    return words;
  }

  // `expected` is written out for the names of users and groups that
  // Debian gives (root's group, user nobody), each paired in `names` with
  // the name this machine gives. Where they are the same, the texts are
  // compared whole; where a name differs, it moves the line breaks, and
  // the words are compared, each name as this machine gives it.
  static void ExpectNamed(const std::string& actual, std::string expected,
                          const std::vector<std::pair<std::string, std::string>>& names,
                          const std::string& what = "") {
    bool same = true;
    for (const auto& [debian, here] : names) {
      if (debian == here) continue;
      same = false;
      for (std::size_t at = expected.find(debian); at != std::string::npos;
           at = expected.find(debian, at + here.size())) {
        expected.replace(at, debian.size(), here);
      }
    }
    if (same) {
      EXPECT_EQ(actual, expected) << what;
    } else {
      EXPECT_EQ(Words(actual), Words(expected)) << what;
    }
  }

  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  // Each "fix: " of the printed report, its wrapped lines joined again: the
  // report breaks a line at a single blank and indents the rest by two.
  static std::vector<std::string> Fixes(const std::string& report) {
    std::vector<std::string> fixes;
    const std::vector<std::string> lines = SplitLines(report);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t at = lines[i].find("fix: ");
      if (at == std::string::npos || lines[i].find_first_not_of(' ') != at) continue;
      std::string fix = lines[i].substr(at + 5);
      const std::string more(at + 2, ' ');
      while (i + 1 < lines.size() && lines[i + 1].size() > more.size() &&
             lines[i + 1].compare(0, more.size(), more) == 0 && lines[i + 1][more.size()] != ' ') {
        fix += " " + lines[++i].substr(more.size());
      }
      fixes.push_back(fix);
    }
    return fixes;
  }

  // The last line of the report.
  static std::string LastLine(const std::string& report) {
    const std::size_t end = report.size() > 0 ? report.size() - 1 : 0;
    const std::size_t start = report.rfind('\n', end > 0 ? end - 1 : 0);
    return report.substr(start == std::string::npos ? 0 : start + 1);
  }

 private:
  static std::string Respelled(std::string text, bool offHost) {
    for (const std::string root : {"bbs", "BBS", "srv"}) {
      for (const char separator : {'/', '\\'}) {
        const std::string host = separator + root + separator;
        const std::string scratch = "_" + root + separator;
        const std::string& from = offHost ? host : scratch;
        const std::string& to = offHost ? scratch : host;
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
          text.replace(at, from.size(), to);
        }
      }
    }
    return text;
  }
};

}  // namespace veldro::testing
