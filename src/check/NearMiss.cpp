#include "check/NearMiss.h"

#include <algorithm>

namespace veldro {

namespace {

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
// fewest parts away, the sibling fewest edits away; else the lower record.
bool Nearer(const NearMiss& left, const NearMiss& right) {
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

NearMiss FindNearMiss(const EchoFacts& echo, const std::vector<RecordFacts>& records) {
  NearMiss best;
  int bestRank = 4;
  for (const RecordFacts& record : records) {
    if (!record.hasPath) continue;
    NearMiss miss;
    miss.record = &record;
    miss.closeness = CompareSpellings(echo.dir, record.path);
    miss.sameOnDisk = echo.onDisk.kind == PathKind::Directory &&
                      record.onDisk.kind == PathKind::Directory && echo.onDisk.known &&
                      record.onDisk.known && echo.onDisk.identity == record.onDisk.identity;
    if (miss.closeness.nearness == Nearness::Sibling) {
      const std::size_t longer =
          std::max(miss.closeness.echoLast.size(), miss.closeness.areaLast.size());
      if (miss.closeness.distance > std::max<std::size_t>(2, longer / 3)) {
        miss.closeness.nearness = Nearness::Far;
      }
    }
    const int rank = RankOf(miss);
    if (rank < bestRank || (rank == bestRank && rank < 4 && Nearer(miss, best))) {
      best = miss;
      bestRank = rank;
    }
  }
  if (bestRank == 4) best.record = nullptr;
  return best;
}

}  // namespace veldro
