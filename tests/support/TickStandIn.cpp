// The stand-in TIC processor of the tests: a small htick that knows only
// `tickstandin [-q] [-c CONFIG] toss` (CONFIG also from TICKSTANDIN_CONFIG).
// It reads the fidoconfig keywords Inbound, ProtInbound, LocalInbound,
// FileArea, PassFileAreaDir and SaveTic; for each .tic of each inbound it
// moves the file named into its area, writes a SaveTic copy of the .tic and
// deletes it; a .tic it cannot toss is renamed (.acs .bad .ntu) or left
// waiting for its file. Knobs for the tests, in the environment:
//   TICKSTANDIN_DELAY_MS        pause before each .tic: a slow toss
//   TICKSTANDIN_WRITE_DELAY_MS  pause inside the SaveTic write: a copy caught half written
//   TICKSTANDIN_EXIT            the exit code after the toss
//   TICKSTANDIN_LOG             a file that gets one line per thing done
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Area {
  std::string tag, dir;  // no dir: passthrough
};

struct SaveTic {
  std::string mask, option, dir;  // option: "", "-l" or "-c"
};

struct Config {
  std::string inbounds[3], passDir;  // Inbound, ProtInbound, LocalInbound: the order of the toss
  std::vector<Area> areas;
  std::vector<SaveTic> saveTics;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// A fidoconfig area mask: * and ?; the caller lowers both, as tags ignore case.
bool Matches(const std::string& mask, const std::string& text, size_t m = 0, size_t t = 0) {
  if (m == mask.size()) return t == text.size();
  if (mask[m] == '*')
    return Matches(mask, text, m + 1, t) || (t < text.size() && Matches(mask, text, m, t + 1));
  return t < text.size() && (mask[m] == '?' || mask[m] == text[t]) &&
         Matches(mask, text, m + 1, t + 1);
}

int Knob(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<int>(std::strtol(value, nullptr, 10)) : fallback;
}

// No pause at all when the knob is unset or not above 0.
void Pause(const char* knob) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Knob(knob, 0)));
}

// One line for each thing done, opened and closed each time so that a test
// watching the toss sees every line as soon as it happened.
void Log(const std::string& line) {
  const char* path = std::getenv("TICKSTANDIN_LOG");
  if (std::FILE* log = path && *path ? std::fopen(path, "ab") : nullptr) {
    std::fputs((line + "\n").c_str(), log);
    std::fclose(log);
  }
}

// Returns false with a message when the file cannot be read or a keyword
// the toss needs lacks its words; keywords it does not know are skipped, as
// a real fidoconfig has many.
bool ReadConfig(const std::string& path, Config& config) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tickstandin: cannot read the config %s\n", path.c_str());
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string key = Lower(w[0]);
    const bool known = key == "inbound" || key == "protinbound" || key == "localinbound" ||
                       key == "passfileareadir" || key == "filearea" || key == "savetic";
    if (!known) continue;
    const bool option = w.size() > 2 && (w[2] == "-l" || w[2] == "-c");
    const size_t needed = key == "filearea" ? 3 : key == "savetic" ? (option ? 4 : 3) : 2;
    if (w.size() < needed) {
      std::fprintf(stderr, "tickstandin: %s line %d: %s lacks its words\n", path.c_str(), number,
                   w[0].c_str());
      return false;
    }
    if (key == "inbound") config.inbounds[0] = w[1];
    if (key == "protinbound") config.inbounds[1] = w[1];
    if (key == "localinbound") config.inbounds[2] = w[1];
    if (key == "passfileareadir") config.passDir = w[1];
    if (key == "filearea")
      config.areas.push_back({w[1], Lower(w[2]) == "passthrough" ? std::string() : w[2]});
    if (key == "savetic")
      config.saveTics.push_back({w[1], option ? w[2] : "", option ? w[3] : w[2]});
  }
  return true;
}

// Renames, moves across file systems too, and replaces what is there.
bool Move(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return !error && fs::remove(from, error);
}

// The copy is written the way huskylib writes one: the file is truncated
// first and filled afterwards, so a reader may find it empty or short.
bool WriteSaveTic(const fs::path& path, const std::string& text) {
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (!out) return false;
  Pause("TICKSTANDIN_WRITE_DELAY_MS");
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}

// The file a .tic names, in the .tic's own folder; htick finds it whatever
// the letter case of its name. The name comes from the listing, so that the
// file keeps its own spelling in its area on every system.
fs::path Named(const fs::path& inbound, const std::string& name) {
  std::error_code error;
  fs::path found;
  for (const auto& entry : fs::directory_iterator(inbound, error)) {
    const std::string here = entry.path().filename().string();
    if (Lower(here) != Lower(name) || !entry.is_regular_file(error)) continue;
    if (here == name) return entry.path();
    found = entry.path();
  }
  return found;
}

