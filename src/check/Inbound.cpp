/*
 * Gathers facts about .TIC files while a scan reads them: which tags they name, which files fail
 * or stop early, and which named files are not in their area's directory. Prepare comes first and
 * gives the known tags their slots; then, for each file, Tag and Details collect and Read closes
 * the file and clears the tag state. After the scan Finish sorts the lists, FilesOf gives counts,
 * and Drop comes last because it discards the slots.
 */
#include "check/Inbound.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/Text.h"
#include "core/AreaTables.h"
#include "platform/Inspect.h"
#include "platform/Paths.h"
#include "scan/TicFileReader.h"

namespace veldro {

namespace {

// The File lines of one .TIC file that are looked for in the area's directory.
constexpr std::size_t FileLinesLooked = 8;

// A name that stays inside the folder it is looked up in: no separator of
// either system, no drive, and not "." or "..".
bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

void InboundFactsWatcher::Prepare(const std::vector<std::string>& tags,
                                  std::unordered_map<std::string, std::string> directories) {
  // A repeated tag keeps its first slot: A, B, A gives A slot 0, B slot 1 and two rows. Tags are
  // stored as given, while Tag looks them up in upper case, so they must arrive in upper case to
  // match.
  for (const std::string& tag : tags) {
    if (tagSlot_.try_emplace(tag, inbound_.tags.size()).second) {
      inbound_.tags.push_back(TagFacts{tag, 0, std::nullopt, 0});
    }
  }
  // Rows from here on are tags first met in the files; Tag limits those alone.
  configured_ = inbound_.tags.size();
  directories_ = std::move(directories);
  prepared_ = true;
}

void InboundFactsWatcher::Prepare(const RunRecord& record) {
  std::vector<std::string> tags;
  for (const TicInfoEntry& echo : record.echoes) tags.push_back(echo.tag);
  // The scan marks the area of the first echo of a tag that pairs: the
  // files its .TIC files name are hatched into that echo's directory.
  std::unordered_map<std::string, std::string> directories;
  if (record.pairing) {
    // This points into the record, so the record's pairing must stay alive while files are being
    // read.
    pairingLookups_ = &record.pairing->lookups;
    const std::vector<std::optional<std::size_t>>& paired = record.pairing->pairedRecord;
    for (std::size_t q = 0; q < record.echoes.size() && q < paired.size(); ++q) {
      // try_emplace leaves an existing entry alone, so the first paired echo of a tag wins.
      if (paired[q]) directories.try_emplace(record.echoes[q].tag, record.echoes[q].exactDir);
    }
  }
  Prepare(tags, std::move(directories));
}

void InboundFactsWatcher::Tag(std::string_view written, const AreaInfoEntry* area) {
  anyTag_ = true;
  std::string tag(written);
  UpperCase(tag);
  auto slot = tagSlot_.find(tag);
  if (slot == tagSlot_.end()) {
    // Past MaxListed unconfigured tags no row is added, which bounds memory; the file is only
    // marked, and Read counts it once however many such tags it has.
    if (inbound_.tags.size() - configured_ >= MaxListed) {
      otherTag_ = true;
      return;
    }
    slot = tagSlot_.emplace(tag, inbound_.tags.size()).first;
    inbound_.tags.push_back(TagFacts{tag, 0, std::nullopt, 0});
  }
  // Read raises ticFiles after the file's tags have come, so the current file is one further.
  // Numbers start at 1, and a lastFile of 0 means no file yet. A tag written twice in one file is
  // counted once.
  const std::size_t fileNumber = inbound_.ticFiles + 1;
  TagFacts& facts = inbound_.tags[slot->second];
  if (facts.lastFile == fileNumber) return;
  facts.lastFile = fileNumber;
  ++facts.files;
  if (area == nullptr) return;
  facts.updates = area->name;
  areas_.push_back(area->tag);
}

void InboundFactsWatcher::Read(const std::string& name, const std::string& /*path*/,
                               const TicFileResult& read) {
  ++inbound_.ticFiles;
  if (otherTag_) ++inbound_.otherTagFiles;
  // A file not read whole gives just its name and error; its lines are not judged, though its tags
  // are already counted.
  if (!read.Whole()) {
    TicFileFacts file;
    file.name = name;
    file.error = read.error;
    inbound_.unreadable.Add(std::move(file));
  } else {
    Look(name);
  }
  // Cleared for the next file, and only after Look has used them.
  anyTag_ = otherTag_ = false;
  areas_.clear();
}

std::size_t InboundFactsWatcher::DetailsKept() const {
  return FileLinesLooked;
}

void InboundFactsWatcher::Look(const std::string& name) {
  const TicFileDetails& details = details_;
  // A remote node writes these names: only a bare name is looked for, and
  // only in the area's directory.
  std::vector<const std::string*> bare;
  for (const std::string& named : details.files) {
    if (IsBareFileName(named)) {
      bare.push_back(&named);
    } else {
      inbound_.notBare.Add({name, named, std::string()});
    }
  }
  // A file whose tags all follow the stop line has no tag either; testing this first lists it as
  // stopped and not also as having no area.
  if (!details.tagsAfterStop.empty()) {
    TicFileFacts file;
    file.name = name;
    file.stopLine = details.stopLine;
    file.stopText = details.stopText;
    file.tagsAfterStop = details.tagsAfterStop;
    inbound_.stopped.Add(std::move(file));
  } else if (!anyTag_) {
    inbound_.noArea.Add(name);
  }
  for (const std::string& area : areas_) {
    const auto found = directories_.find(area);
    if (found == directories_.end()) continue;
    // Where the area's directory itself is missing, every file is: say nothing.
    const PathFacts* known =
        pairingLookups_ != nullptr ? pairingLookups_->Find(found->second) : nullptr;
    // Each directory is inspected at most once here: the pairing's answer is used if there is one,
    // then the cached one. The pointer stays good because an unordered_map does not move its
    // elements when it grows.
    if (known == nullptr) {
      auto there = looked_.find(found->second);
      if (there == looked_.end())
        there = looked_.emplace(found->second, InspectPath(found->second)).first;
      known = &there->second;
    }
    if (known->kind != PathKind::Directory) continue;
    std::string areaDirectory = found->second;
    AppendDirSeparator(areaDirectory);
    for (const std::string* named : bare) {
      // Anything but a file under that name counts as missing. A name missing from two areas gives
      // two entries, one for each directory.
      if (InspectPath(areaDirectory + *named).kind != PathKind::File) {
        inbound_.notInArea.Add({name, *named, found->second});
      }
    }
  }
}

// Sorts the lists but leaves the tag rows in place, so the slots FilesOf uses stay right.
void InboundFactsWatcher::Finish() {
  InboundFacts& inbound = inbound_;
  // The directory's own order is the file system's: the report goes by name.
  std::sort(inbound.unreadable.listed.begin(), inbound.unreadable.listed.end(),
            [](const TicFileFacts& l, const TicFileFacts& r) { return l.name < r.name; });
  std::sort(inbound.stopped.listed.begin(), inbound.stopped.listed.end(),
            [](const TicFileFacts& l, const TicFileFacts& r) { return l.name < r.name; });
  std::sort(inbound.noArea.listed.begin(), inbound.noArea.listed.end());
  const auto byFile = [](const InboundFacts::Missing& l, const InboundFacts::Missing& r) {
    return std::tie(l.ticFile, l.file) < std::tie(r.ticFile, r.file);
  };
  std::sort(inbound.notInArea.listed.begin(), inbound.notInArea.listed.end(), byFile);
  std::sort(inbound.notBare.listed.begin(), inbound.notBare.listed.end(), byFile);
}

// Null also for a directory the pairing had already answered, as that answer is not copied here.
const PathFacts* InboundFactsWatcher::Looked(const std::string& directory) const {
  const auto found = looked_.find(directory);
  return found == looked_.end() ? nullptr : &found->second;
}

std::size_t InboundFactsWatcher::FilesOf(const std::string& tag) const {
  const auto slot = tagSlot_.find(tag);
  return slot == tagSlot_.end() ? 0 : inbound_.tags[slot->second].files;
}

// Removing and sorting rows makes the stored slots wrong, so they are cleared; from then on
// FilesOf gives 0 for every tag.
void InboundFactsWatcher::Drop() {
  std::erase_if(inbound_.tags, [](const TagFacts& tag) { return tag.files == 0; });
  std::sort(inbound_.tags.begin(), inbound_.tags.end(),
            [](const TagFacts& left, const TagFacts& right) { return left.tag < right.tag; });
  tagSlot_.clear();
}

}  // namespace veldro
