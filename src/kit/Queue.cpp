/*
 * Names the entries of the kit's folders, moves files in among them, and works out what became of
 * a file in a toss. An entry's name carries its history: Next writes it and OwnPrefixEnd reads it
 * back for OriginalName and HowMade, so the two must change together. MoveIntoFolder needs a new
 * name from each call of Next, and FateOf picks its way of comparing files by the letter in the
 * name.
 */
#include "kit/Queue.h"

#include <cerrno>

#include "base/Text.h"
#include "core/Limits.h"
#include "platform/FileSearch.h"
#include "platform/KitFiles.h"
#include "platform/Paths.h"

namespace veldro {

KitFolders FoldersOf(const std::string& work) {
  KitFolders folders;
  folders.work = work;
  std::string base = work;
  AppendDirSeparator(base);
  folders.lock = base + "lock";
  folders.queue = base + "queue";
  folders.intake = base + "intake";
  folders.unpaired = base + "unpaired";
  for (std::string* folder : {&folders.queue, &folders.intake, &folders.unpaired}) {
    AppendDirSeparator(*folder);
  }
  return folders;
}

// The lock covers the increment, so two threads do not get the same number. With stamp 500, a
// first call with 'l' for a.tic gives 500.1l-a.tic.
std::string EntryNames::Next(char how, const std::string& original) {
  const std::lock_guard<std::mutex> held(mutex_);
  return std::to_string(stamp_) + "." + std::to_string(++next_) + how + "-" + original;
}

namespace {

// Where the '-' after '<stamp>.<n><how>' stands, or npos.
std::size_t OwnPrefixEnd(const std::string& entry) {
  const std::size_t dot = entry.find('.');
  const std::size_t dash = entry.find('-');
  // At least one digit and the letter must fit between dot and dash. In 5.1l-a.tic they stand at 1
  // and 4, which is just enough; in my-a.tic the dash comes first, so it is no name of the kit's.
  if (dot == std::string::npos || dash == std::string::npos || dash < dot + 3)
    return std::string::npos;
  const char how = entry[dash - 1];
  if (how != 'l' && how != 'c' && how != 's') return std::string::npos;
  for (std::size_t i = 0; i < dash - 1; ++i) {
    if (i != dot && (entry[i] < '0' || entry[i] > '9')) return std::string::npos;
  }
  return dash;
}

}  // namespace

std::string OriginalName(const std::string& entry) {
  const std::size_t dash = OwnPrefixEnd(entry);
  return dash == std::string::npos ? entry : entry.substr(dash + 1);
}

char HowMade(const std::string& entry) {
  const std::size_t dash = OwnPrefixEnd(entry);
  return dash == std::string::npos ? '\0' : entry[dash - 1];
}

std::vector<std::string> ListTicFiles(const std::string& folder, int& error) {
  std::vector<std::string> names;
  FileSearch search;
  std::string name;
  if (search.FindFirst(folder + TicPattern, name)) {
    do {
      names.push_back(name);
    } while (search.FindNext(name));
  }
  // Names found before a failure are still returned, so only error tells whether the list is
  // complete.
  error = search.Error();
  return names;
}

std::string MoveIntoFolder(const std::string& from, const std::string& folder, char how,
                           const std::string& original, EntryNames& names, int& error) {
  for (;;) {
    std::string to = folder + names.Next(how, original);
    error = MoveNoReplace(from, to);
    if (error == 0) return to;
    if (error == EXDEV) {
      // The spool on another file system: a copy first, then the spool's name goes.
      bool copied = false;
      error = LinkOrCopy(from, to, copied);
      if (error == 0) {
        RemoveEntry(from);
        return to;
      }
    }
    // Only a taken name is worth another try; another error could come back for each new name and
    // keep the loop going for ever.
    if (error != EEXIST) return {};
  }
}

namespace {

// The names the processor gives a .TIC file it does not toss.
constexpr const char* RenamedEndings[] = {".bad", ".sec", ".acs", ".ntu",
                                          ".BAD", ".SEC", ".ACS", ".NTU"};

// A second name shares the file's identity, but a copy has one of its own, so size and
// modification time are compared for it instead.
bool SameFile(const EntryFacts& entry, const EntryFacts& other, bool copy) {
  if (!other.exists || !other.regular) return false;
  if (!copy) return other.identity == entry.identity;
  return other.size == entry.size && other.modified == entry.modified;
}

}  // namespace

TossFate FateOf(const std::string& intakeEntry, const std::vector<std::string>& inbounds) {
  const EntryFacts entry = LookAtEntry(intakeEntry);
  const std::string name = FileNameOf(intakeEntry);
  const bool copy = HowMade(name) == 'c';
  // A second name that is the file's only one: the processor removed the
  // inbound's name, so it took the file.
  if (!copy && entry.links <= 1) return TossFate::Tossed;
  const std::string original = OriginalName(name);
  // sizeof counts the closing NUL, so with a pattern such as *.TIC it is 6 and 4 characters are
  // cut: a.tic leaves a, ready for the other endings.
  const std::string stem = original.substr(0, original.size() - (sizeof TicPattern - 2));
  for (std::string inbound : inbounds) {
    AppendDirSeparator(inbound);
    if (SameFile(entry, LookAtEntry(inbound + original), copy)) return TossFate::Waiting;
    for (const char* ending : RenamedEndings) {
      if (SameFile(entry, LookAtEntry(inbound + stem + ending), copy)) return TossFate::Renamed;
    }
  }
  return TossFate::Tossed;
}

}  // namespace veldro
