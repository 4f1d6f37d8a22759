// run_bench VELDRO FLOOR MAKE_WORKLOAD WORKDIR [N ...]
// Times VELDRO (batch mode) and the floor on the same inbound, in
// alternation, and prints the medians, their ratio and VELDRO's peak
// resident memory. A benchmark: it reports figures and never fails on them.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds = 0;
  long peakKiB = 0;
  int status = 0;
};

Sample Time(const std::string& workdir, const std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Sample sample;
  struct rusage usage {};
  ::wait4(child, &sample.status, 0, &usage);
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.peakKiB = usage.ru_maxrss;
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: run_bench VELDRO FLOOR MAKE_WORKLOAD WORKDIR [N ...]\n");
    return 2;
  }
  const std::string veldro = std::filesystem::absolute(argv[1]).string();
  const std::string floorProgram = std::filesystem::absolute(argv[2]).string();
  const std::string makeWorkload = std::filesystem::absolute(argv[3]).string();
  const std::filesystem::path workdir = std::filesystem::absolute(argv[4]);
  std::vector<std::pair<long, int>> sizes;  // files, echoes
  sizes.emplace_back(3, 5);                 // a small system: the cost of starting up
  for (int i = 5; i < argc; ++i) sizes.emplace_back(std::strtol(argv[i], nullptr, 10), 499);
  if (argc == 5) sizes.insert(sizes.end(), {{1000, 499}, {10000, 499}, {100000, 499}});
  const char* runsSetting = std::getenv("BENCH_RUNS");
  const int runs = runsSetting != nullptr
                       ? std::max(1, static_cast<int>(std::strtol(runsSetting, nullptr, 10)))
                       : 7;

  std::printf("%9s %7s %12s %12s %8s %10s\n", "files", "echoes", "VELDRO ms", "floor ms", "ratio",
              "peak KiB");
  std::fflush(stdout);  // before any fork, or the children print it again
  for (const auto& [files, echoes] : sizes) {
    const std::filesystem::path dir =
        workdir / ("w" + std::to_string(files) + "x" + std::to_string(echoes));
    if (!std::filesystem::exists(dir / "inbound")) {
      const Sample made = Time(workdir.string(), {makeWorkload, dir.string(), std::to_string(files),
                                                  std::to_string(echoes)});
      if (made.status != 0) {
        std::fprintf(stderr, "cannot make the workload in %s\n", dir.c_str());
        return 1;
      }
    }
    const std::vector<std::string> veldroRun = {veldro, "-iinbound", "-bUPDATE.BAT"};
    const std::vector<std::string> floorRun = {floorProgram, "inbound"};
    Time(dir.string(), veldroRun);  // warm the cache
    Time(dir.string(), floorRun);
    std::vector<double> veldroTimes, floorTimes;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
      const Sample v = Time(dir.string(), veldroRun);
      const Sample f = Time(dir.string(), floorRun);
      veldroTimes.push_back(v.seconds);
      floorTimes.push_back(f.seconds);
      peak = std::max(peak, v.peakKiB);
    }
    const double v = Median(veldroTimes), f = Median(floorTimes);
    std::printf("%9ld %7d %12.2f %12.2f %8.3f %10ld\n", files, echoes, v * 1000, f * 1000, v / f,
                peak);
    std::fflush(stdout);
  }
  return 0;
}
