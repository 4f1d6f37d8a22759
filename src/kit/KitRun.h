// One run of the post-session kit, and what it found, for the summary line
// and the exit code.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "kit/Queue.h"
#include "kit/Settings.h"
#include "platform/Spawn.h"

namespace veldro {

// What VELDRO's run, made inside the kit, did with the queue's entries.
struct QueueReading {
  struct Entry {
    std::string name;  // in the queue
    bool whole = false;
    bool beingWritten = false;      // another process was still writing it
    int error = 0;                  // why it could not be read
    std::vector<std::string> tags;  // as its Area lines wrote them
    bool paired = false;            // a tag marked an area
    bool unknownTag = false;        // a tag that no echo of TIC.CFG has
  };
  std::vector<Entry> entries;
  std::vector<std::string> updated;   // the areas' names, as the command named them
  std::set<std::string> passThrough;  // tags of TIC.CFG's echoes that pair with no area
  std::set<std::string> unknown;      // tags that no echo has
  int veldroCode = 0;                 // VELDRO's exit code
  bool fileBaseUpdated = false;       // the file base heard of every entry read whole
  bool programRan = false;            // the file-base program was started
  SpawnResult program;
  std::string console;  // VELDRO's own text, shown when its run failed
};

// Makes VELDRO's run on the queue folder, in spawn mode, in this process.
QueueReading ReadQueue(const KitSettings& settings, const KitFolders& folders);

// The lists of the summary line: sorted, and cut after a few with the
// number left out, so that a remote node's many tags cost one short line.
inline constexpr std::size_t SummaryListLength = 10;
std::string SummaryList(std::vector<std::string> items);

// veldro-after-session: one run; returns the exit code.
int RunKit(const KitSettings& settings);
// veldro-after-session --check: what the next run would do; changes nothing.
int CheckKit(const KitSettings& settings);
// veldro-after-session --settings.
std::string SettingsText(const KitSettings& settings);

// What every program a run or a check starts inherits: the PATH the
// settings give, and MAXIMUS when it is set.
void PrepareStarts(const KitSettings& settings);

// The flow the settings choose: "spool", "toss", or empty for none.
std::string FlowOf(const KitSettings& settings);

}  // namespace veldro
