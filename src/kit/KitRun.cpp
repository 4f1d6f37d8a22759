#include "kit/KitRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "base/Text.h"
#include "check/Folders.h"
#include "check/ReportParts.h"
#include "kit/KitText.h"
#include "platform/FileSearch.h"
#include "platform/Inspect.h"
#include "platform/KitFiles.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace veldro {

std::string FlowOf(const KitSettings& settings) {
  if (!settings.Get("VELDRO_SPOOL").empty()) return "spool";
  if (!settings.Get("VELDRO_TOSS").empty()) return "toss";
  return {};
}

void PrepareStarts(const KitSettings& settings) {
  SetProgramPath(settings.Get("VELDRO_PATH"));
  if (const std::string& maximus = settings.Get("MAXIMUS"); !maximus.empty()) {
    SetInherited("MAXIMUS", maximus);
  }
}

std::string SummaryList(std::vector<std::string> items) {
  if (items.empty()) return "none";
  std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
    return CompareIgnoringCase(a, b) < 0;
  });
  std::string list;
  for (std::size_t i = 0; i < items.size() && i < SummaryListLength; ++i) {
    list += (i == 0 ? "" : ", ") + DisplayText(items[i]);
  }
  if (items.size() > SummaryListLength) {
    list += " and " + std::to_string(items.size() - SummaryListLength) + " more";
  }
  return list;
}

namespace {

// A .TIC file that arrives while the toss runs is seen by the watch; one
// that no system watch can see the kit does not know of.
struct HashIdentity {
  std::size_t operator()(const FileIdentity& identity) const noexcept {
    return std::hash<std::uint64_t>()(identity.file * 31 + identity.device);
  }
};

std::uint64_t RunStamp() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

class Kit {
 public:
  explicit Kit(const KitSettings& settings)
      : settings_(settings),
        folders_(FoldersOf(settings.Get("VELDRO_WORK"))),
        flow_(FlowOf(settings)),
        inbounds_(FolderList(settings.Get("VELDRO_INBOUND"))),
        names_(RunStamp()) {}

  int Run() {
    KeepStopsFromNowOn();
    PrepareStarts(settings_);
    if (!SettingsServe() || !TakeLock()) return 1;
    if (flow_ == "toss") {
      // What a stopped run left: what the processor took goes on to the
      // queue; the rest is taken in again below, and counted there.
      ResolveIntake(false);
      owed_ = CountQueue();
      TakeInbounds();
    } else {
      owed_ = CountQueue();
      const bool toss = !settings_.Get("VELDRO_TOSS").empty();
      if (toss && !Stopped()) Toss();
      if (!Stopped()) TakeSpool(toss);
    }
    if (!Stopped()) UpdateFileBase();
    return Summary();
  }

 private:
  bool Stopped() const { return KeptStop() != 0; }

  void Fail(const std::string& step, int code) {
    if (status_ == 0) status_ = code;
    failed_.push_back(step + " (exit " + std::to_string(code) + ")");
  }

  // --- the settings a run needs -------------------------------------------

  bool SettingsServe() {
    std::string refusal = kit::FlowRefusal(settings_);
    if (refusal.empty()) refusal = kit::FolderRefusal(settings_, flow_);
    if (refusal.empty()) {
      for (const std::string& folder : {folders_.queue, folders_.intake, folders_.unpaired}) {
        if (const int error = MakeOwnFolder(folder); error != 0) {
          refusal = "the folder " + DisplayText(folder) +
                    " of the work folder cannot be made: " + std::strerror(error);
          break;
        }
      }
    }
    if (refusal.empty()) return true;
    kit::Say(refusal);
    return false;
  }

  bool TakeLock() {
    const int error = lock_.Take(folders_.lock, static_cast<unsigned>(settings_.lockWait),
                                 [] { return KeptStop() != 0; });
    if (error == 0) return true;
    if (Stopped()) {
      kit::Say(std::string("stopped by ") + StopName(KeptStop()) + " while it waited for the lock");
    } else if (error == EWOULDBLOCK) {
      kit::Say("another run still holds " + DisplayText(folders_.lock) + " after " +
               std::to_string(settings_.lockWait) +
               (settings_.lockWait == 1 ? " second" : " seconds"));
    } else {
      kit::Say("the lock " + DisplayText(folders_.lock) + " cannot be written: VELDRO_WORK=" +
               DisplayText(folders_.work) + ": " + std::strerror(error));
    }
    return false;
  }

  // --- the toss -----------------------------------------------------------

