// TICK on a busy hub: 1000 arriving files of 64 KiB in 10 areas, each area
// with CRC checks and 10 downlinks that get a control file and a flow-file
// entry for every file (and, for comparison, the same without downlinks:
// the intake alone). The whole run (configuration, scan, store, list,
// forward, status mail) goes through the program's own run sequence. The
// same files copied with cp into the area directories give the floor that
// any intake must pay for the bytes alone; the ratio says how far above it
// TICK lies.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "bench/bench_files.h"
#include "core/crc32.h"
#include "platform/env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr int kAreas = 10;
constexpr size_t kFileSize = 64 * 1024;

using qv::bench::FileBytes;
using qv::bench::WriteFile;

std::string AreaTag(int area) { return "AREA" + std::to_string(area); }
std::string FileName(int n) { return "FILE" + std::to_string(n) + ".ZIP"; }

class Hub {
 public:
  explicit Hub(int downlinks)
      : root_(fs::temp_directory_path() / ("qv-inbound-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    std::string config = qv::bench::NodeConfigHead(root_, downlinks);
    for (int a = 0; a < kAreas; ++a)
      config += "Area " + AreaTag(a) + " " + Dir("areas/" + AreaTag(a)) + " Files -C 2:240/1" +
                qv::bench::DownlinkAddresses(downlinks) + "\n";
    fs::create_directories(root_);
    WriteFile(root_ / "quarvelt.cfg", config);
    for (int n = 0; n < kFiles; ++n) files_.push_back(FileBytes(n, kFileSize));
  }
  ~Hub() { fs::remove_all(root_); }

  // A fresh node: empty areas, outbound and hold, every file arriving anew.
  void Arrive() {
    for (const char* dir : {"in", "hold", "netmail", "out", "areas", "copies"})
      fs::remove_all(root_ / dir);
    for (const char* dir : {"in", "hold", "netmail", "out/outbound"})
      fs::create_directories(root_ / dir);
    for (int a = 0; a < kAreas; ++a) {
      fs::create_directories(root_ / "areas" / AreaTag(a));
      fs::create_directories(root_ / "copies" / AreaTag(a));
    }
    fs::remove(root_ / "quarvelt.log");
    for (int n = 0; n < kFiles; ++n) {
      WriteFile(root_ / "in" / FileName(n), files_[n]);
      const std::string crc =
          qv::bench::CrcText(qv::Crc32Of(files_[n].data(), files_[n].size()));
      WriteFile(root_ / "in" / ("T" + std::to_string(n) + ".TIC"),
                qv::bench::UplinkTic(AreaTag(n % kAreas), FileName(n), crc));
    }
  }

  // The real program's run sequence on the node; true when every file was
  // taken in.
  bool Tick(std::FILE* console) {
    const std::string config = "-C" + (root_ / "quarvelt.cfg").string();
    const char* argv[] = {"quarvelt", config.c_str(), "TICK"};
    qv::RunQuarvelt(qv::DefaultEnv(), 3, argv, console);
    return fs::is_empty(root_ / "in");
  }

  // cp of the same data files into one directory per area.
  bool Copy() {
    for (int a = 0; a < kAreas; ++a) {
      std::vector<std::string> args{"cp"};
      for (int n = a; n < kFiles; n += kAreas) args.push_back(Dir("in") + FileName(n));
      args.push_back(Dir("copies/" + AreaTag(a)));
      std::vector<char*> argv;
      for (std::string& s : args) argv.push_back(s.data());
      argv.push_back(nullptr);
      pid_t pid;
      if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return false;
      int status = 0;
      if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    }
    return true;
  }

 private:
  std::string Dir(const std::string& sub) const { return qv::bench::NodeDir(root_, sub); }

  fs::path root_;
  std::vector<std::string> files_;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_TickBusyHub(benchmark::State& state) {
  Hub hub(static_cast<int>(state.range(0)));
  std::FILE* console = std::fopen("/dev/null", "w");
  double tickSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    hub.Arrive();
    auto start = std::chrono::steady_clock::now();
    if (!hub.Copy()) state.SkipWithError("cp failed");
    copySeconds += Seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    if (!hub.Tick(console)) state.SkipWithError("TICK left files in the inbound");
    const double tick = Seconds(std::chrono::steady_clock::now() - start);
    tickSeconds += tick;
    state.SetIterationTime(tick);
  }
  std::fclose(console);
  const double runs = static_cast<double>(state.iterations());
  state.counters["files_per_s"] = kFiles * runs / tickSeconds;
  state.counters["cp_files_per_s"] = kFiles * runs / copySeconds;
  state.counters["ratio_to_cp"] = tickSeconds / copySeconds;
}

// The argument is the number of downlinks of every area.
BENCHMARK(BM_TickBusyHub)
    ->ArgName("downlinks")
    ->Arg(10)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
