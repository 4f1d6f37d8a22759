#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AreaTables.h"
#include "update/DispatchUpdate.h"

namespace veldro {
namespace {

struct Area {
  std::string tag;
  std::string name;
  int marked;
};

UpdateCommand CommandFor(const std::vector<Area>& areas, const RunSettings& settings) {
  AllocateAreaInfo();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    AreaInfo[i]->tag = areas[i].tag;
    AreaInfo[i]->name = areas[i].name;
    AreaInfo[i]->hasNewFiles = static_cast<std::int16_t>(areas[i].marked);
  }
  areaCount = static_cast<int>(areas.size());
  return BuildUpdateCommand(settings);
}

RunSettings Defaults() {
  RunSettings settings;
  settings.fileBaseProgram = "FBP";
  settings.areaDatPath = "AREA.DAT";
  return settings;
}

TEST(UpdateCommand, MarkedNamesInCaseInsensitiveOrderWithTrailingSpace) {
  const UpdateCommand command = CommandFor({{"U", "UTIL", 1},
                                            {"X", "unmarked", 0},
                                            {"G", "Gamma", 1},
                                            {"B", "beta", 1},
                                            {"_", "_first", 0}},
                                           Defaults());
  EXPECT_EQ(command.programPart, "FBP");
  EXPECT_EQ(command.argumentPart, "AREA.DAT beta Gamma UTIL ");
  EXPECT_EQ(command.words, (std::vector<std::string>{"AREA.DAT", "beta", "Gamma", "UTIL"}));
  EXPECT_EQ(AreaInfo[0]->name, "_first");  // the table itself is left sorted
}

// The text shows the command as a command tail would hold it; the words are
// what the program gets: each name whole, an empty one left out.
TEST(UpdateCommand, WordsKeepBlanksWholeAndLeaveOutAnEmptyName) {
  RunSettings settings = Defaults();
  settings.areaDatPath = "/srv/my bbs/AREA.DAT";
  const UpdateCommand command =
      CommandFor({{"M", "My  Files", 1}, {"E", "", 1}, {"T", " Trailing ", 1}}, settings);
  EXPECT_EQ(command.argumentPart, "/srv/my bbs/AREA.DAT   Trailing  My  Files ");
  EXPECT_EQ(command.words,
            (std::vector<std::string>{"/srv/my bbs/AREA.DAT", " Trailing ", "My  Files"}));
}

TEST(UpdateCommand, NothingMarkedIsEmpty) {
  const UpdateCommand command = CommandFor({{"U", "UTIL", 0}}, Defaults());
  EXPECT_TRUE(command.empty());
  EXPECT_EQ(command.argumentPart, "");
  EXPECT_TRUE(command.words.empty());
}

TEST(UpdateCommand, ProgramWithSpacesStaysWholeAndNamesAreNotCapped) {
  RunSettings settings = Defaults();
  settings.fileBaseProgram = "/opt/my bbs/fb";
  std::vector<Area> areas;
  std::string expected = "AREA.DAT ";
  for (int i = 0; i < 60; ++i) {
    const std::string name = "Area_number_" + std::to_string(100 + i) + "_with_a_long_name";
    areas.push_back({"T" + std::to_string(i), name, 1});
    expected += name + " ";
  }
  const UpdateCommand command = CommandFor(areas, settings);
  EXPECT_EQ(command.programPart, "/opt/my bbs/fb");
  EXPECT_EQ(command.argumentPart, expected);
}

}  // namespace
}  // namespace veldro