  void Toss() {
    const std::string& toss = settings_.Get("VELDRO_TOSS");
    running_ = "the toss (" + DisplayText(toss) + ")";
    std::fflush(nullptr);
    const SpawnResult result = SpawnCommandLineAndWait(toss);
    if (Stopped()) return;
    running_.clear();
    const int code = !result.Ran() ? 127 : result.rc >= 256 ? 128 + result.rc / 256 : result.rc;
    if (code == 0) return;
    kit::Say(result.Ran()
                 ? "the toss exited with " + std::to_string(code)
                 : "the toss could not be started: " + std::string(std::strerror(result.error)));
    Fail("the toss", code);
  }

  // --- the toss flow: the inbounds taken in around the toss ----------------

  void TakeInbounds() {
    for (std::size_t i = 0; i < inbounds_.size() && !Stopped(); ++i) {
      int error = 0;
      std::string inbound = inbounds_[i];
      AppendDirSeparator(inbound);
      for (const std::string& name : ListTicFiles(inbound, error))
        TakeIn(inbound + name, name, false);
      if (error != 0) {
        kit::Say("the inbound " + DisplayText(inbounds_[i]) +
                 " cannot be read to its end: " + std::strerror(error));
        Fail("taking in", 1);
      }
    }
    if (Stopped()) return;
    {
      FolderWatch watch(inbounds_, [this](std::size_t folder, const std::string& name) {
        if (!MatchesWildcard(name, TicPattern)) return;
        std::string path = inbounds_[folder];
        AppendDirSeparator(path);
        TakeIn(path + name, name, true);
      });
      watched_ = watch.Watching();
      Toss();
      watch.Stop();
    }
    if (!Stopped()) ResolveIntake(true);
  }

  // A second name in intake/ for an inbound's .TIC file, made once per file.
  // Only a file the kit holds a second name of keeps its number: one that
  // is gone may give its number to the next file that arrives.
  void TakeIn(const std::string& path, const std::string& name, bool duringToss) {
    const EntryFacts facts = LookAtEntry(path);
    const std::lock_guard<std::mutex> held(takeInMutex_);
    if (!facts.exists) {
      if (duringToss) ++missed_;
      return;
    }
    if (!facts.regular || takenIn_.contains(facts.identity)) return;
    for (;;) {
      const std::string to = folders_.intake + names_.Next('l', name);
      bool copied = false;
      const int error = LinkOrCopy(path, to, copied);
      if (error == EEXIST) continue;
      if (error == ENOENT) {
        if (duringToss) ++missed_;
      } else if (error != 0) {
        kit::Say("cannot take in " + DisplayText(path) + ": " + std::strerror(error));
        ++untaken_;
      } else if (copied) {
        int moved = 0;
        MoveIntoFolder(to, folders_.intake, 'c', name, names_, moved);
      } else {
        takenIn_.insert(facts.identity);
      }
      return;
    }
  }

  // Each intake entry goes on to the queue when the processor took its file,
  // and leaves unread when the processor still keeps it.
  void ResolveIntake(bool count) {
    int error = 0;
    for (const std::string& name : ListTicFiles(folders_.intake, error)) {
      const std::string path = folders_.intake + name;
      switch (FateOf(path, inbounds_)) {
        case TossFate::Tossed: {
          int moved = 0;
          MoveIntoFolder(path, folders_.queue, HowMade(name), OriginalName(name), names_, moved);
          break;
        }
        case TossFate::Waiting:
          if (count) ++waiting_;
          RemoveEntry(path);
          break;
        case TossFate::Renamed:
          if (count) ++renamed_;
          RemoveEntry(path);
          break;
      }
    }
  }

  // --- the spool flow -------------------------------------------------------

  // When the kit ran the toss itself and nothing is owed, the spool and the
  // empty queue trade places in one step, and every copy is in the queue
  // under its own name, at the cost of one step however many there are;
  // what came along and is no copy goes back at once. Else each copy moves
  // in under a name of its own, and the rest of the spool stays where a
  // processor outside the kit may be using it. A copy that is still being
  // written moves all the same: the writer finishes it where it is now, and
  // the reading of the queue sees that, and keeps it for the next run.
  void TakeSpool(bool tossed) {
    std::string spool = settings_.Get("VELDRO_SPOOL");
    StripTrailingSeparator(spool);
    std::string queue = folders_.queue;
    StripTrailingSeparator(queue);
    int error = 0;
    if (tossed && NamesIn(queue, error).empty() && error == 0 && !NamesALink(spool) &&
        ExchangeFolders(spool, queue) == 0) {
      ReturnOthers();
      return;
    }
    AppendDirSeparator(spool);
    for (const std::string& name : ListTicFiles(spool, error)) {
      int moved = 0;
      if (!MoveIntoFolder(spool + name, folders_.queue, 's', name, names_, moved).empty() ||
          moved == ENOENT) {
        continue;
      }
      // Windows moves no file that a writer holds open: it is still being written.
      if (moved == EACCES || moved == EBUSY) {
        ++beingWritten_;
        continue;
      }
      {
        kit::Say("cannot take " + DisplayText(spool + name) +
                 " from the spool: " + std::strerror(moved));
        Fail("taking in", 1);
      }
    }
    if (error != 0) {
      kit::Say("the spool cannot be read to its end: " + std::string(std::strerror(error)));
      Fail("taking in", 1);
    }
  }

