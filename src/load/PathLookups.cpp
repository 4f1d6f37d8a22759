/*
 * Answers from the kept looks where it can, and goes to the disk only for a path that Find does
 * not know.
 */
#include "load/PathLookups.h"

namespace veldro {

PathFacts PathLookups::Of(const std::string& path) {
  if (const PathFacts* known = Find(path)) return *known;
  ++looks_;
  const PathFacts facts = InspectPath(path);
  if (kept_.size() < MaxKept) {
    kept_.emplace(path, facts);
    mayBeKept_.set(SlotOf(path));
  }
  return facts;
}

void PathLookups::Keep(const std::string& path, const PathFacts& facts) {
  if (kept_.size() >= MaxKept || Find(path) != nullptr) return;
  kept_.emplace(path, facts);
  mayBeKept_.set(SlotOf(path));
}

const PathFacts* PathLookups::Find(const std::string& path) const {
  // A clear bit proves the path was not kept; a set one may come from another path in the same
  // slot, so the map decides.
  if (!mayBeKept_.test(SlotOf(path))) return nullptr;
  const auto found = kept_.find(path);
  return found == kept_.end() ? nullptr : &found->second;
}

bool TwoDirectories(const PathFacts& left, const PathFacts& right) {
  // Unknown facts on either side give false, since without both identities nothing shows that the
  // two differ.
  return left.kind == PathKind::Directory && right.kind == PathKind::Directory && left.known &&
         right.known && !(left.identity == right.identity);
}

}  // namespace veldro
