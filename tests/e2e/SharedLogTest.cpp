// Runs that share one log at the same time: each line is written whole,
// so no line of one run breaks into a line of another.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class SharedLog : public VeldroRun {};

TEST_F(SharedLog, RunsAtOnceNeverInterleaveInsideALine) {
  if (UnderWine()) {
    // Wine writes on a handle opened for appending at the end it last saw,
    // not at the end there is, so lines of processes at once overwrite each
    // other there (wine 8: a few in a thousand) as they do not on Windows.
    GTEST_SKIP() << "wine does not append atomically across processes";
  }
  // 499 areas with long names: the Spawn Cmd line is near 20 KB, longer
  // than any stream buffer.
  const int areas = 499;
  const int together = 10;
  const int rounds = 10;
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  std::map<std::string, std::string> newFilesLines;  // every New Files line a run may write
  std::string command = "FBP AREA.DAT ";
  MakeDir("in");
  for (int i = 0; i < areas; ++i) {
    const std::string n = std::to_string(1000 + i);
    const std::string name = "A_file_area_with_a_name_of_39_chars" + n;
    cfg += "AREA /bbs/a" + n + " A" + n + "\r\n";
    records.push_back({name, "/bbs/a" + n});
    Write("in/A" + n + ".TIC", TicFileText("A" + n, n + ".zip"));
    newFilesLines["New Files in Area: A" + n + " - " + name] = name;
    command += name + " ";
  }
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);
  WriteStandIn("FBP");
  const std::string spawnCmd = "Spawn Cmd: " + command;
  ASSERT_GT(spawnCmd.size(), 16384u);

  ProgramOptions options = InDirectory(dir.path().string());
  options.environment["PATH"] = SearchPathWith(dir.path().string());
  for (int round = 0; round < rounds; ++round) {
    std::vector<RunningProgram> runs;
    runs.reserve(together);
    for (int i = 0; i < together; ++i) {
      runs.push_back(StartProgram(VELDRO_BINARY, {"-iin", "-l"}, options));
    }
    for (RunningProgram& run : runs) ASSERT_EQ(run.Finish().exitCode, 0);
  }

  // Every line is one a run writes, whole; an empty line follows each End.
  const std::string log = ReadText("VELDRO.LOG");
  std::map<std::string, int> counts;
  int lines = 0, broken = 0;
  bool afterEnd = false;
  for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = log.substr(start, end - start);
    ++lines;
    if (afterEnd) {
      afterEnd = false;
      if (line.empty()) {
        ++counts["empty"];
        continue;
      }
    }
    const std::string prefix = line.substr(0, std::min<std::size_t>(line.size(), 23));
    const std::string text = line.size() > 23 ? line.substr(23) : "";
    std::string kind;
    if (prefix.size() == 23 && prefix.compare(0, 2, "# ") == 0 &&
        IsTimeStamp(prefix.substr(2, 15)) && prefix.compare(17, 6, " VLDR ") == 0) {
      if (text == "Begin Veldro " VELDRO_VERSION) kind = "Begin";
      if (text == "Search for in" + Sep + "*.TIC.") kind = "Search";
      if (newFilesLines.count(text) != 0) kind = "New Files";
      if (text == spawnCmd) kind = "Spawn Cmd";
      if (text == "Spawn Return Code (0), errno (0)") kind = "Return Code";
      if (text == "End Veldro " VELDRO_VERSION) kind = "End";
    }
    if (kind.empty()) {
      if (++broken <= 3) ADD_FAILURE() << "line " << lines << ": " << line.substr(0, 200);
      continue;
    }
    ++counts[kind];
    afterEnd = kind == "End";
  }
  const int runs = together * rounds;
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(counts["Begin"], runs);
  EXPECT_EQ(counts["Search"], runs);
  EXPECT_EQ(counts["New Files"], runs * areas);
  EXPECT_EQ(counts["Spawn Cmd"], runs);
  EXPECT_EQ(counts["Return Code"], runs);
  EXPECT_EQ(counts["End"], runs);
  EXPECT_EQ(counts["empty"], runs);
  std::printf("%d runs, %d at once: %d log lines checked, %d broken\n", runs, together, lines,
              broken);
}

}  // namespace
}  // namespace veldro::testing