// X.tic becomes X.EXTENSION beside it, over any file of that name.
bool Rename(const fs::path& tic, const char* extension) {
  const std::string name = tic.filename().string();
  const std::string renamed = name.substr(0, name.size() - 4) + extension;
  std::error_code error;
  fs::rename(tic, tic.parent_path() / renamed, error);
  if (error) {
    std::fprintf(stderr, "tickstandin: cannot rename %s: %s\n", name.c_str(),
                 error.message().c_str());
    return false;
  }
  Log("renamed " + name + " " + renamed);
  return true;
}

// Returns false when something failed that htick would report as an error.
bool TossOne(const Config& config, const fs::path& inbound, const fs::path& tic) {
  const std::string name = tic.filename().string();
  std::ifstream in(tic, std::ios::binary);
  if (!in) return Rename(tic, ".acs");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::string tag, file;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> w = Words(line);
    if (w.size() < 2) continue;
    if (Lower(w[0]) == "area" && tag.empty()) tag = w[1];
    if (Lower(w[0]) == "file" && file.empty()) file = w[1];
  }
  // A name with a folder in it would lead the file out of the inbound.
  if (tag.empty() || file.empty() || file.find_first_of("/\\:") != std::string::npos)
    return Rename(tic, ".bad");
  const auto area = std::find_if(config.areas.begin(), config.areas.end(),
                                 [&](const Area& a) { return Lower(a.tag) == Lower(tag); });
  if (area == config.areas.end()) return Rename(tic, ".ntu");
  const fs::path source = Named(inbound, file);
  if (source.empty()) {
    Log("waiting " + name);
    return true;
  }
  std::error_code error;
  const std::string dir = area->dir.empty() ? config.passDir : area->dir;
  fs::path placed;
  if (dir.empty()) {
    fs::remove(source, error);
  } else {
    fs::create_directories(dir, error);
    placed = fs::path(dir) / source.filename();
    if (!Move(source, placed)) {
      std::fprintf(stderr, "tickstandin: cannot move %s into %s\n", file.c_str(), dir.c_str());
      return false;
    }
  }
  const auto save =
      std::find_if(config.saveTics.begin(), config.saveTics.end(),
                   [&](const SaveTic& s) { return Matches(Lower(s.mask), Lower(tag)); });
  bool saved = true;
  if (save != config.saveTics.end()) {
    // The file is in its area already: a copy that fails is reported, and
    // the toss goes on.
    saved = WriteSaveTic(fs::path(save->dir) / name, text);
    if (saved)
      Log("saved " + name + " " + save->dir);
    else
      std::fprintf(stderr, "tickstandin: cannot save %s in %s\n", name.c_str(), save->dir.c_str());
    // -l and -c keep the file beside its .tic, only for areas that hold files.
    if (!area->dir.empty() && !save->option.empty()) {
      const fs::path beside = fs::path(save->dir) / placed.filename();
      fs::remove(beside, error);
      if (save->option == "-l") fs::create_hard_link(placed, beside, error);
      if (save->option == "-c" || error) fs::copy_file(placed, beside, error);
    }
  }
  fs::remove(tic, error);
  Log("tossed " + name + " " + tag);
  return saved;
}

// htick lists an inbound once when its turn comes: a .tic that arrives later
// waits for the next toss.
bool TossInbound(const Config& config, const std::string& dir) {
  if (dir.empty()) return true;
  std::vector<fs::path> tics;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".tic" &&
        entry.is_regular_file(error))
      tics.push_back(entry.path());
  }
  std::sort(tics.begin(), tics.end());
  bool ok = true;
  for (const fs::path& tic : tics) {
    Pause("TICKSTANDIN_DELAY_MS");
    ok = TossOne(config, dir, tic) && ok;
  }
  return ok;
}

int Usage(const char* why) {
  std::fprintf(stderr, "tickstandin: %s\nusage: tickstandin [-q] [-c CONFIG] toss\n", why);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* fromEnvironment = std::getenv("TICKSTANDIN_CONFIG");
  std::string configPath = fromEnvironment ? fromEnvironment : "";
  bool toss = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-c" && i + 1 < argc)
      configPath = argv[++i];
    else if (arg == "-c")
      return Usage("-c needs a config file after it");
    else if (arg == "toss" && !toss)
      toss = true;
    else if (arg != "-q")  // quiet is all this stand-in ever is
      return Usage(("unexpected argument " + arg).c_str());
  }
  if (!toss) return Usage("no command: toss is the one this stand-in knows");
  if (configPath.empty()) return Usage("no config: give -c CONFIG or set TICKSTANDIN_CONFIG");
  Config config;
  if (!ReadConfig(configPath, config)) return 2;
  bool ok = true;
  for (const std::string& inbound : config.inbounds) ok = TossInbound(config, inbound) && ok;
  return Knob("TICKSTANDIN_EXIT", ok ? 0 : 1);
}