  // What came along with the spool's copies and is no copy VELDRO reads (a
  // folder, a file of another name, a hidden one) goes back to the spool.
  void ReturnOthers() {
    std::string spool = settings_.Get("VELDRO_SPOOL");
    AppendDirSeparator(spool);
    int error = 0;
    for (const std::string& name : NamesIn(folders_.queue, error)) {
      const std::string path = folders_.queue + name;
      if (name.front() != '.' && MatchesWildcard(name, TicPattern) && LookAtEntry(path).regular) {
        continue;
      }
      MoveNoReplace(path, spool + name);
    }
  }

  // --- the update ------------------------------------------------------------

  std::size_t CountQueue() {
    int error = 0;
    return ListTicFiles(folders_.queue, error).size();
  }

  void UpdateFileBase() {
    if (untaken_ != 0) Fail("taking in", 1);
    if (CountQueue() == 0) return;
    running_ = "the file-base program (" + DisplayText(settings_.Get("VELDRO_FBP")) + ")";
    const QueueReading reading = ReadQueue(settings_, folders_);
    if (!Stopped()) running_.clear();
    read_ = 0;
    for (const QueueReading::Entry& entry : reading.entries) read_ += entry.beingWritten ? 0 : 1;
    passThrough_ = reading.passThrough;
    unknown_ = reading.unknown;
    ReportVeldro(reading);
    if (!reading.fileBaseUpdated) {
      kit::Say("the queue keeps its " + std::to_string(read_) +
               (read_ == 1 ? " entry" : " entries") + " for the next run");
      return;
    }
    updated_ = reading.updated;
    FinishEntries(reading);
  }

  void ReportVeldro(const QueueReading& reading) {
    const SpawnResult& program = reading.program;
    if (reading.programRan && (!program.Ran() || program.rc != 0)) {
      int code = program.rc >= 256 ? 128 + program.rc / 256 : program.rc;
      if (!program.Ran()) {
        code = program.error == ENOENT ? 127 : 126;
        const std::string& path = settings_.Get("VELDRO_PATH");
        const char* inherited = std::getenv("PATH");
        const std::string along = path.empty()
                                      ? "PATH=" + DisplayText(inherited != nullptr ? inherited : "")
                                      : "VELDRO_PATH=" + DisplayText(path);
        kit::Say("the file-base program could not be started (" +
                 std::string(std::strerror(program.error)) + "), looked for along " + along +
                 ": VELDRO_FBP=" + DisplayText(settings_.Get("VELDRO_FBP")));
      } else {
        kit::Say("the file-base program exited with " + std::to_string(code));
      }
      Fail("the file-base program", code);
      return;
    }
    if (reading.veldroCode == 0) return;
    std::fwrite(reading.console.data(), 1, reading.console.size(), stderr);
    if (!reading.console.empty() && reading.console.back() != '\n') std::fputc('\n', stderr);
    kit::Say("VELDRO exited with " + std::to_string(reading.veldroCode));
    Fail("VELDRO", reading.veldroCode);
  }

  // The file base heard of every entry read whole: each leaves the queue,
  // but a copy that no echo claims, which is news, is kept for the sysop.
  // A few of each kind are named, the rest counted, so that a flood of them
  // costs a few lines.
  void FinishEntries(const QueueReading& reading) {
    int error = 0;
    std::size_t kept = ListTicFiles(folders_.unpaired, error).size();
    std::vector<std::string> keptNow, unreadable, notKept, unremoved;
    for (const QueueReading::Entry& entry : reading.entries) {
      const std::string path = folders_.queue + entry.name;
      const std::string original = OriginalName(entry.name);
      if (entry.beingWritten) {
        ++beingWritten_;
        continue;
      }
      if (!entry.whole) {
        unreadable.push_back(DisplayText(original) + " (" + std::strerror(entry.error) + ")");
        continue;
      }
      const bool news = !entry.paired && (entry.unknownTag || entry.tags.empty());
      if (!news) {
        if (const int failure = RemoveEntry(path); failure != 0) {
          unremoved.push_back(DisplayText(original) + " (" + std::strerror(failure) + ")");
        }
        continue;
      }
      const std::string what = entry.tags.empty()
                                   ? std::string("a copy names no echo")
                                   : DisplayText(entry.tags.front()) + " is no echo of TIC.CFG";
      if (kept >= MaxUnpairedKept) {
        notKept.push_back(original);
        RemoveEntry(path);
        continue;
      }
      int moved = 0;
      // A copy that came with the spool's exchange has its own name still.
      const char how = HowMade(entry.name) != '\0' ? HowMade(entry.name) : 's';
      const std::string to = MoveIntoFolder(path, folders_.unpaired, how, original, names_, moved);
      if (!to.empty()) {
        ++kept;
        keptNow.push_back(what + ": kept as " + DisplayText(to));
      }
    }
    SayFew(keptNow, " more copies kept in " + DisplayText(folders_.unpaired));
    for (std::string& line : unreadable)
      line.insert(0, "cannot read ").append(" in the queue: it stays for the next run");
    SayFew(unreadable, " more that cannot be read stay in the queue");
    for (std::string& line : unremoved) {
      line.insert(0, "cannot remove ")
          .append(" from the queue: its area is updated again next run");
    }
    SayFew(unremoved, " more that cannot be removed stay in the queue");
    if (!unremoved.empty()) Fail("finishing the queue", 1);
    if (!notKept.empty()) {
      kit::Say(std::to_string(notKept.size()) + (notKept.size() == 1 ? " copy" : " copies") +
               " whose tag is no echo of TIC.CFG not kept, for " + DisplayText(folders_.unpaired) +
               " holds " + std::to_string(MaxUnpairedKept) +
               " files already: " + SummaryList(notKept));
    }
  }

