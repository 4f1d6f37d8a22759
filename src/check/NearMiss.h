// The AREA.DAT paths nearest to the directory of an echo that pairs with
// nothing, ranked: the same directory spelled otherwise, then a parent or
// child, then a path one part of which is a few edits away (a sibling, or a
// typing error on the way). The
// records are offered one by one as AREA.DAT is read, and only the best few
// of each echo are kept, so memory follows the echoes, not the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/Spelling.h"
#include "load/PathLookups.h"
#include "platform/Inspect.h"

namespace veldro {

// An AREA.DAT record as the check keeps it.
struct RecordFacts {
  std::size_t number = 0;  // counted from 0, as VELDRO counts them
  std::string name;
  std::string path;        // as VELDRO compares it: one trailing separator removed
  std::string storedPath;  // exactly as stored
  bool hasPath = false;
  PathFacts onDisk;  // looked at for the records the report names
  // A record no echo pairs with whose path is that of a lower record an
  // echo pairs with: that record's number.
  std::size_t sameAs = 0;
  bool shadowed = false;
};

struct NearMiss {
  RecordFacts record;
  Closeness closeness;
  int rank = 0;  // 0 the same spelling, 1 a parent or child, 2 a sibling
};

// The near misses kept for each echo, best first.
inline constexpr std::size_t NearMissesKept = 3;

class NearMissFinder {
 public:
  // `dirs[e]`: the directory of echo e, as VELDRO compares it. Nothing is
  // looked at on disk: the records go by before the echoes' directories are.
  explicit NearMissFinder(const std::vector<std::string>& dirs);

  // A record with a file path, in record order. Its kept near misses are
  // not looked at on disk: the caller looks at those it names.
  void Offer(const RecordFacts& record);

  // Echo e's near misses, best first.
  const std::vector<NearMiss>& Of(std::size_t echo) const { return kept_[echo]; }
  // The first few named records whose path is echo e's directory in another
  // letter case, whatever they are on disk: the caller looks at these
  // (FirstOtherDirectory).
  const std::vector<RecordFacts>& OtherCasesOf(std::size_t echo) const { return otherCases_[echo]; }

 private:
  void Consider(std::size_t echo, const RecordFacts& record);

  std::vector<std::string> dirs_;
  std::vector<std::vector<NearMiss>> kept_;
  std::vector<std::vector<RecordFacts>> otherCases_;
  // The echoes by the keys of their directories, so that a record is
  // compared only with the echoes it can be near to.
  std::unordered_multimap<std::string, std::size_t> byWhole_, byPrefix_;
  // By each key with one part left open: the spellings one part apart.
  std::unordered_multimap<std::string, std::size_t> byOnePart_;
  std::vector<std::vector<std::string>> keys_;  // each echo's components, folded
  std::vector<std::size_t> considered_;         // the echoes one record was compared with
};

// Where names keep their case: the first of `otherCases` that is another
// directory on disk than the echo's (`echoOnDisk`), each looked up through
// `lookups`, with what is on disk there; none when each is the echo's own
// directory or is not there.
std::optional<RecordFacts> FirstOtherDirectory(const std::vector<RecordFacts>& otherCases,
                                               const PathFacts& echoOnDisk, PathLookups& lookups);

}  // namespace veldro
