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

AreaTables TablesOf(const std::vector<Area>& areas) {
  AreaTables tables;
  AllocateAreaInfo(tables);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    tables.areaInfo[i]->tag = areas[i].tag;
    tables.areaInfo[i]->name = areas[i].name;
    tables.areaInfo[i]->hasNewFiles = static_cast<std::int16_t>(areas[i].marked);
  }
  tables.areaCount = static_cast<int>(areas.size());
  return tables;
}

UpdateCommand CommandFor(const std::vector<Area>& areas, const RunSettings& settings) {
  const AreaTables tables = TablesOf(areas);
  return PlanUpdate(settings, tables).command;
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
}

// The plan names the areas in the command's order, equal names in TIC.CFG
// order, and leaves the table as it was, so that what the scan marked keeps
// its place for whoever reads it next.
TEST(UpdatePlan, NewFilesInNameOrderEqualNamesInTableOrderTableUntouched) {
  const AreaTables tables = TablesOf({{"U", "UTIL", 1},
                                      {"G2", "games", 1},
                                      {"X", "unmarked", 0},
                                      {"G1", "Games", 1},
                                      {"G3", "GAMES", 1}});
  const UpdatePlan plan = PlanUpdate(Defaults(), tables);
  std::vector<std::string> marked;
  for (const MarkedArea& area : plan.marked) marked.push_back(area.tag + "=" + area.name);
  EXPECT_EQ(marked, (std::vector<std::string>{"G2=games", "G1=Games", "G3=GAMES", "U=UTIL"}));
  EXPECT_EQ(tables.areaInfo[0]->tag, "U");
  EXPECT_EQ(tables.areaInfo[4]->tag, "G3");
  EXPECT_FALSE(plan.batchText.has_value());  // spawn mode has no batch file

  // Enough areas of one name for the sort not to be an insertion sort.
  std::vector<Area> many;
  std::vector<std::string> inOrder;
  for (int i = 0; i < 100; ++i) {
    const std::string tag = "T" + std::to_string(i);
    many.push_back({tag, i % 3 == 0 ? "Same" : i % 3 == 1 ? "SAME" : "same", 1});
    inOrder.push_back(tag);
  }
  many.push_back({"A", "Alpha", 1});
  inOrder.insert(inOrder.begin(), "A");
  std::vector<std::string> tags;
  for (const MarkedArea& area : PlanUpdate(Defaults(), TablesOf(many)).marked) {
    tags.push_back(area.tag);
  }
  EXPECT_EQ(tags, inOrder);
}

// The text shows the command as a command tail would hold it; the words are
// what the program gets: each name whole, an empty one left out.
// (An area without a name never gets here: loading leaves it out.)
TEST(UpdateCommand, WordsKeepBlanksWhole) {
  RunSettings settings = Defaults();
  settings.areaDatPath = "/srv/my bbs/AREA.DAT";
  const UpdateCommand command =
      CommandFor({{"M", "My  Files", 1}, {"T", " Trailing ", 1}}, settings);
  EXPECT_EQ(command.argumentPart, "/srv/my bbs/AREA.DAT  Trailing  My  Files ");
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