  static void SayFew(const std::vector<std::string>& lines, const std::string& rest) {
    for (std::size_t i = 0; i < lines.size() && i < SummaryListLength; ++i) kit::Say(lines[i]);
    if (lines.size() > SummaryListLength) {
      kit::Say("and " + std::to_string(lines.size() - SummaryListLength) + rest);
    }
  }

  int Summary() {
    const bool stopped = Stopped();
    if (stopped) {
      kit::Say(std::string("stopped by ") + StopName(KeptStop()) +
               (running_.empty() ? "" : " while " + running_ + " ran"));
    }
    if (missed_ != 0) Fail("the toss window", 1);
    if (read_ == 0 && owed_ == 0 && beingWritten_ == 0 && failed_.empty() && !stopped) {
      return status_;
    }
    std::string line = flow_ + " flow; .TIC files read: " + std::to_string(read_);
    if (owed_ != 0) line += " (" + std::to_string(owed_) + " owed from earlier runs)";
    line += "; areas updated: " + SummaryList(updated_);
    std::vector<std::string> unpaired(passThrough_.begin(), passThrough_.end());
    unpaired.insert(unpaired.end(), unknown_.begin(), unknown_.end());
    line += "; paired with no area: " + SummaryList(unpaired);
    if (waiting_ != 0) line += "; waiting for their files: " + std::to_string(waiting_);
    if (renamed_ != 0) line += "; renamed by the processor: " + std::to_string(renamed_);
    if (beingWritten_ != 0) line += "; still being written: " + std::to_string(beingWritten_);
    if (missed_ != 0) {
      line += "; tossed before the kit saw them: " + std::to_string(missed_);
    } else if (flow_ == "toss" && !watched_) {
      line += "; inbounds not watched during the toss";
    }
    line += "; failed: " + (failed_.empty() ? std::string("none") : kit::Joined(failed_));
    kit::Say(line);
    return status_;
  }

  const KitSettings& settings_;
  KitFolders folders_;
  std::string flow_;
  std::vector<std::string> inbounds_;
  EntryNames names_;
  KitLock lock_;
  std::string running_;  // the step a stop ends, as the message names it

  std::mutex takeInMutex_;
  std::unordered_set<FileIdentity, HashIdentity> takenIn_;
  bool watched_ = false;
  std::size_t missed_ = 0, untaken_ = 0;
  std::size_t owed_ = 0, read_ = 0, waiting_ = 0, renamed_ = 0, beingWritten_ = 0;
  std::vector<std::string> updated_;
  std::set<std::string> passThrough_, unknown_;
  std::vector<std::string> failed_;
  int status_ = 0;
};

}  // namespace

int RunKit(const KitSettings& settings) {
  Kit kit(settings);
  return kit.Run();
}

std::string SettingsText(const KitSettings& settings) {
  std::string text;
  for (std::size_t i = 0; i < KitSettingCount; ++i) {
    const KitSetting& setting = settings.values[i];
    text += std::string(KitSettingNames[i]) + "=" + ConfValue(setting.value) + "  # ";
    switch (setting.from) {
      case KitSetting::From::Default:
        text += "default";
        break;
      case KitSetting::From::Environment:
        text += "environment";
        break;
      case KitSetting::From::File:
        text += DisplayText(settings.conf) + " line " + std::to_string(setting.line);
        break;
    }
    text += "\n";
  }
  return text;
}

}  // namespace veldro
