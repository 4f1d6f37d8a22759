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

int RankOf(const NearMiss& miss) {
  if (miss.closeness.nearness == Nearness::Spelling) return 0;
  if (miss.sameOnDisk) return 1;
  switch (miss.closeness.nearness) {
    case Nearness::Inside:
    case Nearness::Contains:
      return 2;
    case Nearness::Sibling:
      return 3;
    default:
      return 4;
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

NearMissFinder::NearMissFinder(const std::vector<std::string>& dirs,
                               const std::vector<PathFacts>& onDisk, PathLookups& lookups)
    : dirs_(dirs),
      onDisk_(onDisk),
      lookups_(lookups),
      kept_(dirs.size()),
      caseOnly_(dirs.size()),
      otherCases_(dirs.size()) {
  for (std::size_t e = 0; e < dirs_.size(); ++e) {
    const std::vector<std::string> keys = Keys(dirs_[e]);
    byWhole_.emplace(Joined(keys, keys.size()), e);
    for (std::size_t n = 1; n < keys.size(); ++n) byPrefix_.emplace(Joined(keys, n), e);
    if (keys.size() > 1) {
      for (std::size_t at = 0; at < keys.size(); ++at) byOnePart_.emplace(KeyWithout(keys, at), e);
    }
    keys_.push_back(keys);
    const PathFacts& facts = onDisk_[e];
    if (facts.kind == PathKind::Directory && facts.known)
      byIdentity_.emplace_back(facts.identity, e);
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
  // The same directory on disk, looked up only when an echo's is there.
  std::vector<std::size_t> sameOnDisk;
  offeredOnDisk_.reset();
  if (!byIdentity_.empty()) {
    const PathFacts facts = lookups_.Of(record.path);
    offeredOnDisk_ = facts;
    if (facts.kind == PathKind::Directory && facts.known) {
      for (const auto& [identity, echo] : byIdentity_) {
        if (identity == facts.identity) sameOnDisk.push_back(echo);
      }
    }
  }
  considered_.insert(considered_.end(), sameOnDisk.begin(), sameOnDisk.end());
  std::sort(considered_.begin(), considered_.end());
  considered_.erase(std::unique(considered_.begin(), considered_.end()), considered_.end());
  for (const std::size_t echo : considered_) {
    Consider(echo, record,
             std::find(sameOnDisk.begin(), sameOnDisk.end(), echo) != sameOnDisk.end());
  }
}

void NearMissFinder::Consider(std::size_t echo, const RecordFacts& record, bool sameOnDisk) {
  NearMiss miss;
  miss.closeness = CompareSpellings(dirs_[echo], record.path);
  miss.sameOnDisk = sameOnDisk;
  if (miss.closeness.nearness == Nearness::Sibling) {
    const std::size_t longer =
        std::max(miss.closeness.echoLast.size(), miss.closeness.areaLast.size());
    if (miss.closeness.distance > std::max<std::size_t>(2, longer / 3)) {
      miss.closeness.nearness = Nearness::Far;
    }
  }
  miss.rank = RankOf(miss);
  // The pairing leaves these apart: the report names the record, but no
  // change of either path is offered, as each would take one directory's
  // files into the other's area. The record's path was looked up already,
  // as the echo's directory is there.
  constexpr std::size_t MaxOtherCases = 4;
  if (miss.closeness.nearness == Nearness::Equal && !FileNamesIgnoreCase && !record.name.empty() &&
      otherCases_[echo].size() < MaxOtherCases) {
    otherCases_[echo].push_back(record);
  }
  if (miss.closeness.nearness == Nearness::Equal && !FileNamesIgnoreCase && !caseOnly_[echo] &&
      !record.name.empty() && offeredOnDisk_ && TwoDirectories(onDisk_[echo], *offeredOnDisk_)) {
    caseOnly_[echo] = record;
    caseOnly_[echo]->onDisk = *offeredOnDisk_;
  }
  if (miss.rank == 4) return;
  std::vector<NearMiss>& kept = kept_[echo];
  const auto at = std::find_if(kept.begin(), kept.end(),
                               [&miss](const NearMiss& other) { return Nearer(miss, other); });
  if (at == kept.end() && kept.size() >= NearMissesKept) return;
  miss.record = record;
  kept.insert(at, std::move(miss));
  if (kept.size() > NearMissesKept) kept.pop_back();
}

}  // namespace veldro
