// The end-to-end fixture: the real VELDRO binary run in a scratch directory
// that the test fills with its own TIC.CFG, AREA.DAT and .TIC files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "RunProgram.h"
#include "Scratch.h"
#include "areadat/AreaDatWriter.h"
#include "core/Version.h"

namespace veldro::testing {

inline const std::string Banner = "VELDRO " VELDRO_VERSION
                                  " - TICK to Maximus FB Interface.\n"
                                  "Bound for DOS and OS/2\n"
                                  "Copyright (C) 2026 The VELDRO Authors\n\n";

inline const std::string Usage =
    "Usage: VELDRO -a[area.dat] -b[batchfilename] -f[fb.exe] -i[.tics]\n"
    "              -l[LogFileName] -t[tic.cf]\n\n"
    "        -a    Complete Path and FileName of Area.Dat\n"
    "        -b    Path/Name of BatchFile to create.\n"
    "              If this is not specified, VELDRO will execute FB.EXE internally.\n"
    "        -f    Complete Path and FileName to FB.EXE\n"
    "        -i    Path to incoming .tic's\n"
    "        -l    Create a log file showing activity. Default VELDRO.LOG\n"
    "        -t    Complete Path and FileName to TIC.CFG\n";

class VeldroRun : public ::testing::Test {
 protected:
  ScratchDir dir;

  ProgramResult Run(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    options.workingDirectory = dir.path().string();
    // The stand-in file-base programs live in the scratch directory.
    options.environment["PATH"] = SearchPathWith(dir.path().string());
    return RunProgram(VELDRO_BINARY, arguments, options);
  }

  std::string Path(const std::string& name) const { return dir / name; }
  void Write(const std::string& name, const std::string& bytes) { WriteFile(dir / name, bytes); }
  std::string Read(const std::string& name) const { return ReadFile(dir / name); }
  // A text file VELDRO wrote (log, batch file), its line ends in "\n" form.
  std::string ReadText(const std::string& name) const { return TextLines(Read(name), FileLineEnd); }
  std::string Log(const std::string& name = "VELDRO.LOG") const {
    return MaskTimeStamps(ReadText(name));
  }

  void WriteAreaDat(const std::vector<tools::AreaDatRecordText>& records,
                    std::uint16_t recordLength = tools::DefaultRecordLength,
                    const std::string& name = "AREA.DAT") {
    WriteFile(dir / name, tools::BuildAreaDat(records, recordLength));
  }

  void MakeDir(const std::string& name) { std::filesystem::create_directories(dir.path() / name); }

  // The lines of a file the stand-in wrote: one argument on each.
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> lines;
    const std::string text = Read(name);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // A setup whose areas bear these names, each paired and marked by a .TIC
  // file in "in": TIC.CFG lists them last to first, so the command sorts them.
  void MarkAreasNamed(const std::vector<std::string>& names,
                      const std::string& areaDat = "AREA.DAT") {
    std::string cfg;
    std::vector<tools::AreaDatRecordText> records;
    MakeDir("in");
    for (std::size_t i = names.size(); i-- > 0;) {
      const std::string tag = "A" + std::to_string(i);
      cfg += "AREA /bbs/" + tag + " " + tag + "\r\n";
      records.push_back({names[i], "/bbs/" + tag});
      Write("in/" + tag + ".TIC", TicFileText(tag, tag + ".zip"));
    }
    Write("TIC.CFG", cfg);
    WriteAreaDat(records, tools::DefaultRecordLength, areaDat);
  }

  // One echo GAMES on one area Games, and one .TIC file for it in "in".
  void WriteOneMarkedArea() {
    Write("TIC.CFG", "AREA /bbs/games GAMES\r\n");
    WriteAreaDat({{"Games", "/bbs/games"}});
    MakeDir("in");
    Write("in/G.TIC", TicFileText("GAMES", "g.zip"));
  }

  // Removes a file; a program that just ended may hold its own file a
  // moment longer on Windows, so a refusal is tried again for a while.
  void Remove(const std::string& name) {
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (std::filesystem::remove(dir.path() / name, error) || !error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "cannot remove " << name << ": " << error.message();
  }

  // A stand-in file-base program named `name` (".exe" added on Windows):
  // it writes each argument it got on a line of its own to ARGS and its
  // file name to RAN, beside itself, says so on standard output, and exits
  // with `code`.
  void WriteStandIn(const std::string& name, int code = 0) {
    const std::filesystem::path target = dir.path() / (name + ExeSuffix);
    std::filesystem::copy_file(BuildPath(STANDIN_BINARY), target,
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path exitFile = target.parent_path() / "EXIT";
    if (code != 0) {
      WriteFile(exitFile.string(), std::to_string(code));
    } else {
      std::filesystem::remove(exitFile);
    }
  }
};

}  // namespace veldro::testing
