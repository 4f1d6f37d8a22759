// run_bench VELDRO FLOOR MAKE_WORKLOAD WORKDIR [N ...]
// Times VELDRO (batch mode) and the floor on the same workload, in
// alternation, and prints one table: for each workload the medians, their
// ratio, VELDRO's peak resident memory, and beside each the goal it has and
// whether it was met. The ratio is the median of each run's VELDRO time
// over the floor's run next to it, so that the machine slowing down for a
// while weighs on both sides alike; the middle half of those ratios shows
// how much they move. For an inbound a second floor also checks each file
// to be a regular file once it is open; its ratio is VELDRO's against it.
// The workloads: a small system, inbounds of N small .TIC files (1,000,
// 10,000 and 100,000 by default), 2,000 .TIC files of 64 KB, one .TIC file
// of 100 MB, three single files that hold what a .TIC file should not
// (10 million Area lines, 10 million distinct unknown tags, one line of
// 100 MB), an AREA.DAT of 200,000 records, and the same with one echo that
// pairs with no record by its spelling, its directory missing and there;
// for those two, VELDRO also runs on the workload before, next to each run,
// and the line below says what this one costs more. A benchmark: it
// reports figures and never fails on them.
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
#include <utility>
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
// be a regular file once it is open. `ratioGoal`: the most VELDRO's median
// ratio to the floor may be (0: no goal). `versus`: the make words of a
// workload listed before this one; VELDRO and the floor run there too, next
// to each of their runs here, and the difference of the two ratios, in the
// floor's time here, is what this workload costs more. The ratios, not the
// times: the same reads of two files alike can take different times, as
// the page cache holds them.
struct Workload {
  std::string label;
  std::vector<std::string> make;
  std::vector<std::string> floor;
  std::vector<std::string> checkedFloor;
  double ratioGoal = 0;
  std::vector<std::string> versus;
};

// The most peak resident memory any run may take.
constexpr long PeakGoalKiB = 4096;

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

std::filesystem::path WorkloadDir(const std::filesystem::path& workdir,
                                  const std::vector<std::string>& make) {
  std::string name = "w";
  for (const std::string& word : make) name += "-" + word;
  return workdir / name;
}

// A ratio in five characters: three decimals below 10, fewer above.
std::string Ratio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", ratio < 10 ? 3 : ratio < 100 ? 2 : 1, ratio);
  return text;
}

