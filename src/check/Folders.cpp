#include "check/Folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "check/Spelling.h"
#include "platform/FileSearch.h"
#include "platform/Paths.h"

namespace veldro {

namespace {

// Links followed at most, as the system follows them, before a walk gives up.
constexpr int MostLinks = 40;

struct OnTheWay {
  std::string folder;  // as the walk reached it: the real folder, in full
  bool link = false;   // a symbolic link the walk went through, not a folder
};

// Each folder a path really passes through, from the root down, and each
// link on the way: a link is resolved where it stands, so the folder that
// holds it counts, and so do those of its target. Relative paths start at
// the current folder, which the system holds as a real path already.
std::vector<OnTheWay> WalkTo(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<OnTheWay> way;
  std::error_code error;
  fs::path current = fs::path(folder).is_absolute() ? fs::path("/") : fs::current_path(error);
  if (error) return way;
  const auto reach = [&way](const fs::path& at, bool link) {
    for (const OnTheWay& seen : way) {
      if (seen.folder == at.string() && seen.link == link) return;
    }
    way.push_back({at.string(), link});
  };
  for (fs::path at = current;; at = at.parent_path()) {
    reach(at, false);
    if (at == at.parent_path()) break;
  }
  std::reverse(way.begin(), way.end());
  std::vector<std::string> pending;
  for (const fs::path& part : fs::path(folder).relative_path()) pending.push_back(part.string());
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current.parent_path();
      continue;
    }
    const fs::path next = current / part;
    const fs::file_status status = fs::symlink_status(next, error);
    if (error || !fs::exists(status)) break;
    if (fs::is_symlink(status)) {
      if (++links > MostLinks) break;
      reach(next, true);
      const fs::path target = fs::read_symlink(next, error);
      if (error) break;
      if (target.is_absolute()) current = "/";
      std::vector<std::string> parts;
      for (const fs::path& piece : target.relative_path()) parts.push_back(piece.string());
      pending.insert(pending.end(), parts.rbegin(), parts.rend());
      continue;
    }
    current = next;
    reach(current, false);
  }
  return way;
}

}  // namespace

std::vector<FolderRisk> FoldersOthersMayWrite(const std::string& folder) {
  std::vector<FolderRisk> risks;
  const std::vector<OnTheWay> way = WalkTo(folder);
  std::size_t lastFolder = way.size();
  for (std::size_t i = way.size(); i-- > 0;) {
    if (!way[i].link) {
      lastFolder = i;
      break;
    }
  }
  const bool linked =
      std::any_of(way.begin(), way.end(), [](const OnTheWay& step) { return step.link; });
  for (std::size_t i = 0; i < way.size(); ++i) {
    const bool last = i == lastFolder;
    OthersWrite others;
    if (way[i].link) {
      // A link another user owns is theirs to point elsewhere; who may
      // replace it is the folder's question, asked for the folder.
      others = WhoElseMayChangeLink(way[i].folder);
      if (others.known && others.otherOwner) risks.push_back({way[i].folder, others, false});
      continue;
    }
    others = WhoElseMayWrite(way[i].folder);
    // Where only owners may rename or remove what is in it, a folder above
    // cannot lose the folder below to another user: /tmp/veldro of one's
    // own is safe, /tmp itself is not a place for the file.
    const bool shared = (others.group || others.everyone) && (!others.sticky || last);
    if (others.known && (others.otherOwner || shared)) {
      risks.push_back({last ? folder : way[i].folder, others, last,
                       last && linked ? way[i].folder : std::string()});
    }
  }
  return risks;
}

std::string NearestFileBeside(const std::string& program) {
  const std::string folder = DirectoryOf(program);
  if (folder.empty() || InspectPath(folder).kind != PathKind::Directory) return std::string();
  std::string name = program.substr(folder.size());
  name.erase(0, name.find_first_not_of("/\\"));
  if (name.empty()) return std::string();
  std::string pattern = folder;
  AppendDirSeparator(pattern);
  const std::string start = pattern;
  pattern += "*";
  FileSearch search;
  std::string found;
  std::string nearest;
  std::size_t best = std::max<std::size_t>(2, name.size() / 3) + 1;
  // A name without an extension is also the file's name before its extension,
  // as a start tries the extensions.
  const bool bare = name.find('.') == std::string::npos;
  for (bool more = search.FindFirst(pattern, found); more; more = search.FindNext(found)) {
    std::size_t distance = EditDistance(name, found);
    if (bare) distance = std::min(distance, EditDistance(name, found.substr(0, found.rfind('.'))));
    if (distance < best) {
      best = distance;
      nearest = start + found;
    }
  }
  return nearest;
}

}  // namespace veldro
