// The .TIC files of the inbound as the scan reads them, kept as the report
// names them: the run's own scan is heard where the run makes one, else the
// check scans as the run would. Memory follows what the report names, not
// the inbound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/Facts.h"
#include "check/Predict.h"

namespace veldro {

class InboundFactsWatcher final : public InboundWatcher {
 public:
  explicit InboundFactsWatcher(InboundFacts& inbound) : inbound_(inbound) {}

  // TIC.CFG's tags in order, and the directory of each tag that pairs: the
  // first of its echoes that pairs.
  void Prepare(const std::vector<std::string>& tags,
               std::unordered_map<std::string, std::string> directories);
  // The same, from what the run read and paired.
  void Prepare(const RunRecord& record) override;
  bool Prepared() const { return prepared_; }
  // What the scan found at an area's directory, when it looked there itself.
  const PathFacts* Looked(const std::string& directory) const;

  void Unreadable(const std::string&, int) override {}
  void Tag(std::string_view written, const AreaInfoEntry* area) override;
  void Read(const std::string& name, const std::string& path, const TicFileResult& read) override;
  std::size_t DetailsKept() const override;
  void Details(const TicFileDetails& details) override { details_ = details; }

  // After the scan: the lists in name order; FilesOf then tells how many
  // files named a tag of TIC.CFG, until Drop leaves only the tags that have
  // files, by name.
  void Finish();
  std::size_t FilesOf(const std::string& tag) const;
  void Drop();

 private:
  void Look(const std::string& name);

  InboundFacts& inbound_;
  bool prepared_ = false;
  std::unordered_map<std::string, std::size_t> tagSlot_;
  std::size_t configured_ = 0;
  // Each paired tag's directory, and what is there, once asked: first of
  // the run's pairing, which may have looked already (while the run scans).
  std::unordered_map<std::string, std::string> directories_;
  const PathLookups* pairingLookups_ = nullptr;
  std::unordered_map<std::string, PathFacts> looked_;
  bool anyTag_ = false;
  bool otherTag_ = false;
  std::vector<std::string> areas_;  // the tags of the areas this file's tags update
  TicFileDetails details_;          // this file's, from the scan's own reading
};

}  // namespace veldro
