// run_bench VELDRO FLOOR MAKE_WORKLOAD WORKDIR [N ...]
// Times VELDRO (batch mode) and the floor on the same workload, in
// alternation, and prints one table: for each workload the medians, their
// ratio and VELDRO's peak resident memory. The ratio is the median of each
// run's VELDRO time over the floor's run next to it, so that the machine
// slowing down for a while weighs on both sides alike; the middle half of
// those ratios shows how much they move. For an inbound a second floor
// also checks each file to be a regular file once it is open, as VELDRO
// must; its ratio is VELDRO's against it. The workloads: a small system,
// inbounds of N small .TIC files (1,000, 10,000 and 100,000 by default),
// 2,000 .TIC files of 64 KB, one .TIC file of 100 MB, and an AREA.DAT of
// 200,000 records. A benchmark: it reports figures and never fails on them.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// A workload: what make_workload is given to write it, what the floor
// reads of it and, for an inbound, the floor that also checks each file to
// be a regular file once it is open, as VELDRO does.
struct Workload {
  std::string label;
  std::vector<std::string> make;
  std::vector<std::string> floor;
  std::vector<std::string> checkedFloor;
};

// Times of one program over the runs of a workload, and each run's time
// over the floor's run next to it.
struct Series {
  std::vector<double> seconds, ratios;
};

// The value a given fraction of the way up the sorted values: 0.5 for the
// median, 0.25 and 0.75 for the ends of the middle half.
double Quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at =
      static_cast<std::size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
  return values[at];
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
  std::vector<long> inbounds;
  for (int i = 5; i < argc; ++i) inbounds.push_back(std::strtol(argv[i], nullptr, 10));
  if (inbounds.empty()) inbounds = {1000, 10000, 100000};

  const std::vector<std::string> readInbound = {floorProgram, "inbound"};
  const std::vector<std::string> checkInbound = {floorProgram, "-c", "inbound"};
  // A small system first: the cost of starting up.
  std::vector<Workload> workloads = {
      {"3 files, 5 echoes", {"small", "3", "5"}, readInbound, checkInbound}};
  for (const long files : inbounds) {
    workloads.push_back({std::to_string(files) + " files",
                         {"small", std::to_string(files), "499"},
                         readInbound,
                         checkInbound});
  }
  workloads.push_back({"2000 files of 64 KB", {"long", "2000"}, readInbound, checkInbound});
  workloads.push_back({"1 file of 100 MB", {"huge", "100"}, readInbound, checkInbound});
  workloads.push_back(
      {"AREA.DAT, 200000 records", {"areadat", "200000"}, {floorProgram, "-f", "AREA.DAT"}, {}});

  const char* runsSetting = std::getenv("BENCH_RUNS");
  const int runs = runsSetting != nullptr
                       ? std::max(1, static_cast<int>(std::strtol(runsSetting, nullptr, 10)))
                       : 7;

  std::printf("%-26s %10s %10s %7s %13s %9s %7s %9s\n", "workload", "VELDRO ms", "floor ms",
              "ratio", "middle half", "checked", "ratio", "peak KiB");
  std::fflush(stdout);  // before any fork, or the children print it again
  for (const Workload& workload : workloads) {
    std::string name = "w";
    for (const std::string& word : workload.make) name += "-" + word;
    const std::filesystem::path dir = workdir / name;
    if (!std::filesystem::exists(dir / "inbound")) {
      std::vector<std::string> make = {makeWorkload, dir.string()};
      make.insert(make.end(), workload.make.begin(), workload.make.end());
      if (Time(workdir.string(), make).status != 0) {
        std::fprintf(stderr, "cannot make the workload in %s\n", dir.c_str());
        return 1;
      }
    }
    const std::vector<std::string> veldroRun = {veldro, "-iinbound", "-bUPDATE.BAT"};
    const bool checked = !workload.checkedFloor.empty();
    Time(dir.string(), veldroRun);  // warm the cache
    Time(dir.string(), workload.floor);
    Series veldroSeries, floorSeries, checkedSeries;
    long peak = 0;
    int failed = 0;  // VELDRO's runs that did not end with exit code 0
    for (int r = 0; r < runs; ++r) {
      const Sample v = Time(dir.string(), veldroRun);
      if (!WIFEXITED(v.status) || WEXITSTATUS(v.status) != 0) ++failed;
      const Sample f = Time(dir.string(), workload.floor);
      veldroSeries.seconds.push_back(v.seconds);
      veldroSeries.ratios.push_back(v.seconds / f.seconds);
      floorSeries.seconds.push_back(f.seconds);
      if (checked) {
        const Sample c = Time(dir.string(), workload.checkedFloor);
        checkedSeries.seconds.push_back(c.seconds);
        checkedSeries.ratios.push_back(v.seconds / c.seconds);
      }
      peak = std::max(peak, v.peakKiB);
    }
    const auto& ratios = veldroSeries.ratios;
    std::printf("%-26s %10.2f %10.2f %7.3f  %5.3f-%5.3f", workload.label.c_str(),
                Quantile(veldroSeries.seconds, 0.5) * 1000, Quantile(floorSeries.seconds, 0.5) * 1000,
                Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75));
    if (checked) {
      std::printf(" %9.2f %7.3f", Quantile(checkedSeries.seconds, 0.5) * 1000,
                  Quantile(checkedSeries.ratios, 0.5));
    } else {
      std::printf(" %9s %7s", "-", "-");
    }
    std::printf(" %9ld\n", peak);
    if (failed > 0) std::printf("  (%d of VELDRO's runs failed)\n", failed);
    std::fflush(stdout);
  }
  return 0;
}
