// kit_bench AFTER_SESSION VELDRO MAKE_WORKLOAD WORKDIR [FILES] [RUNS]
// Times the post-session kit's whole run on FILES .TIC files (20,000 by
// default) against VELDRO's own run on the same files, in alternation, RUNS
// times (7 by default), and prints the medians and the median of the
// ratios next to the goal (the kit at most three times VELDRO). The kit
// runs the spool flow with a toss of its own, as it is set up for htick,
// and, on a row of its own, with the processor outside the kit, where each
// copy moves into the queue by itself. The toss is /bin/true: before each
// kit run the spool is filled again with second names of the workload's
// files, untimed, as a toss would have filled it. Both start the same
// file-base program (/bin/true) once, without a log. A benchmark: it
// reports and never fails on the figures.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Time(const fs::path& workdir, const std::vector<std::string>& command,
            const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // What was printed goes out once, not once more from each child.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kit_bench: %s ended with status %d\n", command[0].c_str(), status);
    std::exit(1);
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: kit_bench AFTER_SESSION VELDRO MAKE_WORKLOAD WORKDIR [FILES] [RUNS]\n");
    return 2;
  }
  const std::string kit = fs::absolute(argv[1]).string();
  const std::string veldro = fs::absolute(argv[2]).string();
  const std::string makeWorkload = fs::absolute(argv[3]).string();
  const fs::path dir = fs::absolute(argv[4]) / "kit";
  const long files = argc > 5 ? std::strtol(argv[5], nullptr, 10) : 20000;
  const int runs = argc > 6 ? static_cast<int>(std::strtol(argv[6], nullptr, 10)) : 7;

  fs::remove_all(dir);
  fs::create_directories(dir);
  if (Time(dir, {makeWorkload, dir.string(), "small", std::to_string(files), "499"}, {}) < 0) {
    return 1;
  }
  fs::create_directory(dir / "spool");
  fs::create_directory(dir / "work");
  fs::permissions(dir / "spool", fs::perms::owner_all);
  fs::permissions(dir / "work", fs::perms::owner_all);
  std::printf("%-34s %10s %10s %8s %6s %s\n", "post-session kit", "kit", "VELDRO", "ratio", "goal",
              "met");
  for (const bool toss : {true, false}) {
    std::ofstream(dir / "veldro.conf") << "VELDRO_TICCFG=" << (dir / "TIC.CFG").string() << "\n"
                                       << "VELDRO_AREADAT=" << (dir / "AREA.DAT").string() << "\n"
                                       << "VELDRO_FBP=/bin/true\nVELDRO_LOG=\n"
                                       << "VELDRO_WORK=" << (dir / "work").string() << "\n"
                                       << "VELDRO_SPOOL=" << (dir / "spool").string() << "\n"
                                       << "VELDRO_TOSS=" << (toss ? "/bin/true" : "") << "\n"
                                       << "VELDRO_INBOUND=" << (dir / "inbound").string() << "\n";
    const std::vector<std::string> environment = {"VELDRO_CONF=" + (dir / "veldro.conf").string()};
    const std::vector<std::string> kitRun = {kit};
    const std::vector<std::string> veldroRun = {veldro, "-tTIC.CFG", "-aAREA.DAT", "-iinbound/",
                                                "-f/bin/true"};
    std::vector<double> kitTimes, veldroTimes, ratios;
    for (int run = 0; run < runs; ++run) {
      for (const fs::directory_entry& entry : fs::directory_iterator(dir / "inbound")) {
        fs::create_hard_link(entry.path(), dir / "spool" / entry.path().filename());
      }
      const double kitSeconds = Time(dir, kitRun, environment);
      const double veldroSeconds = Time(dir, veldroRun, {});
      kitTimes.push_back(kitSeconds);
      veldroTimes.push_back(veldroSeconds);
      ratios.push_back(kitSeconds / veldroSeconds);
    }
    const double ratio = Median(ratios);
    const std::string label =
        std::to_string(files) + (toss ? " files, the kit's toss" : " files, processor outside");
    std::printf("%-34s %9.3fs %9.3fs %8.2f %6.2f %s\n", label.c_str(), Median(kitTimes),
                Median(veldroTimes), ratio, 3.0, ratio <= 3.0 ? "yes" : "no");
  }
  fs::remove_all(dir);
  return 0;
}
