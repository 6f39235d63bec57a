// TICK on an inbound full of control files whose data files have not come
// yet: every run looks at each of them again for as long as they wait, so a
// run must cost the same per waiting file however many there are. The same
// node is timed with 1000, 4000 and 16 000 of them in one run of the
// benchmark; beside each, the floor: opening and reading every control file
// once. The per-file times of the three sizes must lie within 1.5 of each
// other (spread), and each size's ratio to its floor says how far above the
// bytes alone TICK lies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "bench/bench_files.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;

using qv::bench::WriteFile;

class WaitingNode {
 public:
  explicit WaitingNode(int waiting)
      : waiting_(waiting),
        root_(fs::temp_directory_path() /
              ("qv-waiting-bench-" + std::to_string(::getpid()) + "-" + std::to_string(waiting))) {
    fs::remove_all(root_);
    for (const char* dir : {"in", "hold", "netmail", "out/outbound", "areas/test"})
      fs::create_directories(root_ / dir);
    WriteFile(root_ / "quarvelt.cfg", qv::bench::NodeConfigHead(root_, 0) + "Area TESTAREA " +
                                          Dir("areas/test") + " Files -C 2:240/1\n");
    for (int n = 0; n < waiting; ++n)
      WriteFile(root_ / "in" / ("T" + std::to_string(n) + ".TIC"),
                qv::bench::UplinkTic("TESTAREA", "LATER" + std::to_string(n) + ".ZIP", "12345678",
                                     "A file still on its way"));
  }
  ~WaitingNode() { fs::remove_all(root_); }

  // The real program's run sequence; true when every control file still
  // waits afterwards.
  bool Tick(std::FILE* console) {
    const std::string config = "-C" + (root_ / "quarvelt.cfg").string();
    const char* argv[] = {"quarvelt", config.c_str(), "TICK"};
    fs::remove(root_ / "quarvelt.log");
    qv::RunQuarvelt(qv::DefaultEnv(), 3, argv, console);
    return Waiting() == waiting_;
  }

  // The floor: each control file of the inbound opened and read once.
  bool ReadAll() {
    size_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "in")) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes += std::string(std::istreambuf_iterator<char>(in), {}).size();
    }
    return bytes > 0;
  }

  int Waiting() const {
    int n = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "in"))
      n += entry.path().extension() == ".TIC";
    return n;
  }

 private:
  std::string Dir(const std::string& sub) const { return qv::bench::NodeDir(root_, sub); }

  int waiting_;
  fs::path root_;
};

void BM_WaitingControlFiles(benchmark::State& state) {
  const int sizes[] = {1000, 4000, 16000};
  std::FILE* console = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    std::vector<double> perFile;
    for (const int size : sizes) {
      WaitingNode node(size);
      bool ok = true;
      // The second run is the one every later run repeats; the first also
      // makes what a run makes once (the log, the counters).
      qv::bench::Timed([&] { return node.Tick(console); }, ok);
      const double tick = qv::bench::Timed([&] { return node.Tick(console); }, ok);
      const double floor = qv::bench::Timed([&] { return node.ReadAll(); }, ok);
      if (!ok) state.SkipWithError("a control file did not wait");
      const std::string n = std::to_string(size);
      perFile.push_back(tick / size);
      state.counters["us_per_file_" + n] = 1e6 * tick / size;
      state.counters["ratio_to_floor_" + n] = tick / floor;
    }
    state.counters["spread"] = *std::max_element(perFile.begin(), perFile.end()) /
                               *std::min_element(perFile.begin(), perFile.end());
  }
  std::fclose(console);
}

BENCHMARK(BM_WaitingControlFiles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
