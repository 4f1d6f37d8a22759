// The kit's queue: a folder of its own below the work folder that holds a
// .TIC file from the moment the kit takes it in until the file base was
// updated for it. Nothing else ends an entry's stay: not a toss, a failure,
// a stop, nor a later file of the same name, which gets a name of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace veldro {

// The work folder's parts, each folder ending in its separator.
struct KitFolders {
  std::string work;      // as the setting names it
  std::string lock;      // the lock file
  std::string queue;     // what the file base still has to hear of; VELDRO reads it
  std::string intake;    // toss flow: linked before the toss, until it shows what was tossed
  std::string unpaired;  // kept copies whose tag is no echo of TIC.CFG
};
KitFolders FoldersOf(const std::string& work);

// At most this many files are kept in unpaired/: past it a copy is named,
// not kept, so that the folder never grows without bound.
inline constexpr std::size_t MaxUnpairedKept = 100;

// Names in the kit's folders: '<stamp>.<n><how>-<original name>', where the
// stamp is the run's start and <how> says whether the entry is a second
// name of the inbound's file ('l') or a copy of it ('c'), or was moved from
// the spool ('s'). The original name stays readable for what is shown.
class EntryNames {
 public:
  explicit EntryNames(std::uint64_t stamp) : stamp_(stamp) {}
  std::string Next(char how, const std::string& original);

 private:
  std::mutex mutex_;  // the inbounds' watch names entries from a thread of its own
  std::uint64_t stamp_;
  unsigned long next_ = 0;
};
// The original name of an entry; the entry's name when it is not one of ours.
std::string OriginalName(const std::string& entry);
// How an entry was made: 'l', 'c' or 's'; 0 when it is not one of ours.
char HowMade(const std::string& entry);

// The names of the .TIC files (any letter case) in `folder` (which ends in
// its separator), in the folder's order; `error` says why it could not be
// read to its end, 0 when it was.
std::vector<std::string> ListTicFiles(const std::string& folder, int& error);

// Moves `from` into `folder` under a name of its own that no file has:
// each name tried is made anew until one is free. The new name, or empty
// with `error` set.
std::string MoveIntoFolder(const std::string& from, const std::string& folder, char how,
                           const std::string& original, EntryNames& names, int& error);

// Toss flow: what the processor did with the inbound's .TIC file an intake
// entry is a second name (or a copy) of.
enum class TossFate {
  Tossed,   // gone from the inbound: the processor took it
  Waiting,  // still in the inbound under its name: its file is still to come, or the
            // processor listed the inbound before it came
  Renamed,  // in the inbound under another name (.bad, .sec, .acs, .ntu): not tossed
};
TossFate FateOf(const std::string& intakeEntry, const std::vector<std::string>& inbounds);

}  // namespace veldro
