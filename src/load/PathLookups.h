// What the pairing found on disk for each path it looked at: a path is looked
// up once in a run, however many records or passes ask for it. A mount that
// does not answer holds the run at its first look, and a slow one costs once.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Inspect.h"

namespace veldro {

class PathLookups {
 public:
  // Paths past this many are looked up without being kept, so that memory
  // stays small for an AREA.DAT of any size; each is still looked up once
  // by each record that asks.
  static constexpr std::size_t MaxKept = 8192;

  // What is on disk at `path`: looked up on the first ask, kept for the next.
  PathFacts Of(const std::string& path);
  // Keeps what another reader of the setup found at `path`, unless a look
  // is kept for it already.
  void Keep(const std::string& path, const PathFacts& facts);
  // What was found at `path`, without looking: nullptr when it was not kept.
  const PathFacts* Find(const std::string& path) const;
  // The looks made at the disk, kept or not.
  std::size_t Looks() const { return looks_; }

 private:
  static std::size_t SlotOf(const std::string& path) {
    return std::hash<std::string>{}(path) % MaxSlots;
  }

  // A bit for each kept path's hash: most paths of a large AREA.DAT are
  // asked for once, and a bit costs less to test than the map does.
  static constexpr std::size_t MaxSlots = std::size_t{1} << 18;
  std::bitset<MaxSlots> mayBeKept_;
  std::unordered_map<std::string, PathFacts> kept_;
  std::size_t looks_ = 0;
};

// Whether `left` and `right` both exist as directories, and are two: where
// file names keep their case, a case-only spelling of one then never
// stands for the other.
bool TwoDirectories(const PathFacts& left, const PathFacts& right);

}  // namespace veldro
