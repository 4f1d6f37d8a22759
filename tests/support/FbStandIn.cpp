// The stand-in for Maximus 3's fb in the tests: `fb switches [area ...]`.
// It reads its words as fb does: one that begins with '-' or '/' is a
// switch, -a -r -s -u -x, or -f<file> or -p<file> (the PRM), in either
// letter case; any other switch (a path such as /bbs/max/area.dat among
// them) prints a usage text and ends with 1, as fb does. Otherwise it adds a
// line to FB.CALLS beside itself: the current folder, the PRM (-p, else
// $MAXIMUS, else "(none)"), and each other word in order (the areas, and a
// switch other than -p), each after a tab. It exits with the number in the
// file EXIT beside itself (0 when there is none).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char Usage[] =
    "usage: fb switches [area ...]   (the tests' stand-in for Maximus's fb)\n"
    "  -a  all areas         -f<file>  the file area data\n"
    "  -p<file>  the PRM     -r -s -u -x\n";

// Whether fb takes `word` as a switch: a letter it knows, with a file
// name after f and p.
bool KnownSwitch(const std::string& word) {
  if (word.size() < 2) return false;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
  if (letter == 'f' || letter == 'p') return word.size() > 2;
  return word.size() == 2 && std::string("arsux").find(letter) != std::string::npos;
}

std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("(unknown)") : here.string();
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path here = self.parent_path();
  const char* fromEnvironment = std::getenv("MAXIMUS");
  std::string prm = fromEnvironment != nullptr ? fromEnvironment : "(none)";
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool isSwitch = !word.empty() && (word[0] == '-' || word[0] == '/');
    if (isSwitch && !KnownSwitch(word)) {
      std::fputs(Usage, stdout);
      return 1;
    }
    if (isSwitch && std::tolower(static_cast<unsigned char>(word[1])) == 'p') {
      prm = word.substr(2);
    } else {
      words.push_back(word);
    }
  }
  {
    std::ofstream calls(here / "FB.CALLS", std::ios::binary | std::ios::app);
    calls << CurrentFolder() << '\t' << prm;
    for (const std::string& word : words) calls << '\t' << word;
    calls << '\n';
  }
  int code = 0;
  std::ifstream exitFile(here / "EXIT");
  exitFile >> code;
  return code;
}