// A goal and whether it was met, as the table shows it.
std::string Goal(const char* format, double goal, bool met) {
  char text[32];
  std::snprintf(text, sizeof text, format, goal);
  return std::string(text) + (met ? " yes" : " NO");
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
  const std::vector<std::string> readAreaDat = {floorProgram, "-f", "AREA.DAT"};
  const auto inbound = [&](std::string label, std::vector<std::string> make, double goal) {
    return Workload{std::move(label), std::move(make), readInbound, checkInbound, goal, {}};
  };
  const auto areaDatRow = [&](std::string label, std::vector<std::string> make, double goal,
                              std::vector<std::string> versus) {
    return Workload{std::move(label), std::move(make), readAreaDat, {}, goal, std::move(versus)};
  };
  // A small system first: the cost of starting up.
  std::vector<Workload> workloads = {inbound("3 files, 5 echoes", {"small", "3", "5"}, 0)};
  for (const long files : inbounds) {
    // Below 10,000 files the run's fixed costs weigh too much for a goal.
    workloads.push_back(inbound(std::to_string(files) + " files",
                                {"small", std::to_string(files), "499"},
                                files >= 10000 ? 1.10 : 0));
  }
  workloads.push_back(inbound("2000 files of 64 KB", {"long", "2000"}, 1.30));
  workloads.push_back(inbound("1 file of 100 MB", {"huge", "100"}, 0));
  // What a .TIC file holds must not show in the memory VELDRO takes.
  workloads.push_back(inbound("1 file, 10M Area lines", {"arealines", "10000000"}, 0));
  workloads.push_back(inbound("1 file, 10M unknown tags", {"unknowntags", "10000000"}, 0));
  workloads.push_back(inbound("1 file, 1 line of 100 MB", {"longline", "100"}, 0));
  const std::vector<std::string> areaDat = {"areadat", "200000"};
  const std::vector<std::string> missing = {"unpaired", "200000", "missing"};
  workloads.push_back(areaDatRow("AREA.DAT, 200000 records", areaDat, 1.30, {}));
  // An echo that pairs with no record by its spelling: where its directory
  // is missing, nothing more may be asked of the disk.
  workloads.push_back(areaDatRow("AREA.DAT, unpaired, no dir", missing, 1.30, areaDat));
  workloads.push_back(
      areaDatRow("AREA.DAT, unpaired, dir there", {"unpaired", "200000", "there"}, 0, missing));

  const char* runsSetting = std::getenv("BENCH_RUNS");
  const int runs = runsSetting != nullptr
                       ? std::max(1, static_cast<int>(std::strtol(runsSetting, nullptr, 10)))
                       : 7;

  std::printf(
      "goal met: VELDRO's median ratio to the floor, where a row has a goal, and its\n"
      "peak resident memory, at most %ld KiB in every row\n\n",
      PeakGoalKiB);
  std::printf("%-29s %9s %9s %6s %11s %-9s %9s %6s %8s %s\n", "workload", "VELDRO ms", "floor ms",
              "ratio", "middle half", "goal met", "checked", "ratio", "peak KiB", "goal met");
  std::fflush(stdout);  // before any fork, or the children print it again
  const std::vector<std::string> veldroRun = {veldro, "-iinbound", "-bUPDATE.BAT"};
  for (const Workload& workload : workloads) {
    const std::filesystem::path dir = WorkloadDir(workdir, workload.make);
    if (!std::filesystem::exists(dir / "inbound")) {
      std::vector<std::string> make = {makeWorkload, dir.string()};
      make.insert(make.end(), workload.make.begin(), workload.make.end());
      if (Time(workdir.string(), make).status != 0) {
        std::fprintf(stderr, "cannot make the workload in %s\n", dir.c_str());
        return 1;
      }
    }
    const bool checked = !workload.checkedFloor.empty();
    const bool versus = !workload.versus.empty();
    const std::string versusDir = versus ? WorkloadDir(workdir, workload.versus).string() : "";
    Time(dir.string(), veldroRun);  // warm the cache
    Time(dir.string(), workload.floor);
    if (versus) {
      Time(versusDir, veldroRun);
      Time(versusDir, workload.floor);
    }
    Series veldroSeries, floorSeries, checkedSeries;
    std::vector<double> extra;  // each run's cost over the runs next to it in `versus`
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
      if (versus) {
        const double there = Time(versusDir, veldroRun).seconds;
        extra.push_back((v.seconds / f.seconds - there / Time(versusDir, workload.floor).seconds) *
                        f.seconds);
      }
      peak = std::max(peak, v.peakKiB);
    }
    const auto& ratios = veldroSeries.ratios;
    const double ratio = Quantile(ratios, 0.5);
    std::printf("%-29s %9.2f %9.2f %6s %5s-%5s %-9s", workload.label.c_str(),
                Quantile(veldroSeries.seconds, 0.5) * 1000,
                Quantile(floorSeries.seconds, 0.5) * 1000, Ratio(ratio).c_str(),
                Ratio(Quantile(ratios, 0.25)).c_str(), Ratio(Quantile(ratios, 0.75)).c_str(),
                workload.ratioGoal > 0
                    ? Goal("%.2f", workload.ratioGoal, ratio <= workload.ratioGoal).c_str()
                    : "-");
    if (checked) {
      std::printf(" %9.2f %6s", Quantile(checkedSeries.seconds, 0.5) * 1000,
                  Ratio(Quantile(checkedSeries.ratios, 0.5)).c_str());
    } else {
      std::printf(" %9s %6s", "-", "-");
    }
    std::printf(" %8ld %s\n", peak,
                Goal("%.0f", static_cast<double>(PeakGoalKiB), peak <= PeakGoalKiB).c_str());
    if (versus) {
      const auto other = std::find_if(workloads.begin(), workloads.end(),
                                      [&](const Workload& w) { return w.make == workload.versus; });
      std::printf("  %+.2f ms a run over '%s' (middle half %+.2f to %+.2f)\n",
                  Quantile(extra, 0.5) * 1000, other->label.c_str(), Quantile(extra, 0.25) * 1000,
                  Quantile(extra, 0.75) * 1000);
    }
    if (failed > 0) std::printf("  (%d of VELDRO's runs failed)\n", failed);
    std::fflush(stdout);
  }
  return 0;
}
