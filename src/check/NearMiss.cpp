#include "check/NearMiss.h"

#include <algorithm>

#include "base/Text.h"
#include "load/PathLookups.h"
#include "platform/Paths.h"

namespace veldro {

namespace {

// A spelling's components folded to lower case, '.' and empty ones left
// out: two spellings of one rank share the keys the ranks need.
std::vector<std::string> Keys(std::string_view path) {
  return PathComponents(path, true);
}

// The key of `parts` with part `at` left open: the spellings that differ
// there alone share it.
std::string KeyWithout(const std::vector<std::string>& parts, std::size_t at) {
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += '/';
    key += i == at ? std::string(1, '\0') : parts[i];
  }
  return key;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) key += '/';
    key += parts[i];
  }
  return key;
}

// The rank of a record that is no near miss.
constexpr int NotNear = 3;

int RankOf(const NearMiss& miss) {
  switch (miss.closeness.nearness) {
    case Nearness::Spelling:
      return 0;
    case Nearness::Inside:
    case Nearness::Contains:
      return 1;
    case Nearness::Sibling:
      return 2;
    default:
      return NotNear;
  }
}

// Which of two near misses of one rank is nearer: the parent or child
// fewest parts away, the sibling fewest edits away; else the lower record,
// which was offered first.
bool Nearer(const NearMiss& left, const NearMiss& right) {
  if (left.rank != right.rank) return left.rank < right.rank;
  switch (left.closeness.nearness) {
    case Nearness::Inside:
    case Nearness::Contains:
      return left.closeness.partsApart < right.closeness.partsApart;
    case Nearness::Sibling:
      return left.closeness.distance < right.closeness.distance;
    default:
      return false;
  }
}

}  // namespace

NearMissFinder::NearMissFinder(const std::vector<std::string>& dirs)
    : dirs_(dirs), kept_(dirs.size()), otherCases_(dirs.size()) {
  for (std::size_t e = 0; e < dirs_.size(); ++e) {
    const std::vector<std::string> keys = Keys(dirs_[e]);
    byWhole_.emplace(Joined(keys, keys.size()), e);
    for (std::size_t n = 1; n < keys.size(); ++n) byPrefix_.emplace(Joined(keys, n), e);
    if (keys.size() > 1) {
      for (std::size_t at = 0; at < keys.size(); ++at) byOnePart_.emplace(KeyWithout(keys, at), e);
    }
    keys_.push_back(keys);
  }
}

void NearMissFinder::Offer(const RecordFacts& record) {
  considered_.clear();
  const std::vector<std::string> keys = Keys(record.path);
  const auto consider = [this](const auto& range) {
    for (auto it = range.first; it != range.second; ++it) considered_.push_back(it->second);
  };
  // The same spelling, and the record's path inside the echo's directory.
  consider(byWhole_.equal_range(Joined(keys, keys.size())));
  for (std::size_t n = 1; n < keys.size(); ++n) consider(byWhole_.equal_range(Joined(keys, n)));
  // The echo's directory inside the record's path.
  consider(byPrefix_.equal_range(Joined(keys, keys.size())));
  // One part apart (the last, or one on the way) only when that part is a
  // few edits away: in a folder of many areas, most are not, and the edits
  // are cheaper than the comparison.
  if (keys.size() > 1) {
    for (std::size_t at = 0; at < keys.size(); ++at) {
      const auto siblings = byOnePart_.equal_range(KeyWithout(keys, at));
      for (auto it = siblings.first; it != siblings.second; ++it) {
        const std::string& part = keys_[it->second][at];
        const std::size_t longer = std::max(part.size(), keys[at].size());
        const std::size_t shorter = std::min(part.size(), keys[at].size());
        const std::size_t most = std::max<std::size_t>(2, longer / 3);
        if (longer - shorter <= most && EditDistance(part, keys[at]) <= most) {
          considered_.push_back(it->second);
        }
      }
    }
  }
  std::sort(considered_.begin(), considered_.end());
  considered_.erase(std::unique(considered_.begin(), considered_.end()), considered_.end());
  for (const std::size_t echo : considered_) Consider(echo, record);
}

void NearMissFinder::Consider(std::size_t echo, const RecordFacts& record) {
  NearMiss miss;
  miss.closeness = CompareSpellings(dirs_[echo], record.path);
  if (miss.closeness.nearness == Nearness::Sibling) {
    const std::size_t longer =
        std::max(miss.closeness.echoLast.size(), miss.closeness.areaLast.size());
    if (miss.closeness.distance > std::max<std::size_t>(2, longer / 3)) {
      miss.closeness.nearness = Nearness::Far;
    }
  }
  miss.rank = RankOf(miss);
  // Where these are two directories, the pairing leaves them apart: the
  // report names the record, but no change of either path is offered, as
  // each would take one directory's files into the other's area.
  constexpr std::size_t MaxOtherCases = 4;
  if (miss.closeness.nearness == Nearness::Equal && !FileNamesIgnoreCase && !record.name.empty() &&
      otherCases_[echo].size() < MaxOtherCases) {
    otherCases_[echo].push_back(record);
  }
  if (miss.rank == NotNear) return;
  std::vector<NearMiss>& kept = kept_[echo];
  const auto at = std::find_if(kept.begin(), kept.end(),
                               [&miss](const NearMiss& other) { return Nearer(miss, other); });
  if (at == kept.end() && kept.size() >= NearMissesKept) return;
  miss.record = record;
  kept.insert(at, std::move(miss));
  if (kept.size() > NearMissesKept) kept.pop_back();
}

std::optional<RecordFacts> FirstOtherDirectory(const std::vector<RecordFacts>& otherCases,
                                               const PathFacts& echoOnDisk, PathLookups& lookups) {
  for (const RecordFacts& other : otherCases) {
    const PathFacts onDisk = lookups.Of(other.path);
    if (!TwoDirectories(echoOnDisk, onDisk)) continue;
    RecordFacts found = other;
    found.onDisk = onDisk;
    return found;
  }
  return std::nullopt;
}

}  // namespace veldro
